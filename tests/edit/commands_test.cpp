/*
 * Checks that the isEnabled answers for menu commands follow the document's current frame. It
 * compares a 1-bit frame with no selection against a full-colour frame with a floating selection,
 * then shows how busy frames, one undoable edit and playback change those answers. The document is
 * built with the shared fixture helpers. Each block depends on the state the previous block leaves
 * behind (current frame, busy flags, undo history), so the blocks must stay in this order.
 */
#include "edit/commands.h"

#include <gtest/gtest.h>

#include "tests/edit/document_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill::edit {
namespace {

using testing::makePatternImage;

TEST(MenuState, FollowsTheCurrentFrame)
{
    AnimatedDocument document;
    FrameList frames(2);
    frames[0].image = makePatternImage(6, 4, 1);
    frames[1].image = makePatternImage(6, 4, 24);
    // A 2 x 2 selection whose rectangle {1, 1, 3, 3} spans exactly two columns and two rows, so
    // right and bottom lie one past the last pixel.
    frames[1].floating = makePatternImage(2, 2, 24, 3);
    frames[1].floatRect = {1, 1, 3, 3};
    // loadDocument leaves frame 0 current, so the first block of checks is about the 1-bit frame.
    testing::loadDocument(document, 6, 4, std::move(frames));

    // Frame 0: a bitmap, no selection.
    EXPECT_FALSE(isEnabled(document, Command::Bitmap)) << "already a bitmap";
    // Crop needs a floating selection, and frame 0 has none.
    EXPECT_FALSE(isEnabled(document, Command::Crop));
    EXPECT_FALSE(isEnabled(document, Command::SelectNone));
    EXPECT_TRUE(isEnabled(document, Command::SelectAll));
    EXPECT_FALSE(isEnabled(document, Command::Blur));
    EXPECT_FALSE(isEnabled(document, Command::BrightnessContrast));
    EXPECT_FALSE(isEnabled(document, Command::EditColorPalette)) << "two entries are not an indexed palette";
    EXPECT_TRUE(isEnabled(document, Command::FullColor));
    // With two frames and the first one current, there is a next frame to step to but no previous
    // one.
    EXPECT_TRUE(isEnabled(document, Command::StepForward));
    EXPECT_FALSE(isEnabled(document, Command::StepBackward));
    // Loading a document records nothing, so there is nothing to undo yet.
    EXPECT_FALSE(isEnabled(document, Command::Undo));
    EXPECT_FALSE(isEnabled(document, Command::RemoveFrames)) << "no frame selected in the strip";

    // Frame 1: full colour with a selection.
    document.setCurrentFrame(1);
    EXPECT_TRUE(isEnabled(document, Command::Crop));
    EXPECT_TRUE(isEnabled(document, Command::Blur));
    EXPECT_FALSE(isEnabled(document, Command::BrightnessContrast)) << "not while a selection floats";
    EXPECT_FALSE(isEnabled(document, Command::FullColor));
    EXPECT_TRUE(isEnabled(document, Command::Cut));

    // Busy frames disable what works on them; undo waits for them too.
    document.setBusy({1}, true);
    EXPECT_FALSE(isEnabled(document, Command::Cut));
    EXPECT_TRUE(isEnabled(document, Command::Copy)) << "copying only reads";
    EXPECT_FALSE(isEnabled(document, Command::NewFrame));
    EXPECT_FALSE(isEnabled(document, Command::Save));
    document.setBusy({1}, false);
    // The busy flag is cleared first so that inserting a frame can succeed and leave an undo
    // entry.
    ASSERT_TRUE(document.insertNewFrame());
    EXPECT_TRUE(isEnabled(document, Command::Undo));
    EXPECT_TRUE(isEnabled(document, Command::RemoveFrames));
    // Playback alone turns Undo off even though there is history; endPlayback puts the document
    // back as later code expects it.
    document.beginPlayback();
    EXPECT_FALSE(isEnabled(document, Command::Undo));
    document.endPlayback();
}

} // namespace
} // namespace quill::edit
