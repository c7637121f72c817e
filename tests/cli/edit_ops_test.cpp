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
    ASSERT_EQ(ops.size(), 11u);
    EXPECT_EQ(ops[0].kind, EditKind::Resize);
    EXPECT_EQ(ops[0].width, 30);
    EXPECT_EQ(ops[0].method, ResampleMethod::Bicubic);
    EXPECT_EQ(ops[1].degrees, -90);
    EXPECT_EQ(ops[2].axes, flip::kHorizontal);
    EXPECT_EQ(ops[3].kind, EditKind::Tone); // --brightness and --contrast make one step
    EXPECT_EQ(ops[3].brightness, 10);
    EXPECT_EQ(ops[3].contrast, -5);
    EXPECT_EQ(ops[4].filter, 2);
    EXPECT_EQ(ops[5].azimuth, 90);
    EXPECT_EQ(ops[5].elevation, 30);
    EXPECT_TRUE(ops[6].fit);
    EXPECT_EQ(ops[7].method, ResampleMethod::Natural);
    EXPECT_EQ(ops[7].flag, "--resize 5x5 --method lanczos");
    EXPECT_EQ(ops[8].level, 32);
    EXPECT_EQ(ops[9].height, 8);
    EXPECT_EQ(ops[10].kind, EditKind::Invert);
}

TEST(EditFlags, RefusesMalformedValues)
{
    const std::vector<std::vector<std::string>> bad = {
        {"--resize", "0x10"},  {"--resize", "10"},     {"--resize", "40000x2"}, {"--canvas", "big"},
        {"--method", "cubic"}, {"--method", "linear"}, {"--flip", "x"},         {"--filter", "soften"},
        {"--emboss", "10"},    {"--emboss", "10,91"},  {"--brightness", "200"}, {"--transparency", "-1"},
        {"--rotate"},          {"--rotate", "ten"},
    };
    for (const auto& args : bad) {
        EditFlags flags;
        std::string error;
        EXPECT_FALSE(parse(args, flags, error)) << args[0];
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("not mine"), std::string::npos) << error;
    }
    EditFlags flags;
    std::string error;
    ArgReader reader(std::vector<std::string>{});
    EXPECT_EQ(takeEditFlag("--output", reader, flags, error), FlagResult::NotMine);
}

EditTarget single(std::shared_ptr<RasterImage> image, int left = 0, int top = 0)
{
    EditTarget t;
    t.frames.resize(1);
    t.screenWidth = image->width();
    t.screenHeight = image->height();
    t.frames[0].left = int16_t(left);
    t.frames[0].top = int16_t(top);
    t.frames[0].image = std::move(image);
    return t;
}

std::vector<EditOp> opsOf(std::vector<std::string> args)
{
    EditFlags flags;
    std::string error;
    EXPECT_TRUE(parse(std::move(args), flags, error)) << error;
    return flags.ops;
}

// A 40 x 20 frame over the whole 40 x 20 screen and a 10 x 10 one at (30, 10).
EditTarget twoFrames(int smallDepth)
{
    EditTarget t;
    t.screenWidth = 40;
    t.screenHeight = 20;
    t.frames.resize(2);
    t.frames[0].image = makePatternImage(40, 20, 24, 1);
    t.frames[1].image = makePatternImage(10, 10, smallDepth, 2);
    t.frames[1].left = 30;
    t.frames[1].top = 10;
    return t;
}

TEST(ApplyEdits, RotationTurnsTheScreenAndKeepsFramesTogether)
{
    auto t = twoFrames(8);
    std::string error;
    ASSERT_EQ(applyEdits(t, opsOf({"--rotate", "90"}), {}, error), ResultCode::Ok) << error;
    EXPECT_EQ(t.screenWidth, 20);
    EXPECT_EQ(t.screenHeight, 40);
    EXPECT_EQ(t.frames[0].image->width(), 20);
    EXPECT_EQ(t.frames[0].left, 0);
    EXPECT_EQ(t.frames[0].top, 0);
    // Its centre (35, 15) is 15 right of and 5 below the screen centre; a
    // quarter turn puts it 5 left of and 15 below the new centre (10, 20).
    EXPECT_EQ(t.frames[1].left, 0);
    EXPECT_EQ(t.frames[1].top, 30);
    EXPECT_TRUE(testing::sameImage(*t.frames[1].image, *RotateQuarter(*makePatternImage(10, 10, 8, 2), 90)));

    ASSERT_EQ(applyEdits(t, opsOf({"--flip", "v"}), {}, error), ResultCode::Ok) << error;
    EXPECT_EQ(t.frames[1].top, 0);
    EXPECT_EQ(t.frames[1].left, 0);
}

TEST(ApplyEdits, ArbitraryRotationFitsTheScreenToTheResult)
{
    auto t = single(makePatternImage(100, 50, 24, 3));
    std::string error;
    ASSERT_EQ(applyEdits(t, opsOf({"--rotate", "30"}), {}, error), ResultCode::Ok) << error;
    const RasterImage& image = *t.frames[0].image;
    EXPECT_EQ(t.frames[0].left, 0);
    EXPECT_EQ(t.frames[0].top, 0);
    EXPECT_EQ(t.screenWidth, image.width());
    EXPECT_EQ(t.screenHeight, image.height());
    EXPECT_TRUE(image.hasMask());
}

