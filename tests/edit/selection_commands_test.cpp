// The selection model: the three states of a frame, Select All / None /
// Inverse, rectangles and the wand with their modes, moving, cropping, and
// what the tools ask during a gesture.
#include "edit/selection_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/frame_picture.h"
#include "core/pixel_access.h"
#include "processing/color_convert.h"
#include "tests/edit/document_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill::edit {
namespace {

using testing::makePatternImage;
using testing::sameState;

// What the frame shows on the screen: its image and selection composed.
std::vector<uint8_t> pictureOf(const AnimatedDocument& document, bool withOpacity = false)
{
    // The current frame is composed from the whole frame list and rendered over the full screen,
    // so every visible pixel takes part in the comparison.
    LayerStack stack(document.screenWidth(), document.screenHeight());
    buildFramePicture(document.frames(), document.currentFrame(), document.screenWidth(), document.screenHeight(),
                      stack, true);
    const int w = document.screenWidth(), h = document.screenHeight();
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3), opacity(size_t(w) * size_t(h));
    stack.render(Rect{0, 0, w - 1, h - 1}, rgb.data(), w * 3, opacity.data(), w);
    // With the opacity plane appended, a change in transparency alone also makes two pictures
    // differ.
    if (withOpacity)
        rgb.insert(rgb.end(), opacity.begin(), opacity.end());
    return rgb;
}

// A 24-bit image whose pixels are 'A' (10), 'B' (200) or '.' (transparent).
ImageRef drawn(const std::vector<std::string>& rows)
{
    auto image = RasterImage::make(int(rows[0].size()), int(rows.size()), 24);
    // Every pixel gets a mask value: 0 for '.' and 255 for any other character.
    image->createMask();
    ImageLock lock(*image);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            // All three bytes of a pixel get the same value. A '.' pixel still gets 200, but its
            // mask hides it.
            std::fill(lock.row(int(y)) + 3 * x, lock.row(int(y)) + 3 * x + 3, uint8_t(c == 'A' ? 10 : 200));
            lock.maskRow(int(y))[x] = c == '.' ? 0 : 255;
        }
    return image;
}

// Which canvas pixels float in the current frame's selection.
std::vector<std::string> floating(const AnimatedDocument& document)
{
    const Frame& f = document.frames()[size_t(document.currentFrame())];
    std::vector<std::string> rows(size_t(document.screenHeight()), std::string(size_t(document.screenWidth()), '.'));
    for (int y = 0; y < document.screenHeight(); ++y)
        for (int x = 0; x < document.screenWidth(); ++x)
            if (hitAt(f, x, y) == Hit::Selection)
                rows[size_t(y)][size_t(x)] = 'x';
    return rows;
}

TEST(Selections, SelectAllThenInverseLeavesNothingSelectedAndThePictureAsItWas)
{
    AnimatedDocument document;
    // A 6 x 4 image at (2, 1) on a 10 x 8 screen.
    testing::loadStill(document, makePatternImage(6, 4, 24), 2, 1, 10, 8);
    const auto picture = pictureOf(document, true);
    ASSERT_TRUE(runFrameCommand(document, selectAllCommand()).changed);
    const Frame& f = document.frames()[0];
    EXPECT_FALSE(f.image);
    // The whole image moves into the selection: the image slot is empty, the rectangle sits at the
    // image's screen position, and the frame's left goes back to 0.
    EXPECT_EQ(f.floatRect, (Rect{2, 1, 8, 5}));
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(document.undoName(), "Select All");
    EXPECT_EQ(pictureOf(document, true), picture);

    ASSERT_TRUE(runFrameCommand(document, selectInverseCommand()).changed);
    EXPECT_FALSE(document.frames()[0].floating);
    // Inverting a selection that covers everything puts the pixels back into the image at left 2.
    EXPECT_EQ(document.frames()[0].left, 2);
    EXPECT_EQ(document.undoName(), "Select Inverse");
    EXPECT_EQ(pictureOf(document, true), picture);
}

