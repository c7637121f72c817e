/*
 * Checks ChangeCanvas, which takes a frame list and the current canvas size and returns a
 * CanvasChange holding a result code, a changed flag, the new size and a moved copy of the frames.
 * In fit mode the canvas becomes the union of every frame's image and floating selection, and
 * everything shifts so that this union starts at (0, 0). In typed mode only the size changes and
 * positions stay. The input list is left as passed, and fitting an already fitted list reports no
 * change.
 */
#include "processing/canvas.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

// Every frame image here is 8-bit; the checks look only at sizes and positions.
ImageRef image(int width, int height) { return RasterImage::make(width, height, 8); }

TEST(ChangeCanvas, FitsTheUnionAndMovesContent)
{
    FrameList frames(3);
    frames[0].image = image(3, 2);
    frames[0].left = -3;
    frames[0].top = 2;
    frames[1].image = image(3, 2);
    frames[1].left = 4;
    frames[1].top = -1;
    frames[1].floating = image(2, 2);
    frames[1].floatRect = {5, 4, 7, 6}; // reaches to screen (10, 4)
    frames[2].floating = image(1, 1);   // a selection without an image
    frames[2].floatRect = {0, 0, 1, 1};
    const CanvasRequest options = CanvasRequest::fit();
    const CanvasChange c = ChangeCanvas(frames, 100, 100, options);
    ASSERT_EQ(c.code, ResultCode::Ok);
    EXPECT_TRUE(c.changed);
    // The union runs from x = -3 to 10 and from y = -1 to 4, so content shifts by (3, 1): frame 0
    // goes from (-3, 2) to (0, 3) and frame 1 from (4, -1) to (7, 0).
    EXPECT_EQ(c.width, 14); // -3 .. 10
    EXPECT_EQ(c.height, 6); // -1 .. 4
    EXPECT_EQ(c.frames[0].left, 0);
    EXPECT_EQ(c.frames[0].top, 3);
    EXPECT_EQ(c.frames[1].left, 7);
    EXPECT_EQ(c.frames[1].top, 0);
    EXPECT_EQ(c.frames[1].floatRect, (Rect{5, 4, 7, 6})); // moves with its frame
    // A frame with no image has its floating rectangle itself shifted by (3, 1).
    EXPECT_EQ(c.frames[2].floatRect, (Rect{3, 1, 4, 2}));
    EXPECT_EQ(frames[0].left, -3); // the input list is untouched

    // Fitting again changes nothing.
    const CanvasChange again = ChangeCanvas(c.frames, c.width, c.height, options);
    EXPECT_FALSE(again.changed);
}

TEST(ChangeCanvas, TypedSizeKeepsPositions)
{
    FrameList frames(1);
    frames[0].image = image(5, 5);
    frames[0].left = 7;
    CanvasRequest options = CanvasRequest::typed(3, 40);
    const CanvasChange c = ChangeCanvas(frames, 20, 20, options);
    EXPECT_TRUE(c.changed);
    EXPECT_EQ(c.width, 3);
    EXPECT_EQ(c.height, 40);
    EXPECT_EQ(c.frames[0].left, 7);
    EXPECT_FALSE(ChangeCanvas(frames, 3, 40, options).changed);
    options.width = 0;
    // A typed width of 0 is refused with Internal.
    EXPECT_EQ(ChangeCanvas(frames, 20, 20, options).code, ResultCode::Internal);
}

TEST(ChangeCanvas, EmptyFramesAndOversizedUnions)
{
    const CanvasRequest fit = CanvasRequest::fit();
    FrameList frames(2);
    // Frames with neither image nor selection give an empty union, which leaves the canvas
    // unchanged.
    EXPECT_FALSE(ChangeCanvas(frames, 10, 10, fit).changed);
    // These two strips span x = -32768 to 65533, wider than the canvas can hold, so the fit fails
    // with Internal and the frames keep their positions.
    frames[0].image = image(32767, 1);
    frames[0].left = -32768;
    frames[1].image = image(32767, 1);
    frames[1].left = 32767;
    const CanvasChange c = ChangeCanvas(frames, 10, 10, fit);
    EXPECT_EQ(c.code, ResultCode::Internal);
    EXPECT_EQ(c.frames[1].left, 32767);
}

} // namespace
} // namespace quill
