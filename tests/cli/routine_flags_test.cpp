// The fill, text, shadow and colour flags of quill edit, and quill optimize.
#include <gtest/gtest.h>

#include "cli/edit_ops.h"
#include "formats/image_file.h"
#include "tests/cli/run_quill.h"
#include "tests/cli/take_flags.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peers.h"

namespace quill::cli {
namespace {

namespace fs = std::filesystem;

// Words go one by one through takeEditFlag, and then finishEditFlags runs its closing checks. A
// failure in either step makes the parse fail, with the reason left in error.
bool parse(std::vector<std::string> args, EditFlags& flags, std::string& error)
{
    return testing::takeEveryFlag(std::move(args), flags, takeEditFlag, error) && finishEditFlags(flags, error);
}

TEST(RoutineFlags, TextStylesBindToTheirTextAndValuesParse)
{
    EditFlags flags;
    std::string error;
    // --font, --size and the style switches attach to the latest --text: the first text gets bold
    // and underline, the second only italic. Every other flag adds its own op, giving 8 in order:
    // text, fill, shadow, text, remove unused colours, count, fill pattern, shadow.
    ASSERT_TRUE(parse({"--text",
                       "Hi",
                       "--font",
                       "DejaVu Serif",
                       "--size",
                       "12",
                       "--bold",
                       "--underline",
                       "--fill",
                       "red",
                       "--shadow",
                       "-5,4,80,0,#102030",
                       "--text",
                       "Two",
                       "--italic",
                       "--remove-unused-colors",
                       "--count-colors",
                       "--fill-pattern",
                       "p.bmp",
                       "--shadow",
                       "1,2"},
                      flags, error))
        << error;
    const auto& ops = flags.ops;
    ASSERT_EQ(ops.size(), 8u);
    EXPECT_EQ(ops[0].kind, EditKind::Text);
    EXPECT_EQ(ops[0].text.text, "Hi");
    EXPECT_EQ(ops[0].text.fontName, "DejaVu Serif");
    EXPECT_EQ(ops[0].text.pointSize, 12);
    EXPECT_TRUE(ops[0].text.bold && ops[0].text.underline && !ops[0].text.italic);
    EXPECT_EQ(ops[1].kind, EditKind::Fill);
    EXPECT_EQ(ops[1].color.red, 255);
    // The shadow value is x offset, y offset, opacity, softness and colour, so "-5,4,80,0,#102030"
    // gives blue 0x30.
    EXPECT_EQ(ops[2].shadow.xOffset, -5);
    EXPECT_EQ(ops[2].shadow.yOffset, 4);
    EXPECT_EQ(ops[2].shadow.opacity, 80);
    EXPECT_EQ(ops[2].shadow.softness, 0);
    EXPECT_EQ(ops[2].shadow.blue, 0x30);
    EXPECT_TRUE(ops[3].text.italic && !ops[3].text.bold);
    EXPECT_EQ(ops[4].kind, EditKind::RemoveUnusedColors);
    EXPECT_EQ(ops[5].kind, EditKind::CountColors);
    EXPECT_EQ(ops[6].patternFile, fs::path("p.bmp"));
    EXPECT_EQ(ops[7].shadow.opacity, 50); // the dialog's defaults
    EXPECT_EQ(ops[7].shadow.softness, 10);
    // The ops change pixels, so onlyReports is false; the next test shows it true for
    // --count-colors alone.
    EXPECT_FALSE(onlyReports(ops));

    // Each row breaks one rule. They are: a style with no text, a style after a non-text op, size
    // 0 or 101, empty text, an unknown colour name, too few or unparsable shadow fields, an
    // offset, opacity or softness above its limit, and a flag missing its value.
    const std::vector<std::vector<std::string>> bad = {
        {"--bold"},
        {"--invert", "--font", "X"},
        {"--text", "a", "--size", "0"},
        {"--text", "a", "--size", "101"},
        {"--text", ""},
        {"--fill", "reddish"},
        {"--shadow", "1"},
        {"--shadow", "1,2,3,4,nope"},
        {"--shadow", "101,0"},
        {"--shadow", "0,0,101"},
        {"--shadow", "0,0,50,56"},
        {"--fill"},
    };
    for (const auto& args : bad) {
        EditFlags refused;
        // error is shared across rows; only the refusal itself is checked.
        EXPECT_FALSE(parse(args, refused, error)) << args[0];
    }
}

TEST(RoutineFlags, CountColorsPrintsALinePerFrame)
{
    EditFlags flags;
    std::string error;
    // --frames 1 limits the count to frame 1, so a single line comes out, labelled with that
    // frame's index.
    ASSERT_TRUE(parse({"--frames", "1", "--count-colors"}, flags, error)) << error;
    EXPECT_TRUE(onlyReports(flags.ops));
    AnimatedDocument document;
    Frame a, b;
    a.image = testing::uniformRgb(2, 2, 1, 1, 1);
    // Frame 1's two pixels differ, giving the count of 2. Frame 0, a single colour, is not counted
    // at all.
    b.image = testing::rgbImage(2, 1, {1, 2, 3, 4, 5, 6});
    document.load({2, 2, {a, b}, 0});
    std::vector<std::string> lines;
    // Report lines go to the callback instead of standard output, so the test can collect them.
    ASSERT_EQ(applyEdits(document, flags.ops, {}, error, [&](const std::string& line) { lines.push_back(line); }),
              ResultCode::Ok)
        << error;
    EXPECT_EQ(lines, (std::vector<std::string>{"frame 1: This image has 2 unique colors."}));
}

class RoutineCommandLine : public ::testing::Test {
protected:
    testing::TempDir dir;
    const std::string animation = testing::testDataPath("gif-test-suite/animated_loop.gif").string();
    const std::string still = testing::testDataPath("bmpsuite/g/rgb24.bmp").string();
};

TEST_F(RoutineCommandLine, EditCountsWithoutAnOutputAndDrawsText)
{
    // A report-only edit needs no -o. Four newline-ended lines are expected, the first for frame
    // 0.
    auto run = testing::runQuill(dir, {"edit", animation, "--count-colors"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("frame 0: This image has ", 0), 0u) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4);
    EXPECT_EQ(testing::runQuill(dir, {"edit", still, "--invert"}).exitCode, 2) << "pixels change: -o is needed";

    const std::string out = (dir / "text.bmp").string();
    // --move 30,20 places the text, and its fill #0a0b0c is the colour searched for below.
    run = testing::runQuill(dir, {"edit", still, "-o", out, "--text", "Hi", "--size", "20", "--move", "30,20", "--fill",
                                  "#0a0b0c", "--shadow", "2,2,100,0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ImageFileRequest request;
    request.fileName = out;
    ASSERT_EQ(readImageFile(request), ResultCode::Ok);
    // The text lies where it was moved, in its colour (its anti-aliased edge
    // pixels mixed with the shadow).
    const RasterImage& saved = *request.frames[0].image;
    ImageFileRequest original;
    original.fileName = still;
    ASSERT_EQ(readImageFile(original), ResultCode::Ok);
    const auto rgb = testing::toRgb(saved), before = testing::toRgb(*original.frames[0].image);
    ASSERT_EQ(rgb.size(), before.size());
    // left and top start at the far edges, so each inked pixel can only lower them.
    int inked = 0, left = saved.width(), top = saved.height();
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x) {
            // toRgb yields 3 bytes per pixel in row order, so pixel (x, y) starts at 3 * (y *
            // width + x).
            const size_t i = size_t(3 * (y * saved.width() + x));
            const uint8_t* p = &rgb[i];
            // The ink colour must be absent from the original, or an original pixel could be
            // mistaken for text.
            ASSERT_FALSE(before[i] == 10 && before[i + 1] == 11 && before[i + 2] == 12) << "not in the picture before";
            if (p[0] == 10 && p[1] == 11 && p[2] == 12) {
                ++inked;
                left = std::min(left, x);
                top = std::min(top, y);
            }
        }
    // More than 20 exact-colour pixels show that text was drawn. The top-left inked pixel may sit
    // at the move point or one pixel right of or below it.
    EXPECT_GT(inked, 20);
    EXPECT_TRUE(left == 30 || left == 31) << left;
    EXPECT_TRUE(top == 20 || top == 21) << top;

    // The shadow needs 24-bit pixels, so the 8-bit palette BMP is refused with exit 1. The message
    // starts with the flag and its value.
    run = testing::runQuill(dir, {"edit", testing::testDataPath("bmpsuite/g/pal8.bmp").string(), "-o", out,
                                  "--overwrite", "--shadow", "2,2"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("--shadow 2,2: needs a 24-bit image, not 8-bit indexed colour"), std::string::npos)
        << run.err;
}

TEST_F(RoutineCommandLine, OptimizeWritesEveryFrameAndChecksItsFlags)
{
    const std::string out = (dir / "small.gif").string();
    // optimize must keep every frame, make frame 1 no wider and keep the file no larger than the
    // input.
    auto run = testing::runQuill(dir, {"optimize", animation, "-o", out, "--no-icon"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ImageFileRequest original, optimized;
    original.fileName = animation;
    optimized.fileName = out;
    ASSERT_EQ(readImageFile(original), ResultCode::Ok);
    ASSERT_EQ(readImageFile(optimized), ResultCode::Ok);
    ASSERT_EQ(optimized.frames.size(), original.frames.size());
    EXPECT_LE(optimized.frames[1].image->width(), original.frames[1].image->width());
    EXPECT_LE(fs::file_size(out), fs::file_size(animation));

    // With a global web palette, every saved frame's palette is expected to have 256 entries.
    run = testing::runQuill(dir, {"optimize", animation, "-o", out, "--overwrite", "--method", "none",
                                  "--global-palette", "--palette", "web", "--dither", "none"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The request is emptied first, so the frames checked come only from the new file.
    optimized.frames.clear();
    ASSERT_EQ(readImageFile(optimized), ResultCode::Ok);
    for (const Frame& f : optimized.frames)
        EXPECT_EQ(testing::paletteOf(*f.image).size(), 256u);

    // Each of these is a usage error with exit 2: --colors 8, --method best, no -o, and --mode
    // combined with --global-palette.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"optimize", animation, "-o", out, "--colors", "8"},
          {"optimize", animation, "-o", out, "--method", "best"},
          {"optimize", animation},
          {"optimize", animation, "-o", out, "--global-palette", "--mode", "gray"}})
        EXPECT_EQ(testing::runQuill(dir, args).exitCode, 2) << args.back();
    // The file from the earlier runs exists, so without --overwrite the write is refused with exit
    // 1, not 2.
    EXPECT_EQ(testing::runQuill(dir, {"optimize", animation, "-o", out}).exitCode, 1) << "exists without --overwrite";
}

} // namespace
} // namespace quill::cli
