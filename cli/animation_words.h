// The command line's words for animation properties, the same in flags,
// `quill info` and JSON:
//   loop count  forever (-1 in the document), none (0: no loop record), N >= 1;
//               "0", how a GIF's loop record writes forever, reads as forever
//   disposal    unspecified, keep, background, previous (methods 0 .. 3)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill::cli {

std::optional<int16_t> parseLoopCount(std::string_view text);
// What a flag taking a loop count says of a word it does not take.
std::string loopCountError(std::string_view flag, std::string_view text);

std::optional<int> parseDisposal(std::string_view text);
// The word of a disposal method; "undefined" for methods 4 .. 7.
const char* disposalWord(int method);

} // namespace quill::cli
