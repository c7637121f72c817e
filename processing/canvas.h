// The animation's canvas (logical screen): typed dimensions, or the bounding
// box of everything the frames show.
#pragma once

#include "core/frame.h"
#include "core/result_code.h"

namespace quill {

// The canvas asked for: a typed size, or the size that fits the frames.
struct CanvasRequest {
    static constexpr int kMaxSide = 65535; // the dialog's field range is 1 .. 65535

    int width = 0;
    int height = 0;
    bool sizeToFit = false; // "Size To Fit Image": the size fields are ignored

    static CanvasRequest typed(int width, int height) { return {width, height, false}; }
    static CanvasRequest fit() { return {0, 0, true}; }
};

struct CanvasChange {
    ResultCode code = ResultCode::Ok;
    FrameList frames; // the new list (images shared with the old one)
    int width = 0;    // the new canvas size
    int height = 0;
    bool changed = false; // false: same size and nothing moved, so nothing to record
};

// The frames on a new canvas. Typed size (1 .. 65535 each): the frames keep
// their positions. Size to fit: the canvas becomes the union of every frame's
// image and floating selection at their places, and the content moves so the
// union starts at (0, 0): a frame with an image moves its position (its
// selection, placed relative to the frame, moves along); a frame holding only
// a selection moves the selection's rectangle. With nothing to fit, nothing
// changes.
//
//     frames at (-3, 2) and (4, -1)        after fitting
//       ...BBB                               ...BBB      canvas = union,
//       AAABBB            ->                 AAABBB      A at (0, 3),
//       AAA                                  AAA         B at (7, 0)
//
// Internal when a typed size is out of range, or when fitting would need a
// canvas beyond 65535 or a frame position beyond the signed 16-bit range;
// the frames are then returned unchanged.
CanvasChange ChangeCanvas(const FrameList& frames, int screenWidth, int screenHeight, const CanvasRequest& request);

} // namespace quill
