/*
 * Tests AnimatedDocument: undo and redo of recorded commands, the modified flag, inserting,
 * removing and duplicating frames, playback's busy count, listener notifications, fitting the
 * screen and delay text. Each test builds a DocumentOf with a given number of 4 x 3 pattern frames
 * on a 10 x 10 screen. It then drives that document through the public calls a command makes:
 * recordUndo before changing a frame record, then setModified. undoOrRedo toggles between the
 * recorded and current states, and undoText renders the Edit menu entry from undoAction.
 */
#include "core/animated_document.h"

#include <gtest/gtest.h>

#include "core/delay_text.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

ImageRef image(int w = 4, int h = 3) { return testing::makePatternImage(w, h, 8); }

// A document of `count` frames, each with an image, on a 10 x 10 screen.
struct DocumentOf : AnimatedDocument {
    explicit DocumentOf(int count)
    {
        DocumentState state;
        state.screenWidth = 10;
        state.screenHeight = 10;
        for (int i = 0; i < count; ++i) {
            Frame f;
            f.image = image();
            state.frames.push_back(f);
        }
        // The frames come in through load, so building the document records no undo step; that is
        // why the first Undo test sees "(nothing)".
        load(std::move(state));
    }
};

// The Edit menu's words for the undo entry, as the desktop will make them.
std::string undoText(const AnimatedDocument& doc)
{
    const UndoAction undo = doc.undoAction();
    if (undo.name.empty())
        return "(nothing)";
    // Undo and redo share one entry whose redo flag picks the verb, so after undoing Crop the same
    // name reads "Redo Crop".
    return (undo.redo ? "Redo " : "Undo ") + undo.name;
}

// The Crop command's effect: the image is dropped, the selection stays where it was.
void crop(AnimatedDocument& doc)
{
    doc.recordUndo("Crop");
    Frame& f = *doc.currentFrameRecord();
    // The image and its offset are dropped, so the floating rect is moved from frame coordinates
    // to screen coordinates by adding the offset. For example, {1,1,3,3} with left 5 becomes
    // {6,1,8,3}.
    f.floatRect = {f.floatRect.left + f.left, f.floatRect.top + f.top, f.floatRect.right + f.left,
                   f.floatRect.bottom + f.top};
    f.image.reset();
    f.left = f.top = 0;
    doc.setModified();
}

TEST(Undo, CropUndoneAndRedone)
{
    DocumentOf doc(1);
    Frame& f = doc.frames()[0];
    const ImageRef original = f.image;
    f.floating = image(2, 2);
    f.floatRect = {1, 1, 3, 3};
    f.left = 5;
    EXPECT_EQ(undoText(doc), "(nothing)");
    EXPECT_FALSE(doc.undoAction().enabled);

    crop(doc);
    EXPECT_EQ(undoText(doc), "Undo Crop");
    EXPECT_TRUE(doc.undoAction().enabled);
    ASSERT_TRUE(doc.undoOrRedo());
    // Undo hands back the same shared image pointer, so undo states hold references to images
    // rather than pixel copies.
    EXPECT_EQ(doc.frames()[0].image, original) << "the very image, not a copy";
    EXPECT_EQ(doc.frames()[0].left, 5);
    EXPECT_EQ(undoText(doc), "Redo Crop");
    ASSERT_TRUE(doc.undoOrRedo());
    EXPECT_FALSE(doc.frames()[0].image);
    // Redo reapplies the crop, giving the shifted rect from the example in crop().
    EXPECT_EQ(doc.frames()[0].floatRect, (Rect{6, 1, 8, 3}));
    EXPECT_EQ(undoText(doc), "Undo Crop");
}

TEST(Undo, ModifiedFlagRoundTrip)
{
    DocumentOf doc(1);
    crop(doc);
    EXPECT_TRUE(doc.isModified());
    doc.markSaved(); // the cropped state is now the file
    EXPECT_FALSE(doc.isModified());
    // Undo moves away from the saved state, and redo returns to it. isModified therefore compares
    // against the saved state rather than acting as a one-way dirty bit.
    doc.undoOrRedo();
    EXPECT_TRUE(doc.isModified()) << "the document differs from the file again";
    doc.undoOrRedo();
    EXPECT_FALSE(doc.isModified()) << "back to what was saved";
}

