// The output flags of the commands that write one file: -o/--output FILE
// and --overwrite.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "cli/arg_reader.h"
#include "formats/image_file.h"

namespace quill::cli {

struct OutputFlags {
    std::filesystem::path file; // empty: not given
    bool overwrite = false;

    OverwriteMode mode() const { return overwrite ? OverwriteMode::Replace : OverwriteMode::Refuse; }
};

// Offers one flag to the group (see arg_reader.h for the shape).
inline FlagResult takeOutputFlag(std::string_view flag, ArgReader& args, OutputFlags& out, std::string& error)
{
    if (flag == "--overwrite") {
        out.overwrite = true;
        return FlagResult::Taken;
    }
    if (flag != "-o" && flag != "--output")
        return FlagResult::NotMine;
    const auto v = args.value(flag, error);
    if (!v)
        return FlagResult::Error;
    out.file = std::string(*v);
    return FlagResult::Taken;
}

} // namespace quill::cli
