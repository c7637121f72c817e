// The fill, census, text, shadow and optimization commands on documents:
// what they store, their one undo step, their notes and refusals.
#include "edit/routine_commands.h"

#include <gtest/gtest.h>

#include "core/host.h"
#include "edit/commands.h"
#include "processing/color_census.h"
#include "processing/freetype_text.h"
#include "tests/edit/document_fixtures.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill::edit {
namespace {

using testing::indexedImage;
using testing::indicesOf;
using testing::loadDocument;
using testing::loadStill;
using testing::rgb;
using testing::sameState;
using testing::uniformRgb;

// Entry i is the gray (i, i, i), so in these fixtures an index and its colour value are the same
// number.
std::vector<PaletteEntry> grays(int count)
{
    std::vector<PaletteEntry> palette;
    for (int i = 0; i < count; ++i)
        palette.push_back(rgb(i, i, i));
    return palette;
}

// A frame with an image and a floating selection at (1, 0).
void loadWithSelection(AnimatedDocument& document, ImageRef image, ImageRef selection)
{
    // The selection's rectangle starts at x = 1 with the selection's own size, on a 6 x 4 screen.
    Frame f;
    f.floatRect = Rect{1, 0, 1 + selection->width(), selection->height()};
    f.image = std::move(image);
    f.floating = std::move(selection);
    loadDocument(document, 6, 4, {f});
}

TEST(UseColor, IndexedSelectionGetsAFreeEntryThenTheFill)
{
    HeadlessHost host;
    ScopedHost scope(host);
    AnimatedDocument document;
    // The image uses indices 0, 1, 4 and 5. The selection covers x = 1 and x = 2 and uses indices
    // 2 and 3.
    loadWithSelection(document, indexedImage(4, 1, 4, grays(16), {0, 1, 4, 5}),
                      indexedImage(2, 1, 4, grays(16), {2, 3}));
    const DocumentState before = document.state();
    // A CommandResult converts to true on success.
    ASSERT_TRUE(runFrameCommand(document, useColorCommand(FillColor{0, 128, 255})));
    const Frame& f = document.frames()[0];
    EXPECT_EQ(indicesOf(*f.floating), (std::vector<int>{1, 1})); // 1 is free once the selection covers it
    // FillColor lists its components in reverse order compared with rgb(): {0, 128, 255} is stored
    // as the entry (255, 128, 0).
    EXPECT_EQ(testing::paletteOf(*f.image)[1], rgb(255, 128, 0));
    EXPECT_EQ(document.undoName(), "Fill With Color");
    ASSERT_TRUE(document.undoOrRedo());
    EXPECT_TRUE(sameState(document.state(), before));

    // Every entry in use: the error, and nothing changes.
    std::vector<int> all(16);
    for (int i = 0; i < 16; ++i)
        all[size_t(i)] = i;
    // All 16 entries are used by visible pixels, so none can be taken over for the fill colour.
    loadWithSelection(document, indexedImage(16, 1, 4, grays(16), all), indexedImage(1, 1, 4, grays(16), {1}));
    const CommandResult full = runFrameCommand(document, useColorCommand(FillColor{0, 128, 255}));
    EXPECT_FALSE(full);
    // The failed fill does not even mark the document as modified.
    EXPECT_FALSE(document.isModified());
    ASSERT_FALSE(host.messages().empty());
    // The error reaches the user through the host, with the severity prefix added.
    EXPECT_EQ(host.messages().back(), prefixedMessage(Severity::Error, "Color cannot be found in the palette !"));

    // Without a selection the whole image is filled (the command line's --fill).
    loadStill(document, uniformRgb(2, 2, 1, 2, 3));
    ASSERT_TRUE(runFrameCommand(document, useColorCommand(FillColor{30, 20, 10}), FrameScope::all()));
    // Four pixels of three bytes each. FillColor {30, 20, 10} reads back as 10, 20, 30, the
    // reverse order seen above.
    EXPECT_EQ(testing::toRgb(*document.frames()[0].image),
              (std::vector<uint8_t>{10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30}));
}

TEST(UsePattern, BlendsTheDefinedPatternIntoTheSelection)
{
    // The pattern is shared by all tests. The value that set returns is put back at the end so
    // that other tests are not affected.
    const ImageRef before = currentPattern().set(nullptr);
    AnimatedDocument document;
    loadWithSelection(document, uniformRgb(4, 2, 0, 0, 0), uniformRgb(2, 2, 7, 7, 7));
    // With no pattern defined the command is disabled.
    EXPECT_FALSE(isEnabled(document, Command::UsePattern)); // no pattern yet
    loadWithSelection(document, uniformRgb(4, 2, 0, 0, 0), uniformRgb(1, 1, 255, 255, 255));
    // The 1 x 1 white selection that is floating now becomes the pattern.
    ASSERT_TRUE(definePattern(document)); // the white pixel is the pattern now
    loadWithSelection(document, uniformRgb(4, 2, 0, 0, 0), uniformRgb(2, 2, 7, 7, 7));
    EXPECT_TRUE(isEnabled(document, Command::UsePattern));
    ASSERT_TRUE(runImageCommand(document, usePatternCommand()));
    // All 12 bytes of the 2 x 2 selection become 254, while the 4 x 2 image underneath (24 bytes)
    // keeps its zeros.
    EXPECT_EQ(testing::toRgb(*document.frames()[0].floating), std::vector<uint8_t>(12, 254));
    EXPECT_EQ(testing::toRgb(*document.frames()[0].image), std::vector<uint8_t>(24, 0));
    EXPECT_EQ(document.undoName(), "Fill With Pattern");

    // A 4-bit indexed still image, which the pattern fill refuses.
    loadStill(document, indexedImage(2, 1, 4, grays(16), {0, 1}));
    const CommandResult refused = runImageCommand(document, usePatternCommand(), FrameScope::all());
    EXPECT_EQ(refused.code, ResultCode::ColorMode);
    EXPECT_EQ(refused.reason, "needs a 24-bit or grayscale image, not 4-bit indexed colour");
    currentPattern().set(before);
}

TEST(RemoveUnusedColors, TheExampleWithItsNote)
{
    HeadlessHost host;
    ScopedHost scope(host);
    AnimatedDocument document;
    // 9 most frequent, then 0, then 5.
    loadStill(document, indexedImage(6, 1, 8, grays(256), {9, 9, 9, 0, 0, 5}));
    ASSERT_TRUE(runFrameCommand(document, removeUnusedColorsCommand()));
    const Frame& f = document.frames()[0];
    // The indices are renumbered by how often they occur: 9 (three times) becomes 0, 0 (twice)
    // becomes 1 and 5 (once) becomes 2.
    EXPECT_EQ(indicesOf(*f.image), (std::vector<int>{0, 0, 0, 1, 1, 2}));
    // Entry 0 now holds the gray that index 9 used to point at.
    EXPECT_EQ(testing::paletteOf(*f.image)[0], rgb(9, 9, 9));
    EXPECT_EQ(host.messages(), (std::vector<std::string>{
                                   prefixedMessage(Severity::Note, "7 colors have been removed from the palette.")}));
    EXPECT_EQ(document.undoName(), "Remove Unused Colors");

    // Again: nothing more to remove, and the note says so.
    ASSERT_TRUE(runFrameCommand(document, removeUnusedColorsCommand()));
    EXPECT_EQ(host.messages().back(), prefixedMessage(Severity::Note, "No color was removed from the palette."));

    loadStill(document, uniformRgb(2, 2, 1, 1, 1));
    // A 24-bit image has no palette: the run is refused and the menu item is disabled.
    EXPECT_EQ(runFrameCommand(document, removeUnusedColorsCommand()).code, ResultCode::ColorMode);
    EXPECT_FALSE(isEnabled(document, Command::RemoveUnusedColors));
}

TEST(CountColors, SelectionAndImageTogether)
{
    AnimatedDocument document;
    // Three pixels with the colours (1,2,3), (4,5,6) and (7,8,9).
    auto image = testing::rgbImage(3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The middle pixel's opacity is set to 0, so its colour is left out of the count.
    testing::setOpacity(*image, 2, 0, 0); // its colour is under mask 0
    loadStill(document, std::move(image));
    EXPECT_EQ(countColors(document, 0), 2);
    EXPECT_EQ(uniqueColorsMessage(countColors(document, 0)), "This image has 2 unique colors.");
    // The image has one colour throughout and the selection adds a second one, so image and
    // selection together give 2.
    loadWithSelection(document, uniformRgb(4, 1, 1, 2, 3), uniformRgb(1, 1, 200, 0, 0));
    EXPECT_EQ(countColors(document, 0), 2);
    // On this one-frame document a second argument of 5 gives 0.
    EXPECT_EQ(countColors(document, 5), 0);
}

TEST(AddText, MergesTheOldSelectionAndFloatsTheText)
{
    TextRasterizer* fonts = systemTextRasterizer();
    // The test is skipped rather than failed on systems without a text rasterizer.
    if (!fonts)
        GTEST_SKIP() << "no text rasterizer";
    AnimatedDocument document;
    Frame f;
    f.image = indexedImage(8, 8, 8, grays(256), std::vector<int>(64, 200));
    f.floating = indexedImage(2, 2, 8, grays(256), {7, 7, 7, 7});
    // The selection lies three pixels to the left of the image's edge, so merging it has to widen
    // the image.
    f.floatRect = Rect{-3, 1, -1, 3}; // sticks out on the left
    f.left = 10;
    loadDocument(document, 40, 40, {f});
    TextOptions options;
    options.text = "A";
    options.fontName = "DejaVu Sans";
    options.pointSize = 12;
    ASSERT_TRUE(runFrameCommand(document, addTextCommand(options, *fonts)));
    const Frame& after = document.frames()[0];
    // The frame's left moves from 10 to 7 and the width grows from 8 to 11, which keeps every
    // pixel where it was on screen.
    EXPECT_EQ(after.left, 7); // the merged image grew 3 to the left
    EXPECT_EQ(after.image->width(), 11);
    // Index 11 is column 0 of row 1 in the 11-wide image. That is where the old selection's pixel
    // at (-3, 1) ends up, still holding 7.
    EXPECT_EQ(indicesOf(*after.image)[size_t(11 + 0)], 7);
    ASSERT_TRUE(after.floating);
    // The text floats as a new selection that starts at the image's origin and has the size of its
    // own bitmap.
    EXPECT_EQ(after.floatRect, (Rect{0, 0, after.floating->width(), after.floating->height()}));
    EXPECT_EQ(after.floating->bitsPerPixel(), 8);
    EXPECT_EQ(document.undoName(), "Add Text");

    options.text = "";
    // Empty text succeeds and leaves the undo name as it was.
    EXPECT_TRUE(runFrameCommand(document, addTextCommand(options, *fonts))); // nothing to add
    EXPECT_EQ(document.undoName(), "Add Text");
}

TEST(AddDropShadow, TheSelectionGrowsAndKeepsItsPixelsInPlace)
{
    AnimatedDocument document;
    // The 3 x 2 selection starts at x = 1, so its rectangle is {1, 0, 4, 2}.
    loadWithSelection(document, uniformRgb(6, 4, 0, 0, 0), uniformRgb(3, 2, 200, 100, 50));
    ShadowOptions options;
    options.xOffset = -20;
    options.yOffset = 4;
    options.softness = 0;
    options.opacity = 100;
    EXPECT_TRUE(isEnabled(document, Command::AddDropShadow));
    ASSERT_TRUE(runFrameCommand(document, addDropShadowCommand(options)));
    const Frame& f = document.frames()[0];
    // The rectangle is enlarged to hold the shadow: 20 more to the left and 4 more at the bottom,
    // giving {-19, 0, 4, 6}.
    EXPECT_EQ(f.floatRect, (Rect{1 - 20, 0, 1 + 3, 2 + 4}));
    // The new width is 3 + 20 = 23.
    EXPECT_EQ(f.floating->width(), 23);
    // The original pixels are now the rightmost 3 columns of the top 2 rows, unchanged.
    const auto own = f.floating->crop(Rect{20, 0, 23, 2});
    EXPECT_EQ(testing::toRgb(*own), testing::toRgb(*uniformRgb(3, 2, 200, 100, 50)));
    EXPECT_EQ(document.undoName(), "Add Drop Shadow");

    options.opacity = 0; // an empty shadow: nothing happens
    const DocumentState before = document.state();
    // An empty shadow still reports success but changes nothing in the document.
    EXPECT_TRUE(runFrameCommand(document, addDropShadowCommand(options)));
    EXPECT_TRUE(sameState(document.state(), before));

    loadStill(document, indexedImage(2, 1, 4, grays(16), {0, 1}));
    EXPECT_EQ(runFrameCommand(document, addDropShadowCommand(options), FrameScope::all()).code, ResultCode::ColorMode);
}

TEST(OptimizeFramesCommand, OneUndoStepForTheWholeList)
{
    AnimatedDocument document;
    Frame a, b;
    a.image = uniformRgb(5, 5, 9, 9, 9);
    b.image = uniformRgb(5, 5, 9, 9, 9);
    // Both frames are left in place rather than disposed, so the second frame is drawn over the
    // first.
    a.controlByte = b.controlByte = control::withDisposal(0, control::kDoNotDispose);
    b.delay = 40;
    loadDocument(document, 5, 5, {a, b});
    EXPECT_TRUE(isEnabled(document, Command::Optimize));
    const DocumentState before = document.state();
    ASSERT_TRUE(optimizeFrames(document, OptimizeMethod::FrameDifferencing, std::nullopt));
    // The second frame has the same pixels as the first, so differencing leaves it with no image
    // while its delay of 40 is kept.
    EXPECT_FALSE(document.frames()[1].image);
    EXPECT_EQ(document.frames()[1].delay, 40);
    EXPECT_EQ(document.undoName(), "Optimize Frames");
    ASSERT_TRUE(document.undoOrRedo());
    EXPECT_TRUE(sameState(document.state(), before));

    // A global palette only: every frame on one palette.
    GlobalPaletteRequest palette;
    // A uniform palette of 216 colours with no dithering.
    palette.options = IndexedOptions(PaletteKind::Uniform, 216, DitherKind::None);
    ASSERT_TRUE(optimizeFrames(document, OptimizeMethod::None, palette));
    EXPECT_EQ(document.frames()[0].image->bitsPerPixel(), 8);
    // Both frames end up with identical palettes.
    EXPECT_EQ(testing::paletteOf(*document.frames()[0].image), testing::paletteOf(*document.frames()[1].image));

    // Stopped: nothing changes.
    document.undoOrRedo();
    const Callbacks stop{[] { return true; }, nullptr};
    EXPECT_EQ(optimizeFrames(document, OptimizeMethod::BoundingRectangle, std::nullopt, stop).code,
              ResultCode::Aborted);
    // The aborted run leaves that state unchanged.
    EXPECT_TRUE(sameState(document.state(), before));
}

} // namespace
} // namespace quill::edit
