// Resize, rotate and flip on the whole animation; canvas size and crop.
#include "edit/geometry_commands.h"

#include <gtest/gtest.h>

#include "edit/image_commands.h"
#include "edit/selection_commands.h"
#include "processing/rotate.h"
#include "tests/edit/document_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill::edit {
namespace {

using testing::makePatternImage;
using testing::sameState;

// A 40 x 20 frame over the whole 40 x 20 screen and a 10 x 10 one at (30, 10).
void loadTwoFrames(AnimatedDocument& document, int smallDepth)
{
    // Frame 1 ends exactly at the screen's bottom-right corner: 30 + 10 = 40 and 10 + 10 = 20.
    // smallDepth lets each test choose its colour mode.
    FrameList frames(2);
    frames[0].image = makePatternImage(40, 20, 24, 1);
    frames[1].image = makePatternImage(10, 10, smallDepth, 2);
    frames[1].left = 30;
    frames[1].top = 10;
    testing::loadDocument(document, 40, 20, std::move(frames));
}

TEST(WholeAnimation, RotationTurnsTheScreenAndKeepsFramesTogether)
{
    AnimatedDocument document;
    loadTwoFrames(document, 8);
    const DocumentState before = document.state();
    // A quarter turn of the whole animation swaps the screen's sides, 40 x 20 becoming 20 x 40,
    // and frame 0, which covers the screen, becomes 20 x 40 at the origin.
    ASSERT_TRUE(runImageCommand(document, rotateCommand(90), FrameScope::all()).changed);
    EXPECT_EQ(document.screenWidth(), 20);
    EXPECT_EQ(document.screenHeight(), 40);
    const FrameList& f = document.frames();
    EXPECT_EQ(f[0].image->width(), 20);
    EXPECT_EQ(f[0].left, 0);
    EXPECT_EQ(f[0].top, 0);
    // Its centre (35, 15) is 15 right of and 5 below the screen centre; a
    // quarter turn puts it 5 left of and 15 below the new centre (10, 20).
    EXPECT_EQ(f[1].left, 0);
    // The new centre of frame 1 is (10 - 5, 20 + 15) = (5, 35); subtracting half of its 10 x 10
    // size gives its top-left corner (0, 30).
    EXPECT_EQ(f[1].top, 30);
    // Frame 1's pixels must match the same seeded pattern rotated directly.
    EXPECT_TRUE(testing::sameImage(*f[1].image, *RotateQuarter(*makePatternImage(10, 10, 8, 2), 90)));

    ASSERT_TRUE(runImageCommand(document, flipCommand(flip::kVertical), FrameScope::all()).changed);
    // Flipping the 40-high screen vertically moves frame 1's top from 30 to 40 - 30 - 10 = 0; its
    // left does not change.
    EXPECT_EQ(document.frames()[1].top, 0);
    EXPECT_EQ(document.frames()[1].left, 0);
    EXPECT_EQ(document.undoName(), "Flip Image");
    document.undoOrRedo();
    document.undoOrRedo(); // redo of the flip
    // Undo, redo and undo of the flip in turn bring frame 1 back to top 30.
    document.undoOrRedo();
    EXPECT_EQ(document.frames()[1].top, 30);
}

TEST(WholeAnimation, ArbitraryRotationTurnsTheScreenToo)
{
    AnimatedDocument document;
    testing::loadStill(document, makePatternImage(100, 50, 24, 3));
    ASSERT_TRUE(runImageCommand(document, rotateCommand(30), FrameScope::all()).changed);
    const RasterImage& image = *document.frames()[0].image;
    // Turning by 30° leaves corners that no source pixel covers, so the image gains a mask; the
    // screen grows to hold it.
    EXPECT_TRUE(image.hasMask());
    EXPECT_GE(document.screenWidth(), image.width());
    EXPECT_GE(document.screenHeight(), image.height());
    EXPECT_EQ(document.undoName(), "Rotate 30 \u00b0");
}

TEST(WholeAnimation, ResizeScalesFramesWithTheScreen)
{
    AnimatedDocument document;
    loadTwoFrames(document, 24);
    const DocumentState before = document.state();
    ASSERT_TRUE(runImageCommand(document, resizeCommand({20, 10, ResampleMethod::Linear}), FrameScope::all()).changed);
    EXPECT_EQ(document.screenWidth(), 20);
    EXPECT_EQ(document.screenHeight(), 10);
    EXPECT_EQ(document.frames()[0].image->width(), 20);
    // Halving both screen sides turns frame 1 from 10 x 10 at (30, 10) into 5 x 5 at (15, 5).
    EXPECT_EQ(document.frames()[1].image->width(), 5);
    EXPECT_EQ(document.frames()[1].left, 15);
    EXPECT_EQ(document.frames()[1].top, 5);
    document.undoOrRedo();
    EXPECT_TRUE(sameState(document.state(), before));

    // Filtered resizing refuses indexed frames before anything changes.
    AnimatedDocument indexed;
    loadTwoFrames(indexed, 4);
    const CommandResult refused =
        runImageCommand(indexed, resizeCommand({20, 10, ResampleMethod::Bicubic}), FrameScope::all());
    // Frame 1 is 4-bit, so bicubic resizing is refused. The result names frame 1, and the screen
    // stays 40 wide, which shows that frame 0 was not changed either.
    EXPECT_EQ(refused.code, ResultCode::ColorMode);
    EXPECT_EQ(refused.frame, 1);
    EXPECT_EQ(indexed.screenWidth(), 40);
}

TEST(WholeAnimation, NearestResizeTakesAnyModeAndSelectionsKeepTheirPlace)
{
    for (int depth : {1, 4, 8, 24}) {
        AnimatedDocument document;
        // 4 x 3 becomes 8 x 9, a different scale on each axis, and each bit depth must survive the
        // resize with its mask.
        testing::loadStill(document, makePatternImage(4, 3, depth, 1, true));
        ASSERT_TRUE(
            runImageCommand(document, resizeCommand({8, 9, ResampleMethod::Nearest}), FrameScope::all()).changed);
        EXPECT_EQ(document.frames()[0].image->width(), 8);
        EXPECT_EQ(document.frames()[0].image->height(), 9);
        EXPECT_EQ(document.frames()[0].image->bitsPerPixel(), depth);
    }
    // With a selection floating, every frame's target changes in its place.
    AnimatedDocument document;
    loadTwoFrames(document, 24);
    {
        FrameList frames = document.frames();
        frames[0].floating = makePatternImage(4, 4, 24, 5);
        frames[0].floatRect = {1, 1, 5, 5};
        // Loading again replaces the whole document with the same frames plus a 4 x 4 selection on
        // frame 0.
        testing::loadDocument(document, 40, 20, std::move(frames));
    }
    ASSERT_TRUE(runImageCommand(document, rotateCommand(90), FrameScope::all()).changed);
    EXPECT_EQ(document.screenWidth(), 40) << "no whole-animation turn while a selection floats";
    // Frame 1 stays at (30, 10), as it was before the turn.
    EXPECT_EQ(document.frames()[1].left, 30);
    EXPECT_EQ(document.frames()[1].top, 10);
}

TEST(WholeAnimation, ACanvasBeyondTheLimitIsRefused)
{
    AnimatedDocument document;
    testing::loadStill(document, makePatternImage(30000, 2, 1));
    {
        FrameList frames = document.frames();
        // The screen is made 30000 x 30000. A 45° turn of that square would need about 30000 ×
        // 1.414, roughly 42426, pixels on each side.
        testing::loadDocument(document, 30000, 30000, std::move(frames));
    }
    const CommandResult turned = runImageCommand(document, rotateCommand(45), FrameScope::all());
    EXPECT_EQ(turned.code, ResultCode::Internal);
    // The reason text must name the limit; the screen stays as it was.
    EXPECT_NE(turned.reason.find("beyond 32767 x 32767"), std::string::npos) << turned.reason;
    EXPECT_EQ(document.screenWidth(), 30000);
}

TEST(Canvas, RecordsOnlyRealChanges)
{
    AnimatedDocument document;
    testing::loadStill(document, makePatternImage(4, 3, 8), -2, 0, 10, 10);
    // The log is created before the command so that it records the command's notification.
    testing::ChangeLog log(document);
    ASSERT_TRUE(changeCanvas(document, CanvasRequest::fit()).changed);
    EXPECT_EQ(document.screenWidth(), 4);
    // Fit shrinks the 10 x 10 screen to the 4 x 3 image and moves the frame from x = -2 to 0.
    EXPECT_EQ(document.screenHeight(), 3);
    EXPECT_EQ(document.frames()[0].left, 0);
    EXPECT_EQ(document.undoName(), "Canvas Size Change");
    EXPECT_TRUE(document.isModified());
    ASSERT_EQ(log.edits().size(), 1u);
    EXPECT_TRUE(log.edits()[0].has(DocumentChange::ScreenSize));

    // The undo history is cleared so the next fit can show it records nothing.
    document.discardUndo();
    const CommandResult again = changeCanvas(document, CanvasRequest::fit());
    EXPECT_TRUE(again);
    EXPECT_FALSE(again.changed) << "already fitted";
    EXPECT_EQ(document.undoName(), "");

    EXPECT_EQ(changeCanvas(document, CanvasRequest::typed(40000, 5)).code, ResultCode::Internal);
    // Both 40000 and 33000 exceed 32767 and are refused, and the screen stays 4 wide.
    EXPECT_EQ(changeCanvas(document, CanvasRequest::typed(33000, 5)).code, ResultCode::Internal);
    EXPECT_EQ(document.screenWidth(), 4);
}

TEST(Crop, KeepsTheFloatingSelectionWhereItIsAndMovesTheFrameToTheOrigin)
{
    AnimatedDocument document;
    testing::loadStill(document, makePatternImage(10, 8, 24), 5, 6, 30, 30);
    EXPECT_FALSE(canCrop(document)) << "no selection";
    EXPECT_FALSE(crop(document).changed);
    {
        FrameList frames = document.frames();
        frames[0].floating = makePatternImage(3, 2, 24, 4);
        // The selection is 3 x 2, placed relative to the frame at (5, 6).
        frames[0].floatRect = {1, 2, 4, 4};
        testing::loadDocument(document, 30, 30, std::move(frames));
    }
    const DocumentState before = document.state();
    ASSERT_TRUE(canCrop(document));
    ASSERT_TRUE(crop(document).changed);
    const Frame& f = document.frames()[0];
    EXPECT_FALSE(f.image);
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.top, 0);
    // The crop drops the image and moves the frame to the origin. The selection keeps its place on
    // the screen: 5 + 1 = 6, 6 + 2 = 8, 5 + 4 = 9, 6 + 4 = 10.
    EXPECT_EQ(f.floatRect, (Rect{6, 8, 9, 10}));
    EXPECT_EQ(document.undoName(), "Crop");
    document.undoOrRedo();
    EXPECT_TRUE(sameState(document.state(), before));
}

} // namespace
} // namespace quill::edit