TEST(Selections, RectanglesAddAndSubtractAndInverseSwapsTheRoles)
{
    AnimatedDocument document;
    // An 8-bit image that fills the 6 x 4 screen exactly.
    testing::loadStill(document, makePatternImage(6, 4, 8), 0, 0, 6, 4);
    const auto picture = pictureOf(document, true);
    ASSERT_TRUE(runFrameCommand(document, selectRectangleCommand({0, 0, 2, 2}, SelectionMode::Replace)).changed);
    EXPECT_EQ(document.undoName(), "Selection Change");
    ASSERT_TRUE(runFrameCommand(document, selectRectangleCommand({4, 2, 6, 4}, SelectionMode::Add)).changed);
    EXPECT_EQ(floating(document), (std::vector<std::string>{"xx....", "xx....", "....xx", "....xx"}));
    // The subtracted rectangle {1, 1, 5, 3} takes (1, 1) out of the first block and (4, 2) out of
    // the second one.
    ASSERT_TRUE(runFrameCommand(document, selectRectangleCommand({1, 1, 5, 3}, SelectionMode::Subtract)).changed);
    EXPECT_EQ(floating(document), (std::vector<std::string>{"xx....", "x.....", ".....x", "....xx"}));
    EXPECT_EQ(pictureOf(document, true), picture) << "selecting never changes what is shown";

    ASSERT_TRUE(runFrameCommand(document, selectInverseCommand()).changed);
    EXPECT_EQ(floating(document), (std::vector<std::string>{"..xxxx", ".xxxxx", "xxxxx.", "xxxx.."}));
    EXPECT_EQ(pictureOf(document, true), picture);

    // A click without dragging deselects.
    ASSERT_TRUE(runFrameCommand(document, selectRectangleCommand({3, 3, 3, 3}, SelectionMode::Replace)).changed);
    EXPECT_FALSE(document.frames()[0].floating);
    EXPECT_EQ(pictureOf(document, true), picture);
}

TEST(Selections, ARectangleOverTransparencySelectsNothingAndDefloats)
{
    AnimatedDocument document;
    testing::loadStill(document, drawn({"AA..", "AA..", "...."}));
    const auto picture = pictureOf(document, true);
    // Part of the opaque area is lifted, and what stays behind in the image is cropped down to the
    // 2 columns that are still opaque.
    ASSERT_TRUE(runFrameCommand(document, selectRectangleCommand({0, 0, 1, 1}, SelectionMode::Replace)).changed);
    ASSERT_TRUE(document.frames()[0].floating);
    EXPECT_EQ(document.frames()[0].image->width(), 2) << "what stays is cropped to its opaque part";
    // This rectangle covers only transparent pixels, so the selection is dropped and nothing new
    // is lifted.
    ASSERT_TRUE(runFrameCommand(document, selectRectangleCommand({2, 0, 4, 3}, SelectionMode::Replace)).changed);
    EXPECT_FALSE(document.frames()[0].floating);
    EXPECT_EQ(pictureOf(document, true), picture);
}

TEST(Selections, TheWandFollowsSimilarColoursAndDeselectsOnTransparency)
{
    AnimatedDocument document;
    // The image sits at (1, 1), so canvas (x, y) is image (x - 1, y - 1).
    testing::loadStill(document, drawn({"AAB.", "BAB.", "ABA."}), 1, 1, 6, 5);
    const auto picture = pictureOf(document, true);
    // Canvas (1, 1) is image (0, 0), an 'A'. With tolerance 0 the fill reaches (1, 0) and (1, 1)
    // and stops there, because (2, 2) only touches (1, 1) at a corner.
    ASSERT_TRUE(runFrameCommand(document, selectSimilarCommand(1, 1, 0, SelectionMode::Replace)).changed);
    EXPECT_EQ(floating(document), (std::vector<std::string>{"......", ".xx...", "..x...", "......", "......"}))
        << "4-connected: the diagonal A is left out";
    // Canvas (3, 1) is image (2, 0), a 'B'. It adds (2, 0) and (2, 1). The B at (1, 2) touches
    // these only at a corner.
    ASSERT_TRUE(runFrameCommand(document, selectSimilarCommand(3, 1, 0, SelectionMode::Add)).changed);
    EXPECT_EQ(floating(document), (std::vector<std::string>{"......", ".xxx..", "..xx..", "......", "......"}));
    // Subtracting all of it changes nothing.
    EXPECT_FALSE(runFrameCommand(document, selectSimilarCommand(2, 1, 255, SelectionMode::Subtract)).changed);
    EXPECT_TRUE(document.frames()[0].floating);
    // A click on a transparent pixel deselects; outside the canvas nothing happens.
    EXPECT_FALSE(runFrameCommand(document, selectSimilarCommand(9, 9, 0, SelectionMode::Replace)).changed);
    // Canvas (4, 1) is image (3, 0), a transparent pixel.
    ASSERT_TRUE(runFrameCommand(document, selectSimilarCommand(4, 1, 0, SelectionMode::Replace)).changed);
    EXPECT_FALSE(document.frames()[0].floating);
    EXPECT_EQ(pictureOf(document, true), picture);
}

