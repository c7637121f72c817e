// The image commands through the runner: every command on every colour
// mode, with and without masks and selections; undo restores the document
// exactly; the Part's examples; refusals, busy frames, aborts, several frames.
#include "edit/image_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "edit/geometry_commands.h"
#include "processing/color_convert.h"
#include "processing/rotate.h"
#include "tests/edit/document_fixtures.h"
#include "tests/support/image_helpers.h"
#include "tests/support/scripted_host.h"

namespace quill::edit {
namespace {

using testing::makePatternImage;
using testing::sameState;

// A trace label paired with a factory, so every iteration of the sweep builds its own ImageCommand
// instead of sharing one instance between documents.
struct Named {
    const char* name;
    std::function<ImageCommand()> make;
};

// Fifteen commands with fixed arguments. Transparency 0 is listed apart because it removes its
// target (see the wholly transparent test), rotate -30 is not a right angle, and resizing is tried
// with both a plain and a filtered method.
const Named kCommands[] = {
    {"full colour", fullColorCommand},
    {"grayscale", grayscaleCommand},
    {"invert", invertCommand},
    {"blur", [] { return filterCommand(KernelFilter::Blur); }},
    {"sharpen more", [] { return filterCommand(KernelFilter::SharpenMore); }},
    {"emboss", [] { return embossCommand(30, 45); }},
    {"brightness", [] { return brightnessContrastCommand(20, -10); }},
    {"transparency", [] { return transparencyCommand(32); }},
    {"transparency 0", [] { return transparencyCommand(0); }},
    {"flip h", [] { return flipCommand(flip::kHorizontal); }},
    {"flip v", [] { return flipCommand(flip::kVertical); }},
    {"rotate 90", [] { return rotateCommand(90); }},
    {"rotate -30", [] { return rotateCommand(-30); }},
    {"resize nearest",
     [] {
         // Resizes to 7 x 5, so the target's size changes whether the image or the selection is
         // being resized.
         return resizeCommand({7, 5, ResampleMethod::Nearest});
     }},
    {"resize bicubic",
     [] {
         // Bicubic is refused on indexed images (the refusal table shows 4-bit), so the sweep
         // covers both the run path and the refusal path.
         return resizeCommand({7, 5, ResampleMethod::Bicubic});
     }},
};

using Selection = testing::Selected;

// Every fixture selection uses the same rectangle, 4 x 3 with its top left at (2, 1), because Rect
// holds left, top, right and bottom: 6 - 2 = 4 and 4 - 1 = 3.
void loadFixture(AnimatedDocument& document, int kind, bool mask, Selection selection)
{
    testing::loadFixture(document, kind, mask, selection, Rect{2, 1, 6, 4});
}

// Kinds 1, 4 and 8 are the 1-bit, 4-bit and 8-bit indexed modes, 80 is 8-bit grayscale and 24 is
// full colour, as the refusal reasons below spell out.
TEST(ImageCommands, EveryModeMaskAndSelectionUndoesExactly)
{
    // 15 commands × 5 kinds × 2 mask states × 3 selection states gives 450 separate documents.
    // Each one starts from a fresh load, so one case cannot leak into another.
    for (const Named& named : kCommands)
        for (int kind : {1, 4, 8, 80, 24})
            for (bool mask : {false, true})
                for (Selection selection : {Selection::None, Selection::Part, Selection::All}) {
                    // Names the failing combination, because all 450 cases run inside one test.
                    SCOPED_TRACE(::testing::Message() << named.name << " on kind " << kind << (mask ? " masked" : "")
                                                      << " selection " << int(selection));
                    AnimatedDocument document;
                    loadFixture(document, kind, mask, selection);
                    const ImageCommand command = named.make();
                    // canRun is evaluated on the untouched document before the lambda is called,
                    // so the helper receives the menu's verdict together with the run it has to
                    // check.
                    testing::expectUndoesExactly(document, canRun(document, command),
                                                 [&] { return runImageCommand(document, command); });
                }
}

TEST(ImageCommands, RefusalsFollowTheModeAndTheSelection)
{
    // One row for each refusal, plus one accepted case that shows where the line falls.
    struct Case {
        const char* what;
        ImageCommand command;
        int kind;
        Selection selection;
        ResultCode want;
        // The exact reason text the user sees. It is empty when the code is Ok.
        const char* reason;
    };
    // Each reason ends with the image's own mode ("not 1-bit", "not 8-bit grayscale"). Brightness
    // with a floating selection is turned down as Internal rather than ColorMode, because the
    // cause is the selection and not the mode.
    const Case cases[] = {
        {"blur on indexed", filterCommand(KernelFilter::Blur), 8, Selection::None, ResultCode::ColorMode,
         "needs a 24-bit or grayscale image, not 8-bit indexed colour"},
        {"blur on a gray selection", filterCommand(KernelFilter::Blur), 80, Selection::Part, ResultCode::Ok, ""},
        {"emboss on 1-bit", embossCommand(0, 45), 1, Selection::None, ResultCode::ColorMode,
         "needs a 24-bit or grayscale image, not 1-bit"},
        {"brightness on 1-bit", brightnessContrastCommand(5, 5), 1, Selection::None, ResultCode::ColorMode,
         "does not apply to 1-bit images, not 1-bit"},
        {"brightness with a selection", brightnessContrastCommand(5, 5), 24, Selection::Part, ResultCode::Internal,
         "works on the whole image: not while a selection floats"},
        {"transparency on gray", transparencyCommand(10), 80, Selection::None, ResultCode::ColorMode,
         "needs a 24-bit image, not 8-bit grayscale"},
        {"bicubic on 4-bit", resizeCommand({3, 3, ResampleMethod::Bicubic}), 4, Selection::All, ResultCode::ColorMode,
         "filtered resizing needs a 24-bit or grayscale image, not 4-bit indexed colour"},
    };
    for (const Case& c : cases) {
        AnimatedDocument document;
        loadFixture(document, c.kind, false, c.selection);
        const CommandResult result = runImageCommand(document, c.command);
        EXPECT_EQ(result.code, c.want) << c.what;
        EXPECT_EQ(result.reason, c.reason) << c.what;
        // canRun must agree with the run: it is true exactly when the run would succeed.
        EXPECT_EQ(canRun(document, c.command), c.want == ResultCode::Ok) << c.what;
    }
}

TEST(ImageCommands, MenuRulesOfTheConversions)
{
    AnimatedDocument full;
    loadFixture(full, 24, false, Selection::None);
    // Converting to full colour is refused on an image that is already 24-bit.
    EXPECT_FALSE(canRun(full, fullColorCommand())) << "already full colour";
    EXPECT_TRUE(canRun(full, grayscaleCommand()));
    AnimatedDocument gray;
    loadFixture(gray, 80, false, Selection::None);
    EXPECT_FALSE(canRun(gray, grayscaleCommand()));
    // Running a refused conversion anyway reports no change and leaves no undo step, so the undo
    // name stays empty.
    EXPECT_FALSE(runImageCommand(gray, grayscaleCommand()).changed);
    EXPECT_EQ(gray.undoName(), "") << "nothing to convert records nothing";
    AnimatedDocument empty;
    // A single default frame, which carries neither an image nor a selection.
    testing::loadDocument(empty, 5, 5, FrameList(1));
    EXPECT_FALSE(canRun(empty, invertCommand())) << "no image, no selection";
}

TEST(ImageCommands, TheSelectionIsTheTarget)
{
    AnimatedDocument document;
    loadFixture(document, 24, false, Selection::Part);
    // Kept so the test can compare image identity: a command that touched only the selection
    // leaves the very same image object in place.
    const ImageRef image = document.frames()[0].image;

    ASSERT_TRUE(runImageCommand(document, flipCommand(flip::kHorizontal)).changed);
    EXPECT_EQ(document.undoName(), "Flip Selection");
    EXPECT_EQ(document.frames()[0].image, image) << "the image is not the target";

    // Rotating keeps the selection's centre within the frame: 4 x 3 at (2, 1).
    ASSERT_TRUE(runImageCommand(document, rotateCommand(90)).changed);
    // The undo name contains a degree sign, written as a Unicode escape.
    EXPECT_EQ(document.undoName(), "Rotate 90 \u00b0");
    // The 4 x 3 selection turns into a 3 x 4 one that starts at (3, 0), so its width and height
    // swap around almost the same centre.
    EXPECT_EQ(document.frames()[0].floatRect, (Rect{3, 0, 6, 4}));

    // A resized selection keeps its left and top.
    ASSERT_TRUE(runImageCommand(document, resizeCommand({8, 2, ResampleMethod::Nearest})).changed);
    // The width and height become 8 and 2 while the left and top stay at 3 and 0, so the rectangle
    // ends at 3 + 8 = 11 and 0 + 2 = 2.
    EXPECT_EQ(document.frames()[0].floatRect, (Rect{3, 0, 11, 2}));
    EXPECT_FALSE(runImageCommand(document, resizeCommand({8, 2, ResampleMethod::Nearest})).changed)
        << "the same size changes nothing";

    // Invert works on both, the image first.
    ASSERT_TRUE(runImageCommand(document, invertCommand()).changed);
    // Invert changes the image as well: a new image object replaces the old one.
    EXPECT_NE(document.frames()[0].image, image);
    EXPECT_EQ(document.undoName(), "Invert Colors");
}

TEST(ImageCommands, RotatingAnImageKeepsItsCentreOnTheScreen)
{
    AnimatedDocument document;
    // A 100 x 50 image at (10, 20) on a 300 x 200 screen, so its centre is at (60, 45).
    testing::loadStill(document, makePatternImage(100, 50, 24), 10, 20, 300, 200);
    ASSERT_TRUE(runImageCommand(document, rotateCommand(90)).changed);
    const Frame& f = document.frames()[0];
    EXPECT_EQ(f.image->width(), 50);
    EXPECT_EQ(f.image->height(), 100);
    // After the turn the image is 50 x 100. Keeping the centre at (60, 45) puts the left at 60 -
    // 25 = 35 and the top at 45 - 50 = -5.
    EXPECT_EQ(f.left, 35);
    EXPECT_EQ(f.top, -5);
    // The top may go negative. The screen is not enlarged to make room for it.
    EXPECT_EQ(document.screenWidth(), 300) << "one frame turns in its place";
}

TEST(ImageCommands, WhollyTransparentRemovesTheTargetAndUndoBringsItBack)
{
    for (Selection selection : {Selection::None, Selection::Part}) {
        AnimatedDocument document;
        loadFixture(document, 24, true, selection);
        // Snapshot taken before the run, so one undo can be compared against it in full.
        const DocumentState before = document.state();
        ASSERT_TRUE(runImageCommand(document, transparencyCommand(0)).changed);
        const Frame& f = document.frames()[0];
        if (selection == Selection::None) {
            // Without a selection the image itself is dropped from the frame.
            EXPECT_FALSE(f.image);
        } else {
            // With a selection, the floating pixels and their rectangle are cleared and the image
            // under them stays.
            EXPECT_FALSE(f.floating);
            EXPECT_EQ(f.floatRect, Rect{});
            EXPECT_TRUE(f.image);
        }
        document.undoOrRedo();
        EXPECT_TRUE(sameState(document.state(), before));
    }
    // Fully opaque: the mask goes.
    AnimatedDocument opaque;
    loadFixture(opaque, 24, false, Selection::None);
    // At 128 the image ends up with no mask at all, not with a mask set to full opacity
    // everywhere.
    ASSERT_TRUE(runImageCommand(opaque, transparencyCommand(128)).changed);
    EXPECT_FALSE(opaque.frames()[0].image->hasMask());
}

TEST(ImageCommands, SeveralFramesMakeOneUndoStepAndOneNotification)
{
    AnimatedDocument document;
    FrameList frames(4);
    for (int i = 0; i < 4; ++i)
        frames[size_t(i)].image = makePatternImage(6, 4, 24, uint32_t(i + 1));
    frames[2].image = nullptr; // an empty frame is passed over
    testing::loadDocument(document, 6, 4, std::move(frames));
    const DocumentState before = document.state();
    testing::ChangeLog log(document);

    // The chosen list is out of order and repeats frame 3. The notification below lists the frames
    // sorted, with the repeat folded into one entry.
    const CommandResult result = runImageCommand(document, invertCommand(), FrameScope::chosen({3, 0, 2, 3}));
    ASSERT_TRUE(result.changed);
    // All frames share a single notification and a single undo step.
    ASSERT_EQ(log.edits().size(), 1u);
    const DocumentChange change = log.edits()[0];
    EXPECT_EQ(change.frames, (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(change.has(DocumentChange::Pixels));
    EXPECT_TRUE(change.has(DocumentChange::Undo));
    EXPECT_NE(document.frames()[0].image, before.frames[0].image);
    // Frame 1 was not chosen, so it keeps its original image object.
    EXPECT_EQ(document.frames()[1].image, before.frames[1].image);
    document.undoOrRedo();
    EXPECT_TRUE(sameState(document.state(), before));

    // Only frames 0 to 3 exist, so asking for frame 4 is rejected as Internal.
    EXPECT_EQ(runImageCommand(document, invertCommand(), FrameScope::chosen({4})).code, ResultCode::Internal);
}

TEST(ImageCommands, BusyFramesAbortsAndFailuresLeaveTheDocumentAsItWas)
{
    AnimatedDocument document;
    loadFixture(document, 24, false, Selection::None);
    const DocumentState before = document.state();

    // A busy frame disables the command, and running it anyway is rejected.
    document.setBusy({0}, true);
    EXPECT_FALSE(canRun(document, invertCommand()));
    EXPECT_EQ(runImageCommand(document, invertCommand()).code, ResultCode::Internal);
    document.setBusy({0}, false);

    // The stop query returns true, so the routine is asked to give up as soon as it checks.
    const Callbacks stop{[] { return true; }, {}};
    const CommandResult aborted =
        runImageCommand(document, filterCommand(KernelFilter::Blur), FrameScope::current(), stop);
    EXPECT_EQ(aborted.code, ResultCode::Aborted);
    // The runner clears the busy flags again on abort and leaves the document and its undo history
    // exactly as they were.
    EXPECT_FALSE(document.anyFrameBusy());
    EXPECT_TRUE(sameState(document.state(), before));
    EXPECT_EQ(document.undoName(), "");
}

TEST(ImageCommands, CaptionIsShownWhileTheRoutineRuns)
{
    testing::ScriptedHost host;
    // Installs the scripted host for this scope, so progress captions are recorded instead of
    // shown.
    ScopedHost scope(host);
    AnimatedDocument document;
    loadFixture(document, 24, false, Selection::None);
    bool busyDuringRun = false;
    ImageCommand command = invertCommand();
    // Wraps the real routine so the test can see the frame's busy flag while the work is going on.
    command.routine = [&](const RasterImage& image, const Callbacks& callbacks) {
        busyDuringRun = document.frames()[0].busy;
        return InvertColors(image, callbacks);
    };
    ASSERT_TRUE(runImageCommand(document, command).changed);
    EXPECT_TRUE(busyDuringRun);
    ASSERT_FALSE(host.progressEvents.empty());
    // The first progress event shows the command's caption and the last one hides it, with the
    // routine running in between.
    EXPECT_EQ(host.progressEvents.front(), "show:Inverting colors");
    EXPECT_EQ(host.progressEvents.back(), "hide");
}

} // namespace
} // namespace quill::edit
