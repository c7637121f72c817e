// JSON text for the command line's machine-readable output (`quill info
// --json`, `--report jsonl`): one document per line.
#pragma once

#include <string>
#include <string_view>

namespace quill::cli {

// A JSON string literal, quotes included. Bytes that are not UTF-8 (a file
// name may hold any) become U+FFFD, so the line is always valid JSON.
std::string jsonString(std::string_view text);

// The loop count in the command line's words, as JSON: "forever" (-1),
// "none" (0) or the number of repetitions.
std::string jsonLoop(int loopCount);

} // namespace quill::cli
