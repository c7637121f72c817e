// The flags of every command that reads image files.
//
//   --max-megapixels N   the pixels one file may decode to, over all its
//                        frames, in millions (default 268.4, 2^28 pixels)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/arg_reader.h"

namespace quill::cli {

class CliHost;

struct ReadFlags {
    std::optional<uint64_t> maxPixels;
};

// Offers one flag to the group (see arg_reader.h for the shape).
FlagResult takeReadFlag(std::string_view flag, ArgReader& args, ReadFlags& out, std::string& error);

// Gives the host the limit the flags set, if any.
void applyReadFlags(const ReadFlags& flags, CliHost& host);

// The help lines of the group.
extern const char* const kReadFlagsHelp;

} // namespace quill::cli
