/*
 * Chooses how a save's frames are spread over files: the format's table entry sets the default,
 * and GIF or PNG export options can then force one file per frame.
 */
#include "formats/save_layout.h"

namespace quill {

ResultCode chooseFileLayout(FormatCode format, FileLayout& layout, SaveOptions& options)
{
    layout = formatInfo(format).counter ? FileLayout::AllFramesInOneFile : FileLayout::OneFilePerFrame;
    bool singleImage = false;
    if (format == FormatCode::Gif) {
        if (!GetGifExportOptions(&options.gif, false))
            return ResultCode::Aborted;
        singleImage = options.gif.saveSingleImage != 0;
    } else if (format == FormatCode::Png) {
        if (!GetPngExportOptions(&options.png, false))
            return ResultCode::Aborted;
        singleImage = options.png.saveSingleImage != 0;
    }
    // The single-image setting overrides the default from line above, so a GIF or PNG save with it
    // set writes one file per frame.
    if (singleImage)
        layout = FileLayout::OneFilePerFrame;
    return ResultCode::Ok;
}

} // namespace quill
