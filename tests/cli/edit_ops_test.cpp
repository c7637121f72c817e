/*
 * Tests the edit flags: takeEditFlag and finishEditFlags turn words into an ordered list of EditOp
 * steps, checkEditFrames checks frame numbers against a frame count, and applyEdits runs the steps
 * on an AnimatedDocument. Flags such as --method, --frames, --add and --subtract change
 * neighbouring steps rather than adding their own, and --brightness with --contrast merge into one
 * tone step. The applyEdits tests cover selections, per-frame colour-depth checks that run before
 * anything changes, relative sizes, the default resampling, and the closing canvas fit, which
 * moves frames unless a canvas size was typed.
 */
#include "cli/edit_ops.h"

#include <gtest/gtest.h>

#include "processing/rotate.h"
#include "tests/cli/take_flags.h"
#include "tests/support/image_helpers.h"

namespace quill::cli {
namespace {

using testing::makePatternImage;

bool parse(std::vector<std::string> args, EditFlags& flags, std::string& error)
{
    // The && keeps finishEditFlags from running once a word was refused, so the first error stays
    // in place.
    return testing::takeEveryFlag(std::move(args), flags, takeEditFlag, error) && finishEditFlags(flags, error);
}

TEST(EditFlags, ParsesOperationsInOrder)
{
    EditFlags flags;
    std::string error;
    ASSERT_TRUE(parse({"--method", "bicubic",        "--resize", "30x20",      "--rotate", "-90",      "--flip",
                       "h",        "--brightness",   "10",       "--contrast", "-5",       "--filter", "sharpen-more",
                       "--emboss", "90,30",          "--canvas", "fit",        "--resize", "5x5",      "--method",
                       "lanczos",  "--transparency", "32",       "--canvas",   "7x8",      "--invert"},
                      flags, error))
        << error;
    const auto& ops = flags.ops;
    // Twenty-three words make eleven steps, because the two --method flags and the --contrast
    // attach to neighbouring steps instead of adding new ones.
    ASSERT_EQ(ops.size(), 11u);
    EXPECT_EQ(ops[0].kind, EditKind::Resize);
    EXPECT_EQ(ops[0].size.width, 30);
    // A --method before the first --resize applies to it.
    EXPECT_EQ(ops[0].method, ResampleMethod::Bicubic);
    EXPECT_EQ(ops[1].degrees, -90);
    EXPECT_EQ(ops[2].axes, flip::kHorizontal);
    EXPECT_EQ(ops[3].kind, EditKind::Tone); // --brightness and --contrast make one step
    EXPECT_EQ(ops[3].brightness, 10);
    EXPECT_EQ(ops[3].contrast, -5);
    // sharpen-more is stored as filter number 2.
    EXPECT_EQ(ops[4].filter, 2);
    EXPECT_EQ(ops[5].azimuth, 90);
    EXPECT_EQ(ops[5].elevation, 30);
    EXPECT_TRUE(ops[6].fit);
    // A --method after the second resize attaches to that resize; lanczos is stored as Natural,
    // and the step's flag text records both flags.
    EXPECT_EQ(ops[7].method, ResampleMethod::Natural);
    EXPECT_EQ(ops[7].flag, "--resize 5x5 --method lanczos");
    EXPECT_EQ(ops[8].level, 32);
    EXPECT_EQ(ops[9].size.height, 8);
    EXPECT_EQ(ops[10].kind, EditKind::Invert);
}

TEST(EditFlags, RefusesMalformedValues)
{
    const std::vector<std::vector<std::string>> bad = {
        {"--resize", "0x10"},  {"--resize", "10"},     {"--resize", "40000x2"}, {"--canvas", "big"},
        {"--resize", "x"},     {"--resize", "0%"},     {"--resize", "5x%"},     {"--canvas", "x0"},
        {"--method", "cubic"}, {"--method", "linear"}, {"--flip", "x"},         {"--filter", "soften"},
        {"--emboss", "10"},    {"--emboss", "10,91"},  {"--brightness", "200"}, {"--transparency", "-1"},
        {"--rotate"},          {"--rotate", "ten"},
    };
    for (const auto& args : bad) {
        EditFlags flags;
        std::string error;
        // Every bad case must fail with a message about its value, never with the "not mine" reply
        // kept for unowned flags.
        EXPECT_FALSE(parse(args, flags, error)) << args[0];
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("not mine"), std::string::npos) << error;
    }
    EditFlags flags;
    std::string error;
    ArgReader reader(std::vector<std::string>{});
    // An empty reader is enough because an unowned flag is refused before any value is read.
    EXPECT_EQ(takeEditFlag("--output", reader, flags, error), FlagResult::NotMine);
}

TEST(EditFlags, SizesAsUsersWriteThem)
{
    using Kind = edit::SizeSpec::Kind;
    const struct {
        const char* text;
        Kind kind;
        int fromWidth, fromHeight, width, height;
    } cases[] = {
        {"30x20", Kind::Exact, 100, 50, 30, 20},   {"800x", Kind::Width, 1600, 901, 800, 451},
        {"x600", Kind::Height, 1000, 1200, 500, 600}, {"50%", Kind::Percent, 101, 3, 51, 2},
        {"12.5%", Kind::Percent, 80, 8, 10, 1},    {"1x", Kind::Width, 1000, 10, 1, 1},
    };
    for (const auto& c : cases) {
        EditFlags flags;
        std::string error;
        ASSERT_TRUE(parse({"--resize", c.text}, flags, error)) << error;
        const edit::SizeSpec& size = flags.ops.at(0).size;
        EXPECT_EQ(size.kind, c.kind) << c.text;
        // Expected results from the table: "800x" on 1600 x 901 halves both sides and 450.5 rounds
        // to 451; "50%" on 101 x 3 gives 51 x 2, so halves round up; "1x" on 1000 x 10 gives 1 x
        // 1, so no side drops below one pixel.
        const auto got = size.of(c.fromWidth, c.fromHeight, RasterImage::kMaxSide);
        EXPECT_EQ(got.width, c.width) << c.text;
        EXPECT_EQ(got.height, c.height) << c.text;
    }
}

void load(AnimatedDocument& document, int screenWidth, int screenHeight, FrameList frames)
{
    document.load({int16_t(screenWidth), int16_t(screenHeight), std::move(frames), 0});
}

// Places one image at the given offset and sizes the screen to the image alone, ignoring the
// offset.
void single(AnimatedDocument& document, ImageRef image, int left = 0, int top = 0)
{
    FrameList frames(1);
    frames[0].image = image;
    frames[0].left = int16_t(left);
    frames[0].top = int16_t(top);
    load(document, image->width(), image->height(), std::move(frames));
}

// A parse error marks the test as failed, but the steps built so far are still returned.
std::vector<EditOp> opsOf(std::vector<std::string> args)
{
    EditFlags flags;
    std::string error;
    EXPECT_TRUE(parse(std::move(args), flags, error)) << error;
    return flags.ops;
}

TEST(EditFlags, FramesApplyToTheOperationsThatFollow)
{
    EditFlags flags;
    std::string error;
    ASSERT_TRUE(parse(
        {"--invert", "--frames", "0,2-4", "--rotate", "90", "--brightness", "3", "--frames", "1", "--contrast", "4"},
        flags, error))
        << error;
    // --frames covers the steps after it until the next --frames, so the brightness step (frames
    // 0,2-4) and the contrast step (frame 1) cannot merge.
    ASSERT_EQ(flags.ops.size(), 4u) << "a contrast for other frames is a step of its own";
    // A step before any --frames has no frame list.
    EXPECT_FALSE(flags.ops[0].frames);
    EXPECT_EQ(flags.ops[1].frames, (std::vector<int>{0, 2, 3, 4}));
    EXPECT_EQ(flags.ops[3].frames, (std::vector<int>{1}));
    EXPECT_TRUE(checkEditFrames(flags, 5, error));
    // A list that reaches frame 4 needs at least five frames, since numbering starts at 0.
    EXPECT_FALSE(checkEditFrames(flags, 4, error));
    EXPECT_EQ(error, "--frames: there is no frame 4 (the file has 4 frames)");

    // Empty lists, non-numbers, reversed ranges, trailing commas and leading or doubled dashes are
    // all refused.
    for (const char* bad : {"", "a", "3-1", "1,", "-2", "1--3"}) {
        EditFlags refused;
        EXPECT_FALSE(parse({"--frames", bad}, refused, error)) << bad;
    }
}

TEST(EditFlags, SelectionsAndTheirModes)
{
    EditFlags flags;
    std::string error;
    ASSERT_TRUE(
        parse({"--select", "1,2,3,4", "--add", "--select", "0,0,0,0", "--subtract", "--select-color", "5,6,0",
               "--select-color", "7,8", "--move", "-3,4", "--select-inverse", "--crop", "--deselect", "--select-all"},
              flags, error))
        << error;
    const auto& ops = flags.ops;
    ASSERT_EQ(ops.size(), 9u);
    // --select takes x, y, width and height, and the rect stores the far corner, so 1,2,3,4
    // becomes {1, 2, 4, 6}.
    EXPECT_EQ(ops[0].rect, (Rect{1, 2, 4, 6}));
    EXPECT_EQ(ops[0].mode, SelectionMode::Replace);
    // --add applies to the next selection only; the mode then falls back to Replace, as ops[3]
    // shows.
    EXPECT_EQ(ops[1].mode, SelectionMode::Add);
    EXPECT_EQ(ops[2].kind, EditKind::SelectColor);
    EXPECT_EQ(ops[2].mode, SelectionMode::Subtract);
    // A third --select-color value is the tolerance; without it the step takes 32.
    EXPECT_EQ(ops[2].tolerance, 0);
    EXPECT_EQ(ops[3].tolerance, 32) << "the wand's initial tolerance";
    EXPECT_EQ(ops[3].mode, SelectionMode::Replace);
    EXPECT_EQ(ops[4].x, -3);
    EXPECT_EQ(ops[5].kind, EditKind::SelectInverse);
    EXPECT_EQ(ops[8].kind, EditKind::SelectAll);

    // Refused: a mode flag not followed by a selection, a repeated mode, and values of the wrong
    // count or range.
    const std::vector<std::vector<std::string>> bad = {
        {"--add", "--invert"},         {"--subtract"},           {"--add", "--add", "--select", "1,1,1,1"},
        {"--select", "1,2,3"},         {"--select", "1,2,-3,4"}, {"--select-color", "1"},
        {"--select-color", "1,2,256"}, {"--move", "1"},          {"--select", "1,2,3,4,5"},
    };
    for (const auto& args : bad) {
        EditFlags refused;
        EXPECT_FALSE(parse(args, refused, error)) << args[0];
    }
}

TEST(ApplyEdits, OperationsAfterASelectionWorkOnIt)
{
    AnimatedDocument document;
    single(document, makePatternImage(8, 6, 24, 3));
    const ImageRef original = document.frames()[0].image;
    std::string error;
    // After --select, the invert and the flip act on the selected area, which becomes a floating
    // part of the frame.
    ASSERT_EQ(applyEdits(document, opsOf({"--select", "2,1,3,3", "--invert", "--flip", "h"}), {}, error),
              ResultCode::Ok)
        << error;
    const Frame& f = document.frames()[0];
    ASSERT_TRUE(f.floating);
    // The floating rect uses the same far-corner form, so 2,1,3,3 becomes {2, 1, 5, 4}.
    EXPECT_EQ(f.floatRect, (Rect{2, 1, 5, 4}));
    EXPECT_EQ(document.undoName(), "Flip Selection");
    EXPECT_EQ(document.screenWidth(), 8) << "the canvas fits image and selection";

    ASSERT_EQ(applyEdits(document, opsOf({"--crop"}), {}, error), ResultCode::Ok) << error;
    // Cropping to the floating 3 x 3 selection leaves a 3 x 3 screen, and the frame is then
    // expected to hold no image of its own.
    EXPECT_EQ(document.screenWidth(), 3) << "the fit after a crop shrinks to the selection";
    EXPECT_EQ(document.screenHeight(), 3);
    EXPECT_FALSE(document.frames()[0].image);
}

TEST(ApplyEdits, RefusesModesNamingTheFrameOfAnAnimation)
{
    struct Case {
        std::vector<std::string> args;
        int depth;
        const char* want;
    };
    const Case cases[] = {
        {{"--filter", "blur"},
         8,
         "--filter blur: frame 1: needs a 24-bit or grayscale image, not 8-bit indexed colour"},
        {{"--emboss", "0,45"}, 4, "not 4-bit indexed colour"},
        {{"--brightness", "5"}, 1, "does not apply to 1-bit images"},
        {{"--transparency", "10"}, 8, "needs a 24-bit image"},
        {{"--resize", "5x5", "--method", "bicubic"}, 8, "filtered resizing needs a 24-bit or grayscale image"},
    };
    for (const Case& c : cases) {
        FrameList frames(2);
        frames[0].image = makePatternImage(10, 10, 24);
        // Frame 0 passes every check; frame 1 has the depth the step refuses, so the message names
        // frame 1 by its index.
        frames[1].image = makePatternImage(10, 10, c.depth);
        const ImageRef before = frames[0].image;
        AnimatedDocument document;
        load(document, 10, 10, std::move(frames));
        std::string error;
        EXPECT_EQ(applyEdits(document, opsOf(c.args), {}, error), ResultCode::ColorMode);
        EXPECT_NE(error.find(c.want), std::string::npos) << error;
        // The depth check covers all frames first, so frame 0 must still hold its original image.
        EXPECT_EQ(document.frames()[0].image, before) << "nothing changes before the check";
    }
    // A still image is not numbered.
    AnimatedDocument still;
    single(still, makePatternImage(4, 4, 8));
    std::string error;
    EXPECT_EQ(applyEdits(still, opsOf({"--filter", "blur"}), {}, error), ResultCode::ColorMode);
    // With a single frame, the message carries no frame number.
    EXPECT_EQ(error, "--filter blur: needs a 24-bit or grayscale image, not 8-bit indexed colour");
}

TEST(ApplyEdits, RelativeSizesAndTheDefaultResampling)
{
    // A 24-bit frame over the screen and an 8-bit indexed one at (20, 10):
    // half size scales the animation; without --method the photo is filtered
    // and the indexed frame point-sampled (it keeps its palette).
    FrameList frames(2);
    frames[0].image = makePatternImage(40, 20, 24, 1);
    frames[1].image = makePatternImage(10, 6, 8, 2);
    frames[1].left = 20;
    frames[1].top = 10;
    AnimatedDocument document;
    load(document, 40, 20, std::move(frames));
    const ImageRef indexed = document.frames()[1].image;
    std::string error;
    // 50% applies to the screen: 40 x 20 becomes 20 x 10, and the second frame's left of 20 and
    // width of 10 halve to 10 and 5.
    ASSERT_EQ(applyEdits(document, opsOf({"--resize", "50%"}), {}, error), ResultCode::Ok) << error;
    EXPECT_EQ(document.screenWidth(), 20);
    EXPECT_EQ(document.screenHeight(), 10);
    const Frame& second = document.frames()[1];
    EXPECT_EQ(second.left, 10);
    EXPECT_EQ(second.image->width(), 5);
    EXPECT_EQ(second.image->bitsPerPixel(), 8);
    // The 24-bit frame must match a Natural resize of the same pattern, which is the default when
    // no --method is given.
    const ImageResult filtered = ResizeFiltered(*makePatternImage(40, 20, 24, 1), 20, 10, ResampleMethod::Natural);
    ASSERT_TRUE(filtered);
    EXPECT_EQ(testing::toRgb(*document.frames()[0].image), testing::toRgb(*filtered));

    // "Wx" keeps the aspect ratio of the screen; the canvas takes the same forms.
    ASSERT_EQ(applyEdits(document, opsOf({"--resize", "30x", "--canvas", "x20"}), {}, error), ResultCode::Ok) << error;
    EXPECT_EQ(document.frames()[0].image->width(), 30);
    EXPECT_EQ(document.frames()[0].image->height(), 15);
    EXPECT_EQ(document.screenWidth(), 40);
    EXPECT_EQ(document.screenHeight(), 20);
    // The indexed frame also got a new image from the resize.
    EXPECT_NE(indexed, document.frames()[1].image);
}

TEST(ApplyEdits, ScreenFitsUnlessACanvasSizeWasTyped)
{
    AnimatedDocument moved;
    single(moved, makePatternImage(6, 4, 24), -3, 2);
    std::string error;
    // No canvas size is typed, so the closing fit moves the frame from (-3, 2) to the origin and
    // shrinks the screen to 6 x 4.
    ASSERT_EQ(applyEdits(moved, opsOf({"--filter", "blur"}), {}, error), ResultCode::Ok) << error;
    EXPECT_EQ(moved.frames()[0].left, 0);
    EXPECT_EQ(moved.frames()[0].top, 0);
    EXPECT_EQ(moved.screenWidth(), 6);
    EXPECT_EQ(moved.screenHeight(), 4);

    // Frames that no canvas can hold fail the closing fit with a message.
    FrameList far(2);
    // The frames start at -32768 and 32767 and are each 32767 wide, a span no canvas can hold.
    far[0].image = makePatternImage(32767, 1, 1);
    far[0].left = -32768;
    far[1].image = makePatternImage(32767, 1, 1);
    far[1].left = 32767;
    AnimatedDocument farApart;
    load(farApart, 10, 10, std::move(far));
    // An empty step list still runs the closing fit, which fails and returns Internal.
    EXPECT_EQ(applyEdits(farApart, {}, {}, error), ResultCode::Internal);
    EXPECT_EQ(error, "fitting the canvas: the frames do not fit on one canvas");

    AnimatedDocument typed;
    single(typed, makePatternImage(6, 4, 24), -3, 2);
    // A typed canvas size turns off the closing fit, so the offset stays and the screen is exactly
    // 50 x 40.
    ASSERT_EQ(applyEdits(typed, opsOf({"--canvas", "50x40", "--filter", "blur"}), {}, error), ResultCode::Ok) << error;
    EXPECT_EQ(typed.frames()[0].left, -3);
    EXPECT_EQ(typed.screenWidth(), 50);
    EXPECT_EQ(typed.screenHeight(), 40);
}

TEST(ApplyEdits, ChosenFramesChangeInTheirOwnPlace)
{
    // A 40 x 20 frame over the whole screen and a 10 x 10 one at (30, 10);
    // turning only the second turns it about its own centre.
    FrameList frames(2);
    frames[0].image = makePatternImage(40, 20, 24, 1);
    frames[1].image = makePatternImage(10, 6, 8, 2);
    frames[1].left = 30;
    frames[1].top = 10;
    AnimatedDocument document;
    load(document, 40, 20, std::move(frames));
    std::string error;
    // Only frame 1 is turned, and the typed canvas keeps the screen at 40 x 20.
    ASSERT_EQ(applyEdits(document, opsOf({"--canvas", "40x20", "--frames", "1", "--rotate", "90"}), {}, error),
              ResultCode::Ok)
        << error;
    EXPECT_EQ(document.screenWidth(), 40);
    EXPECT_EQ(document.frames()[1].image->width(), 6);
    // The 10 x 6 frame at (30, 10) is centred on (35, 13); turned to 6 x 10 about that centre, it
    // lands at (32, 8).
    EXPECT_EQ(document.frames()[1].left, 32);
    EXPECT_EQ(document.frames()[1].top, 8);
}

} // namespace
} // namespace quill::cli
