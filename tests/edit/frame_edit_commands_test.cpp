// The commands that edit a frame as a whole: the bitmap and indexed
// conversions (merging and splitting a selection), palette editing and
// saving, cut, delete and paste; and the frame-list and animation commands.
#include <gtest/gtest.h>

#include <functional>

#include "core/pixel_access.h"
#include "edit/clipboard_commands.h"
#include "edit/commands.h"
#include "edit/conversion_commands.h"
#include "edit/frame_commands.h"
#include "edit/palette_commands.h"
#include "formats/palette/palette_file.h"
#include "processing/color_convert.h"
#include "tests/edit/document_fixtures.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"
#include "tests/support/temp_dir.h"

namespace quill::edit {
namespace {

using testing::makePatternImage;
using testing::sameState;

using Selection = testing::Selected;

// The selection sticks out one pixel to the left of the image.
void loadFixture(AnimatedDocument& document, int kind, bool mask, Selection selection)
{
    // Rect{-1, 1, 3, 4} is 4 x 3, the same size as the fixture's selection, and starts at x = -1,
    // one column left of the image, which begins at 0 relative to the frame.
    testing::loadFixture(document, kind, mask, selection, Rect{-1, 1, 3, 4});
}

// Each command is built through make when a case runs, so no FrameCommand object is shared between
// documents.
struct Named {
    const char* name;
    std::function<FrameCommand()> make;
};

const Named kCommands[] = {
    {"bitmap threshold",
     [] {
         return bitmapCommand({BitmapMethod::Threshold, 100});
     }},
    {"bitmap diffusion",
     [] {
         return bitmapCommand({BitmapMethod::ErrorDiffusion, 128});
     }},
    {"indexed adaptive 16",
     [] { return indexedColorCommand(IndexedOptions(PaletteKind::Adaptive, 16, DitherKind::None)); }},
    {"indexed web pattern",
     [] { return indexedColorCommand(IndexedOptions(PaletteKind::Web, 216, DitherKind::Pattern)); }},
    {"edit palette", [] { return editPaletteCommand(std::vector<PaletteEntry>(256, testing::rgb(1, 2, 3))); }},
    {"paste 24-bit", [] { return pasteCommand(makePatternImage(5, 4, 24, 9)); }},
    {"paste 4-bit masked", [] { return pasteCommand(makePatternImage(3, 7, 4, 8, true)); }},
};

TEST(FrameEditCommands, EveryModeMaskAndSelectionUndoesExactly)
{
    // Seven commands, five kinds, two mask settings and three selection layouts give 210 cases,
    // each on a fresh document.
    for (const Named& named : kCommands)
        for (int kind : {1, 4, 8, 80, 24})
            for (bool mask : {false, true})
                for (Selection selection : {Selection::None, Selection::Part, Selection::All}) {
                    // int(selection) prints 0, 1 or 2 for None, Part and All.
                    SCOPED_TRACE(::testing::Message() << named.name << " on kind " << kind << (mask ? " masked" : "")
                                                      << " selection " << int(selection));
                    AnimatedDocument document;
                    loadFixture(document, kind, mask, selection);
                    const FrameCommand command = named.make();
                    // canRun is passed as enabled, so a case fails if a command changes the
                    // document while canRun says it cannot run.
                    testing::expectUndoesExactly(document, canRun(document, command),
                                                 [&] { return runFrameCommand(document, command); });
                }
}

TEST(Conversions, ABitmapStaysAsItIsAndRecordsNothing)
{
    // Selected::All is left out because it has no image to be a bitmap.
    for (Selection selection : {Selection::None, Selection::Part}) {
        AnimatedDocument document;
        loadFixture(document, 1, false, selection);
        // bitmapCommand({}) uses default options; a 1-bit image makes it unavailable whatever
        // those options are.
        EXPECT_FALSE(canRun(document, bitmapCommand({})));
        EXPECT_FALSE(isEnabled(document, Command::Bitmap));
        const CommandResult result = runFrameCommand(document, bitmapCommand({}));
        // Converting the result to bool tests for success: running the disabled command still
        // succeeds, only with changed false and an empty undo name.
        EXPECT_TRUE(result);
        EXPECT_FALSE(result.changed);
        EXPECT_EQ(document.undoName(), "");
    }
}

TEST(Conversions, ImageAndSelectionShareOnePaletteAndKeepTheirShapes)
{
    AnimatedDocument document;
    loadFixture(document, 24, false, Selection::Part);
    // A copy of the frame is taken, because the reference into frames() shows the converted frame
    // after the command runs.
    const Frame before = document.frames()[0];
    ASSERT_TRUE(
        runFrameCommand(document, indexedColorCommand(IndexedOptions(PaletteKind::Adaptive, 16, DitherKind::Diffusion)))
            .changed);
    const Frame& f = document.frames()[0];
    ASSERT_TRUE(f.image && f.floating);
    // An adaptive palette of 16 colours fits into 4 bits per pixel.
    EXPECT_EQ(f.image->bitsPerPixel(), 4);
    EXPECT_EQ(testing::paletteOf(*f.image), testing::paletteOf(*f.floating));
    // The selection stuck out one pixel left of the image: the merged picture
    // starts there, and what stays of the image is cropped back to its own
    // opaque part, so the frame and the selection land where they were.
    EXPECT_EQ(f.left, before.left);
    EXPECT_EQ(f.top, before.top);
    EXPECT_EQ(f.floatRect, before.floatRect);
    // The merged picture spans x = -1 to 8, ten columns wide; once cropped back, the image is
    // again 9 wide.
    EXPECT_EQ(f.image->width(), 9);
    EXPECT_EQ(f.floating->width(), 4);
    EXPECT_EQ(document.undoName(), "Convert To Indexed Color");
}

TEST(Paste, CentresOnTheScreenTheImageOrTheSelection)
{
    AnimatedDocument empty;
    testing::loadDocument(empty, 300, 200, FrameList(1));
    ASSERT_TRUE(runFrameCommand(empty, pasteCommand(makePatternImage(40, 20, 24))).changed);
    // The screen centre is (150, 100), so a 40 x 20 paste spans 150 - 20 = 130 to 170 horizontally
    // and 100 - 10 = 90 to 110 vertically.
    EXPECT_EQ(empty.frames()[0].floatRect, (Rect{130, 90, 170, 110}));
    EXPECT_EQ(empty.undoName(), "Paste");

    // On an image at (10, 10): its centre, relative to the frame.
    AnimatedDocument onImage;
    testing::loadStill(onImage, makePatternImage(30, 10, 24), 10, 10, 100, 100);
    ASSERT_TRUE(runFrameCommand(onImage, pasteCommand(makePatternImage(4, 4, 24))).changed);
    // The 30 x 10 image's centre relative to the frame is (15, 5), so a 4 x 4 paste spans 13 to 17
    // horizontally and 3 to 7 vertically.
    EXPECT_EQ(onImage.frames()[0].floatRect, (Rect{13, 3, 17, 7}));

    // A centre outside the screen is pulled in.
    AnimatedDocument outside;
    // The image's centre on the screen would be (100, 100), outside the 100 x 100 screen, whose
    // last column is 99.
    testing::loadStill(outside, makePatternImage(10, 10, 24), 95, 95, 100, 100);
    ASSERT_TRUE(runFrameCommand(outside, pasteCommand(makePatternImage(4, 4, 24))).changed);
    const Rect r = outside.frames()[0].floatRect;
    // The pasted selection's centre column is 95 + left + 2, which must come to 99, the screen's
    // last column; that makes left 2.
    EXPECT_EQ(95 + r.left + 2, 99);

    // With a selection: merged into the image first, the new one centred there.
    AnimatedDocument withSelection;
    loadFixture(withSelection, 24, false, Selection::Part);
    ASSERT_TRUE(runFrameCommand(withSelection, pasteCommand(makePatternImage(2, 2, 24))).changed);
    const Frame& f = withSelection.frames()[0];
    // The selection at frame x = -1 widens the merged image to ten columns and moves the frame
    // from 3 to 2.
    EXPECT_EQ(f.image->width(), 10) << "the selection stuck out one pixel to the left";
    EXPECT_EQ(f.left, 2);
    // The old selection's centre x is 3 - 1 + 4 / 2 = 4: the pasted two pixels start at 3.
    EXPECT_EQ(int(f.left) + f.floatRect.left, 3);
}

TEST(Paste, MatchesTheImagesMode)
{
    AnimatedDocument indexed;
    // An 8-bit image, so the paste has to be converted into the image's indexed mode.
    testing::loadStill(indexed, makePatternImage(8, 8, 8, 5));
    ASSERT_TRUE(runFrameCommand(indexed, pasteCommand(makePatternImage(3, 3, 24))).changed);
    const Frame& f = indexed.frames()[0];
    EXPECT_EQ(f.floating->bitsPerPixel(), 8);
    EXPECT_EQ(testing::paletteOf(*f.floating), testing::paletteOf(*f.image)) << "the image's 256 entries";

    AnimatedDocument full;
    testing::loadStill(full, makePatternImage(8, 8, 24, 5));
    // A 1-bit paste into a 24-bit image goes the other way and comes out at 24 bits.
    ASSERT_TRUE(runFrameCommand(full, pasteCommand(makePatternImage(3, 3, 1))).changed);
    EXPECT_EQ(full.frames()[0].floating->bitsPerPixel(), 24);
}

TEST(CutAndDelete, RemoveTheSelection)
{
    AnimatedDocument document;
    loadFixture(document, 8, false, Selection::Part);
    // Taken before the cut, so the undo further down can be compared against it.
    const DocumentState before = document.state();
    EXPECT_TRUE(isEnabled(document, Command::Cut));
    ImageRef taken;
    ASSERT_TRUE(cutSelection(document, &taken).changed);
    // cutSelection hands back the floating image through the out pointer; it must equal the
    // ImageRef that was floating before.
    EXPECT_EQ(taken, before.frames[0].floating);
    EXPECT_FALSE(document.frames()[0].floating);
    EXPECT_EQ(document.frames()[0].floatRect, Rect{});
    EXPECT_EQ(document.undoName(), "Cut");
    // False here means the call failed, not merely that it changed nothing.
    EXPECT_FALSE(deleteSelection(document)) << "nothing left to delete";
    // Undoing the cut brings the selection back, so the delete below has something to remove.
    document.undoOrRedo();
    EXPECT_TRUE(sameState(document.state(), before));
    ASSERT_TRUE(deleteSelection(document).changed);
    EXPECT_EQ(document.undoName(), "Delete");
    // Once the selection is deleted, nothing is left to copy.
    EXPECT_FALSE(copySelection(document));
}

TEST(Palettes, EditReplacesBothPalettesAndSaveWritesAFile)
{
    AnimatedDocument document;
    loadFixture(document, 8, false, Selection::Part);
    // The current palette of an 8-bit frame has all 256 entries.
    const std::vector<PaletteEntry> palette = currentPalette(document);
    ASSERT_EQ(palette.size(), 256u);
    std::vector<PaletteEntry> edited = palette;
    edited[3] = testing::rgb(9, 8, 7);
    // The reference to the old image is kept so its pixel indices can be compared after the edit.
    const ImageRef image = document.frames()[0].image;
    ASSERT_TRUE(runFrameCommand(document, editPaletteCommand(edited)).changed);
    EXPECT_EQ(currentPalette(document), edited);
    // The floating selection's palette is replaced as well as the image's.
    EXPECT_EQ(testing::paletteOf(*document.frames()[0].floating)[3], testing::rgb(9, 8, 7));
    EXPECT_EQ(testing::indicesOf(*document.frames()[0].image), testing::indicesOf(*image)) << "pixels unchanged";
    EXPECT_EQ(document.undoName(), "Edit Color Palette");

    testing::TempDir dir;
    // savePalette is given "sky", and the file is read back as "sky.pal".
    ASSERT_TRUE(savePalette(document, dir / "sky"));
    PaletteTable read;
    ASSERT_TRUE(readPaletteFile(dir / "sky.pal", read));
    EXPECT_EQ(read.count, 256);
    EXPECT_EQ(read.entries[3], testing::rgb(9, 8, 7));
    EXPECT_EQ(document.undoName(), "Edit Color Palette") << "saving records nothing";

    AnimatedDocument full;
    loadFixture(full, 24, false, Selection::None);
    // A full-colour frame has no palette, so saving fails and the menu entry is off.
    EXPECT_TRUE(currentPalette(full).empty());
    EXPECT_FALSE(savePalette(full, dir / "none.pal"));
    EXPECT_FALSE(isEnabled(full, Command::SaveColorPalette));
}

TEST(AnimationCommands, PropertiesLoopDelayAndTheFrameList)
{
    AnimatedDocument document;
    FrameList frames(3);
    for (Frame& f : frames) {
        f.image = makePatternImage(4, 4, 8);
        // Every frame starts with only kTransparent set, so any change to the control byte shows.
        f.controlByte = control::kTransparent;
    }
    frames[0].selected = true;
    testing::loadDocument(document, 4, 4, std::move(frames));

    // Properties with no field set change nothing and return changed false.
    EXPECT_FALSE(setAnimationProperties(document, {}).changed) << "nothing given";
    // Without a scope, only frames marked selected are changed, here frame 0 alone.
    ASSERT_TRUE(setAnimationProperties(document, {std::nullopt, 250, 2}).changed);
    EXPECT_EQ(document.frames()[0].controlByte, 0x08) << "disposal set, transparency bit cleared";
    EXPECT_EQ(document.frames()[0].delay, 250);
    EXPECT_EQ(document.frames()[1].controlByte, control::kTransparent) << "not selected: unchanged";
    EXPECT_EQ(document.undoName(), "Change Animation Properties");
    // The chosen scope covers frames 1 and 2, so frame 0 keeps its delay of 250.
    ASSERT_TRUE(setAnimationProperties(document, {kLoopForever, 7, std::nullopt}, FrameScope::chosen({1, 2})).changed);
    EXPECT_EQ(document.loopCount(), kLoopForever);
    EXPECT_EQ(document.frames()[2].delay, 7);
    EXPECT_EQ(document.frames()[0].delay, 250);

    // Setting the loop count it already has records nothing.
    EXPECT_FALSE(changeLoopCount(document, kLoopForever).changed) << "the same value";
    ASSERT_TRUE(changeLoopCount(document, 3).changed);
    EXPECT_EQ(document.undoName(), "Loop Count Change");

    // Duplicating adds two frames to the three, making five; a count of 0 changes nothing.
    ASSERT_TRUE(createDuplicates(document, 2).changed);
    EXPECT_EQ(document.frameCount(), 5);
    EXPECT_FALSE(createDuplicates(document, 0).changed);
    ASSERT_TRUE(expandFrames(document).changed);
    EXPECT_EQ(document.undoName(), "Expand Frames");
    document.setBusy({0}, true);
    // A busy frame makes inserting fail with ResultCode::Internal; the flag is cleared before the
    // insert that must succeed.
    EXPECT_EQ(insertNewFrame(document).code, ResultCode::Internal);
    document.setBusy({0}, false);
    ASSERT_TRUE(insertNewFrame(document).changed);
    // After the insert the current frame may be the last one, so either stepping forward works or
    // there is nowhere to step.
    EXPECT_TRUE(stepForward(document) || document.currentFrame() == document.frameCount() - 1);
}

} // namespace
} // namespace quill::edit
