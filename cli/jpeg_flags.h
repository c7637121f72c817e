// The JPEG output flags of the command line, and how they answer the "JPEG"
// options prompt that the JPEG writer raises through the host.
//
//   --quality N          0 .. 100 (default 75)
//   --progressive        a progressive file (default baseline)
//   --icon, --no-icon    embed the icon segment or not (default not)
//   --no-color-conversion  refuse indexed and bitmap images (default: they are
//                        written through their palette; gray ramps never need
//                        it). --color-conversion, the default, is accepted.
//
// The flags go over the options the prompt loaded: the built-in defaults, so
// that a JPEG written by `quill` depends only on its flags, or the desktop's
// stored ones with --use-settings. Unlike the "JPEG" dialog's stored
// default, colour conversion is on either way: the user asked for a JPEG.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/arg_reader.h"
#include "core/host.h"
#include "formats/export_options.h"

namespace quill::cli {

struct JpegFlags {
    std::optional<int> quality;
    std::optional<bool> progressive;
    std::optional<bool> icon;
    bool colorConversion = true;
};

// Offers one flag to the JPEG group (see arg_reader.h for the shape).
FlagResult takeJpegFlag(std::string_view flag, ArgReader& args, JpegFlags& out, std::string& error);

// The options the flags give over `start` (by default 75, baseline, no
// icon), with colour conversion unless --no-color-conversion.
JpegExportOptions jpegOptionsFrom(const JpegFlags& flags, JpegExportOptions start = {});

// The host's answer to an options prompt: when the prompt is the "JPEG"
// one, sets the flags' options in it and returns true (confirmed); any other
// prompt is left alone and the result is false.
bool answerJpegPrompt(const JpegFlags& flags, OptionsPrompt& prompt);

// The help lines of the JPEG flags.
extern const char* const kJpegFlagsHelp;

} // namespace quill::cli