TEST(Selections, TheWandComparesPaletteColours)
{
    auto indexed = RasterImage::make(4, 1, 8);
    {
        ImageLock lock(*indexed);
        // Entries 1 and 2 hold the same colour, so the wand treats them as one colour.
        lock.palette()[1] = lock.palette()[2] = PaletteEntry{5, 6, 7, 0};
        const uint8_t pixels[] = {1, 2, 3, 2};
        std::copy(pixels, pixels + 4, lock.row(0));
    }
    AnimatedDocument document;
    testing::loadStill(document, std::move(indexed));
    ASSERT_TRUE(runFrameCommand(document, selectSimilarCommand(0, 0, 0, SelectionMode::Replace)).changed);
    // From index 1 the wand spreads to the index 2 next to it. Index 3 stops it there, so the
    // index 2 at x = 3 is never reached.
    EXPECT_EQ(floating(document), (std::vector<std::string>{"xx.."}));
}

TEST(Selections, MovingTheImageLeavesTheSelectionInPlace)
{
    AnimatedDocument document;
    testing::loadStill(document, makePatternImage(6, 4, 24), 0, 0, 12, 8);
    ASSERT_TRUE(runFrameCommand(document, selectRectangleCommand({1, 1, 3, 3}, SelectionMode::Replace)).changed);
    const auto selected = floating(document);
    // Moving the image shifts only the image: the selection keeps its canvas position.
    ASSERT_TRUE(moveImage(document, 3, 2).changed);
    EXPECT_EQ(document.undoName(), "Move Image");
    EXPECT_EQ(document.frames()[0].left, 3);
    EXPECT_EQ(floating(document), selected);
    ASSERT_TRUE(moveContent(document, 1, 0).changed);
    EXPECT_EQ(document.undoName(), "Move Selection");
    // With a selection present, moveContent moves the selection and the image's left stays at 3.
    EXPECT_EQ(document.frames()[0].left, 3) << "with a selection, it is what moves";
}

TEST(Selections, NudgeStepsThenOneMoveSelection)
{
    AnimatedDocument document;
    testing::loadStill(document, makePatternImage(6, 4, 24), 0, 0, 6, 4);
    ASSERT_TRUE(runFrameCommand(document, selectRectangleCommand({4, 0, 6, 2}, SelectionMode::Replace)).changed);
    const DocumentState before = document.state();
    // Holding Right: one pixel per repeat while the left edge is at or before the canvas width.
    Offset moved;
    // The check uses the position reached so far: lefts 4, 5 and 6 are allowed, and at 7 the loop
    // stops with dx = 3.
    while (nudgeAllowed(document.frames()[0], 6, 4, moved, {1, 0}))
        ++moved.dx;
    EXPECT_EQ(moved.dx, 3);
    // The steps are applied as one move, so they form a single undo step.
    ASSERT_TRUE(document.moveSelection(moved.dx, moved.dy));
    EXPECT_EQ(document.frames()[0].floatRect.left, 7);
    document.undoOrRedo();
    EXPECT_TRUE(sameState(document.state(), before)) << "undone in a single step";

    const Frame& f = document.frames()[0];
    // Drags of -100 and 100 are limited to the canvas size of 6 x 4, for the selection and the
    // image alike.
    EXPECT_EQ(clampSelectionDrag(f, 6, 4, {-100, 100}).dx, -6);
    EXPECT_EQ(clampSelectionDrag(f, 6, 4, {-100, 100}).dy, 4);
    EXPECT_EQ(clampImageDrag(f, 6, 4, {-100, 100}).dx, -6);
    EXPECT_EQ(clampImageDrag(f, 6, 4, {-100, 100}).dy, 4);
}

