/*
 * Implements the helpers the command tests use to build animated documents, compare their states
 * and record their notifications. loadStill and loadFixture each build a FrameList and pass it to
 * loadDocument, which hands screen size and frames to the document's load call.
 * expectUndoesExactly takes a snapshot of state() and undoName(), runs the command, then uses
 * sameState to check the states after undo and after redo. ChangeLog registers a listener when it
 * is constructed and removes it when destroyed, so it must be destroyed before the document it
 * watches.
 */
#include "tests/edit/document_fixtures.h"

#include <string>

#include "processing/color_convert.h"
#include "tests/support/image_helpers.h"

namespace quill::testing {

void loadDocument(AnimatedDocument& document, int screenWidth, int screenHeight, FrameList frames)
{
    // Screen sizes are narrowed to int16_t, so callers keep them within 0 to 32767.
    document.load({int16_t(screenWidth), int16_t(screenHeight), std::move(frames), 0});
}

void loadStill(AnimatedDocument& document, ImageRef image, int left, int top, int screenWidth, int screenHeight)
{
    FrameList frames(1);
    frames[0].left = int16_t(left);
    frames[0].top = int16_t(top);
    // A zero screen size falls back to the image's own size; for example, a 100 x 50 image with no
    // sizes given yields a 100 x 50 screen.
    const int w = screenWidth ? screenWidth : image->width();
    const int h = screenHeight ? screenHeight : image->height();
    // The image is moved only after its width and height have been read, because the ImageRef is
    // empty once moved from.
    frames[0].image = std::move(image);
    loadDocument(document, w, h, std::move(frames));
}

ImageRef imageOfKind(int kind, int width, int height, uint32_t seed, bool mask)
{
    // Any kind other than 80 is passed straight to makePatternImage as the bit depth.
    if (kind != 80)
        return makePatternImage(width, height, kind, seed, mask);
    // Gray is made by converting a 24-bit pattern with the same seed and mask, so the gray image
    // follows the same pattern as the full-colour one.
    return ConvertToGrayscale(*makePatternImage(width, height, 24, seed, mask)).take();
}

void loadFixture(AnimatedDocument& document, int kind, bool mask, Selected selected, const Rect& selection)
{
    FrameList frames(1);
    Frame& f = frames[0];
    f.left = 3;
    f.top = 2;
    // Selected::All leaves the frame's image null, so the frame holds only the floating selection.
    if (selected != Selected::All)
        f.image = imageOfKind(kind, 9, 6, 1, mask);
    if (selected != Selected::None) {
        // Seed 2 differs from the image's seed 1, so the selection's pixels differ from the
        // image's pixels.
        f.floating = imageOfKind(kind, 4, 3, 2, mask);
        f.floatRect = selection;
    }
    loadDocument(document, 20, 12, std::move(frames));
}

void expectUndoesExactly(AnimatedDocument& document, bool enabled, const std::function<edit::CommandResult()>& run)
{
    // The snapshot is taken before run, because the command may change both the state and the undo
    // name.
    const DocumentState before = document.state();
    const std::string undoBefore = document.undoName();
    const edit::CommandResult result = run();
    // Changed or not, a command must not leave any frame marked busy.
    EXPECT_FALSE(document.anyFrameBusy());
    // An unchanged result returns early, because there would be nothing to undo and undoOrRedo
    // would act on an older entry.
    if (!result.changed) {
        EXPECT_TRUE(sameState(document.state(), before));
        EXPECT_EQ(document.undoName(), undoBefore) << "nothing changed, so nothing is recorded";
        return;
    }
    // enabled is checked only on this path, so a disabled command may still run as long as it
    // reports no change.
    EXPECT_TRUE(enabled) << "a disabled command changed the document";
    EXPECT_TRUE(document.isModified());
    const DocumentState after = document.state();
    // undoOrRedo toggles: the first call undoes and the second redoes. ASSERT stops the test if a
    // call fails, since the comparisons after it would be meaningless.
    ASSERT_TRUE(document.undoOrRedo());
    EXPECT_TRUE(sameState(document.state(), before));
    ASSERT_TRUE(document.undoOrRedo());
    EXPECT_TRUE(sameState(document.state(), after));
}

namespace {

::testing::AssertionResult sameRef(const ImageRef& have, const ImageRef& want)
{
    // Two null references count as equal; when only one is null, the message says which side has
    // the image.
    if (!have || !want) {
        if (bool(have) == bool(want))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << (have ? "have an image, want none" : "have none, want an image");
    }
    // Identical references pass without a pixel comparison; otherwise sameImage compares pixels,
    // masks and palettes.
    return have == want ? ::testing::AssertionSuccess() : sameImage(*have, *want);
}

} // namespace

::testing::AssertionResult sameState(const DocumentState& have, const DocumentState& want)
{
    // The first mismatch returns immediately, and the frame index in the message points to where
    // the two states first differ.
    if (have.screenWidth != want.screenWidth || have.screenHeight != want.screenHeight)
        return ::testing::AssertionFailure() << "have screen " << have.screenWidth << "x" << have.screenHeight
                                             << ", want " << want.screenWidth << "x" << want.screenHeight;
    if (have.loopCount != want.loopCount)
        return ::testing::AssertionFailure() << "have loop " << have.loopCount << ", want " << want.loopCount;
    if (have.frames.size() != want.frames.size())
        return ::testing::AssertionFailure() << "have " << have.frames.size() << " frames, want " << want.frames.size();
    for (size_t i = 0; i < have.frames.size(); ++i) {
        const Frame& h = have.frames[i];
        const Frame& w = want.frames[i];
        const std::string at = "frame " + std::to_string(i) + ": ";
        if (h.left != w.left || h.top != w.top)
            return ::testing::AssertionFailure()
                   << at << "have position " << h.left << "," << h.top << ", want " << w.left << "," << w.top;
        if (h.floatRect != w.floatRect)
            return ::testing::AssertionFailure()
                   << at << "have selection rectangle " << h.floatRect.left << "," << h.floatRect.top << ","
                   << h.floatRect.right << "," << h.floatRect.bottom << ", want " << w.floatRect.left << ","
                   << w.floatRect.top << "," << w.floatRect.right << "," << w.floatRect.bottom;
        // Busy and selected flags are part of the comparison, so a state with a busy frame never
        // matches one without.
        if (h.delay != w.delay || h.controlByte != w.controlByte || h.selected != w.selected || h.busy != w.busy)
            return ::testing::AssertionFailure() << at << "delay, control byte or flags differ";
        if (auto r = sameRef(h.image, w.image); !r)
            return ::testing::AssertionFailure() << at << "image: " << r.message();
        if (auto r = sameRef(h.floating, w.floating); !r)
            return ::testing::AssertionFailure() << at << "selection: " << r.message();
    }
    return ::testing::AssertionSuccess();
}

ChangeLog::ChangeLog(AnimatedDocument& document) : document_(document)
{
    // The listener captures this, which is why copying is deleted in the header: a copy would
    // share the id and remove the listener a second time.
    id_ = document_.addListener(
        [this](const AnimatedDocument&, const DocumentChange& change) { changes_.push_back(change); });
}

ChangeLog::~ChangeLog() { document_.removeListener(id_); }

std::vector<DocumentChange> ChangeLog::edits() const
{
    std::vector<DocumentChange> out;
    // parts is a bit mask; a change whose only bit is Busy, such as one from setBusy, is dropped,
    // while a change that has any other bit is kept.
    for (const DocumentChange& c : changes_)
        if (c.parts & ~unsigned(DocumentChange::Busy))
            out.push_back(c);
    return out;
}

} // namespace quill::testing
