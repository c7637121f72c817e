// The PNG output flags of the command line, and how they answer the "PNG"
// options prompt that saving a PNG raises through the host.
//
//   --png-level N        zlib compression level 0 .. 9 (default 6)
//   --png-filter NAME    row filter: adaptive (the library's choice, the
//                        default), none, sub, up, average or paeth
//   --single-image       every frame to a file of its own (shared with GIF)
//
// Like the JPEG flags, they do not depend on the stored settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/arg_reader.h"
#include "core/host.h"
#include "formats/export_options.h"

namespace quill::cli {

struct PngFlags {
    std::optional<int> level;
    std::optional<PngFilter> filter;
    bool singleImage = false;
};

// Offers one flag to the PNG group (see arg_reader.h for the shape).
FlagResult takePngFlag(std::string_view flag, ArgReader& args, PngFlags& out, std::string& error);

// The options the flags give: level 6, adaptive filtering, one file.
PngExportOptions pngOptionsFrom(const PngFlags& flags);

// The host's answer to an options prompt: when the prompt is the "PNG" one,
// fills it from the flags and returns true; any other prompt is left alone
// and the result is false.
bool answerPngPrompt(const PngFlags& flags, OptionsPrompt& prompt);

// The help lines of the PNG flags.
extern const char* const kPngFlagsHelp;

} // namespace quill::cli
