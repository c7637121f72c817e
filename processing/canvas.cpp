/*
 * Computes a new canvas size for a frame list, either from a typed size or from the bounding box
 * of every frame image and floating selection. When fitting, it shifts content so that the box
 * starts at (0, 0). The input list is copied into the result and only the copy's positions change.
 * On failure the copy is reset to the input and the screen size is kept.
 */
#include "processing/canvas.h"

#include <algorithm>
#include <climits>

namespace quill {

namespace {

// Starts inverted (left above right), so the first add sets every edge; right and bottom are the
// last covered pixel, x + width - 1.
struct Bounds { // inclusive edges
    int64_t left = INT64_MAX;
    int64_t top = INT64_MAX;
    int64_t right = INT64_MIN;
    int64_t bottom = INT64_MIN;
    bool empty() const { return left > right; }
    void add(int64_t x, int64_t y, const RasterImage& image)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + image.width() - 1);
        bottom = std::max(bottom, y + image.height() - 1);
    }
};

bool fitsPosition(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

} // namespace

CanvasChange ChangeCanvas(const FrameList& frames, int screenWidth, int screenHeight, const CanvasRequest& request)
{
    CanvasChange out;
    out.frames = frames;
    out.width = screenWidth;
    out.height = screenHeight;
    auto fail = [&] {
        out.code = ResultCode::Internal;
        return out;
    };
    if (!request.sizeToFit) {
        if (request.width < 1 || request.height < 1 || request.width > CanvasRequest::kMaxSide ||
            request.height > CanvasRequest::kMaxSide)
            return fail();
        out.width = request.width;
        out.height = request.height;
        out.changed = out.width != screenWidth || out.height != screenHeight;
        return out;
    }

    Bounds all;
    for (const Frame& f : frames) {
        if (f.image)
            all.add(f.left, f.top, *f.image);
        if (f.floating)
            all.add(int64_t(f.left) + f.floatRect.left, int64_t(f.top) + f.floatRect.top, *f.floating);
    }
    if (all.empty())
        return out;
    const int64_t width = all.right - all.left + 1;
    const int64_t height = all.bottom - all.top + 1;
    if (width > CanvasRequest::kMaxSide || height > CanvasRequest::kMaxSide)
        return fail();
    // Frames at (-3, 2) and (4, -1) give left -3 and top -1, so dx = 3 and dy = 1, and the frames
    // land at (0, 3) and (7, 0).
    const int64_t dx = -all.left;
    const int64_t dy = -all.top;
    for (Frame& f : out.frames) {
        if (f.image) {
            if (!fitsPosition(f.left + dx) || !fitsPosition(f.top + dy)) {
                // Earlier frames in this loop may already have been shifted, so the untouched list
                // is restored before failing.
                out.frames = frames;
                return fail();
            }
            f.left = int16_t(f.left + dx);
            f.top = int16_t(f.top + dy);
        } else if (f.floating) {
            f.floatRect.left += int32_t(dx);
            f.floatRect.right += int32_t(dx);
            f.floatRect.top += int32_t(dy);
            f.floatRect.bottom += int32_t(dy);
        }
    }
    out.width = int(width);
    out.height = int(height);
    out.changed = dx != 0 || dy != 0 || out.width != screenWidth || out.height != screenHeight;
    return out;
}

} // namespace quill