TEST(Undo, ANewCommandDropsTheRedoStateAndOnlyItsImages)
{
    DocumentOf doc(2);
    // weak_ptrs watch the images without keeping them alive, so expired() shows whether any
    // document state still holds each one.
    const std::weak_ptr<const RasterImage> original = doc.frames()[0].image;
    const std::weak_ptr<const RasterImage> kept = doc.frames()[1].image;
    std::weak_ptr<const RasterImage> inverted;
    doc.recordUndo("Invert Colors");
    {
        ImageRef result = image(); // the command stores a new image
        inverted = result;
        doc.frames()[0].image = std::move(result);
    }
    doc.undoOrRedo();
    EXPECT_EQ(undoText(doc), "Redo Invert Colors");
    EXPECT_FALSE(inverted.expired()) << "held by the redo state";
    // A new command drops the redo state. That releases the inverted image, while frame 0's
    // original, current again after undo, and frame 1's image survive.
    doc.insertNewFrame(); // a new command
    EXPECT_TRUE(inverted.expired()) << "only the redo state held it";
    EXPECT_FALSE(original.expired());
    EXPECT_FALSE(kept.expired());
}

TEST(Undo, RefusedWhileBusyAndRestoresCountAndScreenInOneStep)
{
    DocumentOf doc(2);
    // Three inserted frames, the last one 20 wide at left 2, so fitting widens the screen to 2 +
    // 20 = 22.
    FrameList added(3);
    added[2].image = image(20, 30);
    added[2].left = 2;
    ASSERT_TRUE(doc.insertFrames(std::move(added)));
    EXPECT_TRUE(doc.fitScreenToFrames());
    EXPECT_EQ(doc.frameCount(), 5);
    EXPECT_EQ(doc.screenWidth(), 22);
    EXPECT_EQ(doc.currentFrame(), 1);

    // A busy frame disables undo: the entry reports disabled and undoOrRedo refuses.
    doc.frames()[0].busy = true;
    EXPECT_FALSE(doc.undoAction().enabled);
    EXPECT_FALSE(doc.undoOrRedo());
    doc.frames()[0].busy = false;
    // One undo reverts both insertFrames and fitScreenToFrames, giving back 2 frames on a 10 x 10
    // screen.
    ASSERT_TRUE(doc.undoOrRedo());
    EXPECT_EQ(doc.frameCount(), 2);
    EXPECT_EQ(doc.screenWidth(), 10);
    EXPECT_EQ(doc.screenHeight(), 10);
    EXPECT_EQ(doc.currentFrame(), 1);
}

TEST(AnimatedDocument, FrameListOperations)
{
    // Insert a new frame after the last one: appended, current, the only one selected.
    DocumentOf doc(2);
    doc.frames()[0].selected = true;
    doc.setCurrentFrame(1);
    ASSERT_TRUE(doc.insertNewFrame());
    EXPECT_EQ(doc.frameCount(), 3);
    EXPECT_EQ(doc.currentFrame(), 2);
    EXPECT_FALSE(doc.frames()[2].image);
    EXPECT_EQ(doc.countSelected(), 1);
    EXPECT_TRUE(doc.frames()[2].selected);
    EXPECT_TRUE(doc.isModified());

    // Remove the selected ones; current frame clamped.
    ASSERT_TRUE(doc.removeFrames());
    EXPECT_EQ(doc.frameCount(), 2);
    EXPECT_EQ(doc.currentFrame(), 1);

    // Removing every frame leaves one empty frame, current 0.
    for (Frame& f : doc.frames())
        f.selected = true;
    ASSERT_TRUE(doc.removeFrames());
    EXPECT_EQ(doc.frameCount(), 1);
    EXPECT_EQ(doc.currentFrame(), 0);
    EXPECT_FALSE(doc.frames()[0].image);
    EXPECT_TRUE(doc.allFramesEmpty());
    EXPECT_FALSE(doc.removeFrames()) << "nothing selected any more";
}