TEST(Selections, SelectNoneMergesBackWhereTheSelectionStuckOut)
{
    AnimatedDocument document;
    FrameList frames(1);
    frames[0].image = makePatternImage(4, 4, 24, 1);
    frames[0].left = 5;
    frames[0].top = 5;
    frames[0].floating = makePatternImage(3, 3, 24, 2);
    // The rectangle is measured from the image's top left, so the selection covers screen x from 3
    // to 6 and y from 4 to 7.
    frames[0].floatRect = {-2, -1, 1, 2};
    testing::loadDocument(document, 12, 12, std::move(frames));
    const auto picture = pictureOf(document, true);
    ASSERT_TRUE(runFrameCommand(document, selectNoneCommand()).changed);
    // The merged image starts 2 left and 1 up from the old image, at (3, 4), and spans from -2 to
    // 4, 6 columns in all.
    EXPECT_EQ(document.frames()[0].left, 3);
    EXPECT_EQ(document.frames()[0].top, 4);
    EXPECT_EQ(document.frames()[0].image->width(), 6);
    EXPECT_EQ(pictureOf(document, true), picture);
    EXPECT_EQ(document.undoName(), "Select None");
}

struct Named {
    const char* name;
    std::function<FrameCommand()> make;
};

TEST(Selections, EveryModeUndoesExactly)
{
    // Nine frame commands. The rectangle and wand cases use fixed coordinates that fall on the 14
    // x 10 canvas.
    const Named commands[] = {
        {"all", selectAllCommand},
        {"none", selectNoneCommand},
        {"inverse", selectInverseCommand},
        {"rectangle",
         [] {
             return selectRectangleCommand({2, 1, 7, 5}, SelectionMode::Replace);
         }},
        {"rectangle add",
         [] {
             return selectRectangleCommand({0, 0, 4, 3}, SelectionMode::Add);
         }},
        {"rectangle subtract",
         [] {
             return selectRectangleCommand({3, 2, 9, 9}, SelectionMode::Subtract);
         }},
        {"wand", [] { return selectSimilarCommand(5, 4, 60, SelectionMode::Replace); }},
        {"wand add", [] { return selectSimilarCommand(8, 6, 0, SelectionMode::Add); }},
        {"crop", cropCommand},
    };
    // 9 commands × 4 depths × 2 mask states × 3 selection states gives 216 documents.
    for (const Named& named : commands)
        for (int depth : {1, 4, 8, 24})
            for (bool mask : {false, true})
                for (int selection : {0, 1, 2}) {
                    SCOPED_TRACE(::testing::Message() << named.name << " on " << depth << "-bit"
                                                      << (mask ? " masked" : "") << " selection " << selection);
                    // Nothing, part (lifted by a rectangle) or everything selected.
                    AnimatedDocument document;
                    // A 9 x 6 image at (3, 2) on a 14 x 10 screen.
                    testing::loadStill(document, makePatternImage(9, 6, depth, 1, mask), 3, 2, 14, 10);
                    if (selection == 1)
                        runFrameCommand(document, selectRectangleCommand({1, 3, 6, 6}, SelectionMode::Replace));
                    if (selection == 2)
                        runFrameCommand(document, selectAllCommand());
                    const DocumentState before = document.state();
                    const auto picture = pictureOf(document, true);
                    const CommandResult result = runFrameCommand(document, named.make());
                    // A command that reports no change must leave the document state exactly as it
                    // was.
                    if (!result.changed) {
                        EXPECT_TRUE(sameState(document.state(), before));
                        continue;
                    }
                    // Crop is left out of this check because it changes what is shown.
                    if (std::string(named.name) != "crop") {
                        EXPECT_EQ(pictureOf(document, true), picture) << "what is shown stays the same";
                    }
                    const DocumentState after = document.state();
                    // undoOrRedo toggles: the first call undoes and the second redoes, which must
                    // restore the state after the command.
                    document.undoOrRedo();
                    EXPECT_TRUE(sameState(document.state(), before));
                    document.undoOrRedo();
                    EXPECT_TRUE(sameState(document.state(), after));
                }
}

} // namespace
} // namespace quill::edit
