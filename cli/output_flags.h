// The flags of every command that writes image files: the GIF and JPEG
// export options, offered together because some belong to both (--icon,
// --no-icon, --no-color-conversion), and how they answer the writers'
// option prompts.
#pragma once

#include <string>
#include <string_view>

#include "cli/arg_reader.h"
#include "cli/cli_host.h"
#include "cli/gif_flags.h"
#include "cli/jpeg_flags.h"

namespace quill::cli {

struct OutputFlags {
    GifFlags gif;
    JpegFlags jpeg;
};

// Offers one flag to the GIF and the JPEG groups (see arg_reader.h).
FlagResult takeOutputFlag(std::string_view flag, ArgReader& args, OutputFlags& out, std::string& error);

// Installs the flags' answers to the writers' option prompts.
void answerOutputPrompts(CliHost& host, const OutputFlags& flags);

// The help lines of both groups.
std::string outputFlagsHelp();

} // namespace quill::cli