TEST(ApplyEdits, ResizeScalesFramesWithTheScreen)
{
    auto t = twoFrames(24);
    std::string error;
    ASSERT_EQ(applyEdits(t, opsOf({"--resize", "20x10", "--method", "linear"}), {}, error), ResultCode::Ok) << error;
    EXPECT_EQ(t.screenWidth, 20);
    EXPECT_EQ(t.screenHeight, 10);
    EXPECT_EQ(t.frames[0].image->width(), 20);
    EXPECT_EQ(t.frames[1].image->width(), 5);
    EXPECT_EQ(t.frames[1].left, 15);
    EXPECT_EQ(t.frames[1].top, 5);
}

TEST(ApplyEdits, NearestResizeTakesAnyMode)
{
    for (int depth : {1, 4, 8, 24}) {
        auto t = single(makePatternImage(4, 3, depth, 1, true));
        std::string error;
        ASSERT_EQ(applyEdits(t, opsOf({"--resize", "8x9"}), {}, error), ResultCode::Ok) << error;
        EXPECT_EQ(t.frames[0].image->width(), 8);
        EXPECT_EQ(t.frames[0].image->height(), 9);
        EXPECT_EQ(t.frames[0].image->bitsPerPixel(), depth);
    }
}

TEST(ApplyEdits, RefusesModesWithTheFrameNamed)
{
    struct Case {
        std::vector<std::string> args;
        int depth;
        const char* want;
    };
    const Case cases[] = {
        {{"--filter", "blur"},
         8,
         "--filter blur: frame 2: needs a 24-bit or grayscale image, not 8-bit indexed colour"},
        {{"--emboss", "0,45"}, 4, "not 4-bit indexed colour"},
        {{"--brightness", "5"}, 1, "does not apply to 1-bit images"},
        {{"--transparency", "10"}, 8, "needs a 24-bit image"},
        {{"--resize", "5x5", "--method", "bicubic"}, 8, "(or --method nearest), not 8-bit indexed colour"},
    };
    for (const Case& c : cases) {
        EditTarget t;
        t.screenWidth = t.screenHeight = 10;
        t.frames.resize(2);
        t.frames[0].image = makePatternImage(10, 10, 24);
        t.frames[1].image = makePatternImage(10, 10, c.depth);
        const ImageRef before = t.frames[0].image;
        std::string error;
        EXPECT_EQ(applyEdits(t, opsOf(c.args), {}, error), ResultCode::ColorMode);
        EXPECT_NE(error.find(c.want), std::string::npos) << error;
        EXPECT_EQ(t.frames[0].image, before) << "nothing changes before the check";
    }
}

TEST(ApplyEdits, TransparencySettlesTheMask)
{
    auto opaque = single(makePatternImage(6, 4, 24));
    std::string error;
    ASSERT_EQ(applyEdits(opaque, opsOf({"--transparency", "64"}), {}, error), ResultCode::Ok) << error;
    EXPECT_FALSE(opaque.frames[0].image->hasMask());

    auto gone = single(makePatternImage(6, 4, 24));
    ASSERT_EQ(applyEdits(gone, opsOf({"--transparency", "0"}), {}, error), ResultCode::Ok) << error;
    EXPECT_FALSE(gone.frames[0].image);

    auto faded = single(makePatternImage(6, 4, 24));
    ASSERT_EQ(applyEdits(faded, opsOf({"--transparency", "32"}), {}, error), ResultCode::Ok) << error;
    EXPECT_EQ(faded.frames[0].image->maskState(), MaskState::Mixed);
}

TEST(ApplyEdits, ScreenFitsUnlessACanvasSizeWasTyped)
{
    auto moved = single(makePatternImage(6, 4, 24), -3, 2);
    moved.screenWidth = 30;
    std::string error;
    ASSERT_EQ(applyEdits(moved, opsOf({"--filter", "blur"}), {}, error), ResultCode::Ok) << error;
    EXPECT_EQ(moved.frames[0].left, 0);
    EXPECT_EQ(moved.frames[0].top, 0);
    EXPECT_EQ(moved.screenWidth, 6);
    EXPECT_EQ(moved.screenHeight, 4);

    // Frames that no canvas can hold fail the closing fit with a message.
    EditTarget far;
    far.frames.resize(2);
    far.frames[0].image = makePatternImage(32767, 1, 1);
    far.frames[0].left = -32768;
    far.frames[1].image = makePatternImage(32767, 1, 1);
    far.frames[1].left = 32767;
    EXPECT_EQ(applyEdits(far, {}, {}, error), ResultCode::Internal);
    EXPECT_EQ(error, "fitting the canvas: the frames do not fit on one canvas");

    auto typed = single(makePatternImage(6, 4, 24), -3, 2);
    ASSERT_EQ(applyEdits(typed, opsOf({"--canvas", "50x40", "--filter", "blur"}), {}, error), ResultCode::Ok) << error;
    EXPECT_EQ(typed.frames[0].left, -3);
    EXPECT_EQ(typed.screenWidth, 50);
    EXPECT_EQ(typed.screenHeight, 40);
}

TEST(ApplyEdits, InvertTakesEveryModeAndTwiceRestores)
{
    for (int depth : {1, 4, 8, 24}) {
        const ImageRef original = makePatternImage(5, 3, depth, 4, true);
        auto target = single(original->clone());
        std::string error;
        ASSERT_EQ(applyEdits(target, opsOf({"--invert"}), {}, error), ResultCode::Ok) << error;
        EXPECT_NE(testing::toRgb(*target.frames[0].image), testing::toRgb(*original)) << depth;
        ASSERT_EQ(applyEdits(target, opsOf({"--invert"}), {}, error), ResultCode::Ok) << error;
        EXPECT_TRUE(testing::sameImage(*target.frames[0].image, *original)) << depth;
    }
}

} // namespace
} // namespace quill::cli
