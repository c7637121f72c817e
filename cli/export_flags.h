// The export flags of the commands that write image files: the GIF, JPEG and
// PNG options, offered together because some belong to several (--icon,
// --no-icon, --no-color-conversion, --single-image), and how they answer the
// writers' option prompts.
#pragma once

#include <string>
#include <string_view>

#include "cli/arg_reader.h"
#include "cli/cli_host.h"
#include "cli/gif_flags.h"
#include "cli/jpeg_flags.h"
#include "cli/png_flags.h"

namespace quill::cli {

struct ExportFlags {
    GifFlags gif;
    JpegFlags jpeg;
    PngFlags png;
};

// Offers one flag to the GIF, JPEG and PNG groups (see arg_reader.h).
FlagResult takeExportFlag(std::string_view flag, ArgReader& args, ExportFlags& out, std::string& error);

// Installs the flags' answers to the writers' option prompts.
void answerExportPrompts(CliHost& host, const ExportFlags& flags);

// The help lines of the three groups.
std::string exportFlagsHelp();

} // namespace quill::cli
