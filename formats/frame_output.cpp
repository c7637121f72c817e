/*
 * Reduces one frame to what a save writes: mergeFrameSelection gives the frame's picture and its
 * position, and only the part overlapping the logical screen is kept, cropped into a new image
 * when the picture reaches past the screen's edges.
 */
#include "formats/frame_output.h"

#include <algorithm>

#include "processing/selection_ops.h"

namespace quill {

ResultCode prepareFrameOutput(const Frame& frame, int screenWidth, int screenHeight, FrameOutput& out)
{
    // Cleared first, so every early return leaves an empty output meaning nothing to write.
    out = FrameOutput{};
    PlacedImage placed;
    if (const ResultCode code = mergeFrameSelection(frame, placed); code != ResultCode::Ok)
        return code;
    if (!placed.image)
        return ResultCode::Ok;
    ImageRef image = std::move(placed.image);
    const int64_t left = placed.left;
    const int64_t top = placed.top;

    // The overlap with the screen, in screen coordinates (right/bottom exclusive).
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(left + image->width(), screenWidth);
    const int64_t y1 = std::min<int64_t>(top + image->height(), screenHeight);
    if (x0 >= x1 || y0 >= y1)
        return ResultCode::Ok;
    // Example: an image 100 wide at left -30 on a 50-wide screen gives x0 0 and x1 50, so columns
    // 30 to 80 are cropped and placed at 0.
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
