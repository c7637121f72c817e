// How the frames of a save are spread over files.
#pragma once

#include "core/result_code.h"
#include "formats/export_options.h"
#include "formats/format_table.h"

namespace quill {

enum class FileLayout {
    OneFilePerFrame,   // frame f > 0 goes to a numbered name ("anim   1.bmp")
    AllFramesInOneFile // the format's codec writes every frame into the one file
};

// The export options a save asked for before its first file, handed on to
// the writer so that it does not ask again.
struct SaveOptions {
    GifExportOptions gif;
    PngExportOptions png;
};

// Decides the layout of a save in the given format. Formats holding one
// image per file always take one file per frame; a format whose files hold
// several images may ask the user (an options prompt through the host):
// a cancelled prompt gives Aborted. GIF and PNG ask for their export options
// (unless they are set to be used without asking), return them in options,
// and write one file per frame when "Save Single Image" is set.
ResultCode chooseFileLayout(FormatCode format, FileLayout& layout, SaveOptions& options);

} // namespace quill
