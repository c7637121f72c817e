#include "formats/save_layout.h"

namespace quill {

ResultCode chooseFileLayout(FormatCode format, FileLayout& layout)
{
    layout = formatInfo(format).counter ? FileLayout::AllFramesInOneFile : FileLayout::OneFilePerFrame;
    return ResultCode::Ok;
}

} // namespace quill