TEST(AnimatedDocument, DuplicatesAreDeepCopies)
{
    DocumentOf doc(2);
    doc.frames()[0].floating = image(2, 2);
    doc.frames()[0].delay = 7;
    // Asking for zero duplicates succeeds and adds nothing.
    EXPECT_EQ(doc.createDuplicates(0), ResultCode::Ok);
    EXPECT_EQ(doc.frameCount(), 2);
    // Two copies of the current frame 0 go in at indices 1 and 2. The copies are selected and the
    // original is deselected, while current stays 0.
    ASSERT_EQ(doc.createDuplicates(2), ResultCode::Ok);
    ASSERT_EQ(doc.frameCount(), 4);
    EXPECT_EQ(doc.currentFrame(), 0);
    for (int i : {1, 2}) {
        const Frame& copy = doc.frames()[size_t(i)];
        EXPECT_NE(copy.image, doc.frames()[0].image);
        EXPECT_TRUE(testing::sameImage(*copy.image, *doc.frames()[0].image));
        EXPECT_NE(copy.floating, doc.frames()[0].floating);
        EXPECT_EQ(copy.delay, 7);
        EXPECT_TRUE(copy.selected);
    }
    EXPECT_FALSE(doc.frames()[0].selected);
    EXPECT_EQ(doc.undoName(), "Create Duplicates");
}

TEST(AnimatedDocument, LoopCountChange)
{
    DocumentOf doc(2);
    // The loop count starts at 0, so asking for 0 returns false and records no undo step.
    EXPECT_FALSE(doc.changeLoopCount(0)) << "the same value changes nothing";
    ASSERT_TRUE(doc.changeLoopCount(-1));
    EXPECT_EQ(doc.undoName(), "Loop Count Change");
    doc.undoOrRedo();
    EXPECT_EQ(doc.loopCount(), 0);
}

TEST(AnimatedDocument, SelectionFramesAndPlayback)
{
    DocumentOf doc(3);
    // moveSelection needs a floating image, and a zero offset also returns false.
    EXPECT_FALSE(doc.moveSelection(1, 1)) << "no floating selection";
    doc.frames()[0].floating = image(2, 2);
    doc.frames()[0].floatRect = {0, 0, 2, 2};
    EXPECT_FALSE(doc.moveSelection(0, 0));
    ASSERT_TRUE(doc.moveSelection(3, -1));
    // The rect {0,0,2,2} moved by (3, -1).
    EXPECT_EQ(doc.frames()[0].floatRect, (Rect{3, -1, 5, 1}));
    EXPECT_EQ(doc.undoName(), "Move Selection");

    EXPECT_FALSE(doc.canStepBackward());
    EXPECT_TRUE(doc.nextFrame());
    EXPECT_TRUE(doc.nextFrame());
    // At the last frame, nextFrame returns false and stays put. setCurrentFrame likewise refuses
    // an index past the end.
    EXPECT_FALSE(doc.nextFrame());
    EXPECT_EQ(doc.currentFrame(), 2);
    EXPECT_TRUE(doc.previousFrame());
    EXPECT_FALSE(doc.setCurrentFrame(3));

    // Playback is counted per view: two begins need two ends before the frames stop being busy.
    doc.beginPlayback();
    doc.beginPlayback();
    EXPECT_TRUE(doc.anyFrameBusy());
    EXPECT_FALSE(doc.insertNewFrame()) << "refused while busy";
    doc.endPlayback();
    EXPECT_TRUE(doc.anyFrameBusy()) << "a view still plays";
    doc.endPlayback();
    EXPECT_FALSE(doc.anyFrameBusy());
}

TEST(AnimatedDocument, ExpandFramesIsOneUndoStep)
{
    DocumentOf doc(2);
    doc.frames()[1].left = 3;
    const ImageRef before = doc.frames()[1].image;
    // Frame 1 is 4 wide at left 3, so after expanding it spans 0 to 3 + 4 = 7, covering frame 0's
    // area. The result is 24-bit.
    ASSERT_EQ(doc.expandFrames({}), ResultCode::Ok);
    EXPECT_FALSE(doc.anyFrameBusy());
    EXPECT_EQ(doc.frames()[1].image->width(), 7) << "frame 1 now shows frame 0 too";
    EXPECT_EQ(doc.frames()[1].image->bitsPerPixel(), 24);
    doc.undoOrRedo();
    EXPECT_EQ(doc.frames()[1].image, before);

    Callbacks stop;
    stop.abort = [] { return true; };
    // The abort callback answers true at its first check, giving Aborted with no frame changed and
    // the busy flags cleared.
    EXPECT_EQ(doc.expandFrames(stop), ResultCode::Aborted);
    EXPECT_EQ(doc.frames()[1].image, before) << "an abort leaves the document as it was";
    EXPECT_FALSE(doc.anyFrameBusy());
}

