// The picture one frame contributes to a file it is saved to.
#pragma once

#include "core/frame.h"
#include "core/result_code.h"

namespace quill {

struct FrameOutput {
    ImageRef image; // null: the frame has nothing to write
    int left = 0;   // position of image on the logical screen
    int top = 0;
};

// The frame's image with its floating selection merged in (mergeSelection;
// only the selection when there is no image, placed at the frame position
// plus its offset), then cut to the logical screen (0, 0, screenWidth,
// screenHeight):
//
//     screen +--------+          the part inside the screen is written,
//            |   +----+--+       at its position on the screen; a frame
//            |   |////|  |       wholly outside, or with neither image nor
//            +---+----+  |       selection, gives no image
//                +-------+
//
// Images are shared, not copied, when nothing needs merging or cutting.
// Result Ok (also when there is nothing to write), or Memory.
ResultCode prepareFrameOutput(const Frame& frame, int screenWidth, int screenHeight, FrameOutput& out);

} // namespace quill
