/*
 * Provides the shared frame steps for merging and splitting. pictureOf merges a frame's image and
 * selection into one placed picture and records where the selection lay within it. installSplit
 * puts a picture, split by a mask, back into the frame as image plus floating selection. It crops
 * the image part to what stays opaque and moves the positions accordingly. It builds the result on
 * a copy and assigns it only when every step and the 16-bit position check succeed.
 */
#include "edit/frame_selection.h"

namespace quill::edit {

namespace {

// Frame positions are stored as int16_t, so every canvas coordinate must fit that range.
bool fitsPosition(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

Rect moved(const Rect& r, int64_t dx, int64_t dy)
{
    return Rect{int32_t(r.left + dx), int32_t(r.top + dy), int32_t(r.right + dx), int32_t(r.bottom + dy)};
}

} // namespace

FramePicture pictureOf(const Frame& frame)
{
    FramePicture out;
    PlacedImage placed;
    // On a failed merge, only the code is returned and the picture stays null.
    out.code = mergeFrameSelection(frame, placed);
    if (out.code != ResultCode::Ok)
        return out;
    out.picture = std::move(placed.image);
    out.left = placed.left;
    out.top = placed.top;
    if (frame.floating)
        out.selection = moved(frame.floatRect, frame.left - placed.left, frame.top - placed.top);
    return out;
}

ResultCode installSplit(Frame& frame, ImageRef picture, SplitSelection split, int64_t left, int64_t top)
{
    // Works on a copy so a failure part-way leaves the frame exactly as it was.
    Frame next = frame;
    if (!split.lifted) {
        next.image = std::move(picture);
        next.floating = nullptr;
        next.floatRect = Rect{};
    } else {
        Rect rect = split.liftedBounds;
        const Rect& kept = split.restBounds;
        // True when the opaque rest does not reach every edge of the picture, so cropping would
        // shrink it.
        const bool smaller =
            kept.left > 0 || kept.top > 0 || kept.right < picture->width() || kept.bottom < picture->height();
        // With nothing left outside the selection, the frame keeps only the floating selection.
        if (isEmptyRect(kept)) {
            next.image = nullptr;
        } else if (smaller) {
            ImageResult cropped = cropImage(*split.rest, kept);
            // A crop that yields no image without giving a failure code is reported as Memory.
            if (!cropped)
                return cropped.code == ResultCode::Ok ? ResultCode::Memory : cropped.code;
            // After cropping, a mask that is fully opaque carries no information and is released.
            if (cropped->maskState() == MaskState::Opaque)
                cropped->releaseMask();
            next.image = cropped.take();
            // Cropping moves the image's origin by the crop's offset. The selection rectangle
            // moves back by the same amount so it stays over the same canvas pixels.
            left += kept.left;
            top += kept.top;
            rect = moved(rect, -kept.left, -kept.top);
        } else {
            next.image = std::move(split.rest);
        }
        next.floating = std::move(split.lifted);
        next.floatRect = rect;
    }
    // Checked after cropping has moved the position, since the crop offset can bring a value into
    // or out of range.
    if (!fitsPosition(left) || !fitsPosition(top))
        return ResultCode::Internal;
    next.left = int16_t(left);
    next.top = int16_t(top);
    frame = std::move(next);
    return ResultCode::Ok;
}

} // namespace quill::edit