// Everything a listener heard, one entry per notification.
struct Heard {
    std::vector<DocumentChange> changes;
    void listen(AnimatedDocument& doc)
    {
        doc.addListener([this](const AnimatedDocument&, const DocumentChange& c) { changes.push_back(c); });
    }
    // The notifications that were about more than busy flags.
    std::vector<DocumentChange> edits() const
    {
        std::vector<DocumentChange> out;
        for (const DocumentChange& c : changes)
            if (c.parts & ~unsigned(DocumentChange::Busy))
                out.push_back(c);
        return out;
    }
};

TEST(DocumentChanges, EveryListenerHearsEachChangeOnceWithWhatChanged)
{
    DocumentOf doc(3);
    Heard first, second;
    first.listen(doc);
    second.listen(doc);

    ASSERT_TRUE(doc.insertNewFrame());
    // Inserting sends a single edit that carries FrameList, CurrentFrame and Undo together.
    ASSERT_EQ(first.edits().size(), 1u) << "inserting tells once";
    EXPECT_TRUE(first.edits()[0].has(DocumentChange::FrameList));
    EXPECT_TRUE(first.edits()[0].has(DocumentChange::CurrentFrame));
    EXPECT_TRUE(first.edits()[0].has(DocumentChange::Undo));
    EXPECT_EQ(second.changes.size(), first.changes.size());

    first.changes.clear();
    ASSERT_TRUE(doc.changeLoopCount(5));
    ASSERT_EQ(first.edits().size(), 1u) << "the loop count is heard too";
    EXPECT_TRUE(first.edits()[0].has(DocumentChange::LoopCount));
    EXPECT_FALSE(first.edits()[0].has(DocumentChange::Pixels));

    first.changes.clear();
    doc.frames()[2].floating = image(2, 2);
    // setCurrentFrame sends its own notification with only CurrentFrame, so moving the selection
    // afterwards makes two edits in all.
    doc.setCurrentFrame(2);
    ASSERT_TRUE(doc.moveSelection(1, 0));
    ASSERT_EQ(first.edits().size(), 2u);
    EXPECT_EQ(first.edits()[0].parts, unsigned(DocumentChange::CurrentFrame));
    EXPECT_TRUE(first.edits()[1].has(DocumentChange::Selection));
    EXPECT_TRUE(first.edits()[1].touches(2));
    EXPECT_FALSE(first.edits()[1].touches(1));

    // Undo names exactly the frames whose records differ.
    first.changes.clear();
    // Undoing the move lists only frame 2 and leaves allFrames false, because only that record
    // differs.
    ASSERT_TRUE(doc.undoOrRedo());
    ASSERT_EQ(first.edits().size(), 1u);
    EXPECT_EQ(first.edits()[0].frames, std::vector<int>{2});
    EXPECT_FALSE(first.edits()[0].allFrames);
    EXPECT_FALSE(first.edits()[0].has(DocumentChange::ScreenSize));
}

TEST(DocumentChanges, ListenersMayLeaveWhileBeingTold)
{
    DocumentOf doc(1);
    int calls = 0;
    AnimatedDocument::ListenerId self = 0;
    // self is assigned when addListener returns, before any notification, so the lambda removes
    // its own id on its first call.
    self = doc.addListener([&](const AnimatedDocument&, const DocumentChange&) {
        ++calls;
        doc.removeListener(self);
    });
    Heard after;
    after.listen(doc);
    // The first listener leaves during the first notification, yet the listener added after it
    // still hears both.
    doc.setModified();
    doc.setModified(false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(after.changes.size(), 2u);
    doc.removeListener(12345); // unknown ids are ignored
}

TEST(AnimatedDocument, FitScreenAndDelayText)
{
    DocumentOf doc(2);
    doc.frames()[1].left = 30;
    doc.frames()[1].top = -5;
    EXPECT_TRUE(doc.fitScreenToFrames());
    // Frame 1's right edge is 30 + 4 = 34. A second fit changes nothing and returns false.
    EXPECT_EQ(doc.screenWidth(), 34);
    EXPECT_EQ(doc.screenHeight(), 3);
    EXPECT_FALSE(doc.fitScreenToFrames());

    const struct {
        uint16_t delay;
        const char* text;
    } delays[] = {{250, "2.50s"}, {5, "0.05s"}, {0, "0.00s"}, {100, "1.00s"}, {65535, "655.35s"}};
    for (const auto& d : delays)
        EXPECT_EQ(delayText(d.delay), d.text);
}

} // namespace
} // namespace quill
