#include "formats/save_layout.h"

namespace quill {

ResultCode chooseFileLayout(FormatCode format, FileLayout& layout, GifExportOptions& gifOptions)
{
    layout = formatInfo(format).counter ? FileLayout::AllFramesInOneFile : FileLayout::OneFilePerFrame;
    if (format == FormatCode::Gif) {
        if (!GetGifExportOptions(&gifOptions, false))
            return ResultCode::Aborted;
        if (gifOptions.saveSingleImage)
            layout = FileLayout::OneFilePerFrame;
    }
    return ResultCode::Ok;
}

} // namespace quill
