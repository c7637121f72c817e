#include "formats/frame_output.h"

#include <algorithm>

#include "processing/selection_ops.h"

namespace quill {

ResultCode prepareFrameOutput(const Frame& frame, int screenWidth, int screenHeight, FrameOutput& out)
{
    out = FrameOutput{};
    ImageRef image;
    int64_t left = frame.left;
    int64_t top = frame.top;
    if (frame.image && frame.floating) {
        MergedSelection merged =
            mergeSelection(frame.image.get(), frame.floating.get(), frame.floatRect.left, frame.floatRect.top);
        if (!merged.image)
            return ResultCode::Memory;
        image = std::move(merged.image);
        left += merged.dx;
        top += merged.dy;
    } else if (frame.image) {
        image = frame.image;
    } else if (frame.floating) {
        image = frame.floating;
        left += frame.floatRect.left;
        top += frame.floatRect.top;
    } else {
        return ResultCode::Ok;
    }

    // The overlap with the screen, in screen coordinates (right/bottom exclusive).
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(left + image->width(), screenWidth);
    const int64_t y1 = std::min<int64_t>(top + image->height(), screenHeight);
    if (x0 >= x1 || y0 >= y1)
        return ResultCode::Ok;
    if (x1 - x0 < image->width() || y1 - y0 < image->height()) {
        const Rect inside{int32_t(x0 - left), int32_t(y0 - top), int32_t(x1 - left), int32_t(y1 - top)};
        image = image->crop(inside);
        if (!image)
            return ResultCode::Memory;
    }
    out.image = std::move(image);
    out.left = int(x0);
    out.top = int(y0);
    return ResultCode::Ok;
}

} // namespace quill
