// quill render: the desktop view's picture of a frame, written as a file.
#include <gtest/gtest.h>

#include <array>

#include "formats/image_file.h"
#include "tests/cli/run_quill.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;

// An 8-bit image of one palette colour; `hole` makes pixel (0, 0) transparent.
ImageRef indexed(int w, int h, PaletteEntry color, bool hole)
{
    // The helper expects a new 8-bit image to hold index 0 everywhere, so setting palette entry 0
    // colours the whole frame.
    auto image = RasterImage::make(w, h, 8);
    ImageLock lock(*image);
    lock.palette()[0] = color;
    // The mask is first filled with 0xFF, every pixel opaque. Clearing the top bit of row 0's
    // first byte then makes only pixel (0, 0) transparent, because the render below sees frame 0
    // through that pixel.
    if (hole) {
        image->createMask();
        ImageLock withMask(*image);
        for (int y = 0; y < h; ++y)
            std::fill(withMask.maskRow(y), withMask.maskRow(y) + image->maskRowBytes(), uint8_t(0xFF));
        withMask.maskRow(0)[0] &= 0x7F;
    }
    return image;
}

// A GIF on an 8 x 4 screen: frame 0 red 4 x 4 at (0, 0), kept; frame 1
// blue 2 x 2 at (2, 2) with its top-left pixel transparent.
fs::path writeAnimation(const testing::TempDir& dir)
{
    ImageFileRequest request;
    request.fileName = dir / "anim.gif";
    request.screenWidth = 8;
    request.screenHeight = 4;
    request.frames.resize(2);
    request.frames[0].image = indexed(4, 4, PaletteEntry{0, 0, 255, 0}, false);
    // With do-not-dispose, frame 0 stays on screen beneath frame 1, which the checks at output (0,
    // 0) and (5, 5) rely on.
    request.frames[0].controlByte = control::withDisposal(0, control::kDoNotDispose);
    request.frames[1].image = indexed(2, 2, PaletteEntry{255, 0, 0, 0}, true);
    request.frames[1].left = 2;
    request.frames[1].top = 2;
    // Only the transparent bit is set here, with no disposal method added.
    request.frames[1].controlByte = control::kTransparent;
    EXPECT_EQ(writeImageFile(request, OverwriteMode::Replace), ResultCode::Ok);
    return request.fileName;
}

std::array<int, 3> rgbAt(const RasterImage& image, int x, int y)
{
    ConstImageLock lock(image);
    // Rows are read as 3 bytes per pixel, so callers must pass a 24-bit image; the test asserts
    // that before using this helper.
    const uint8_t* p = lock.row(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

TEST(Render, WritesTheViewOfAFrameAtAZoom)
{
    testing::TempDir dir;
    const fs::path anim = writeAnimation(dir);
    const fs::path out = dir / "frame1.bmp";
    // Zoom 2 turns the 8 x 4 screen into 16 x 8. Frame 1's transparent pixel at screen (2, 2)
    // covers output (4, 4) to (5, 5), and its opaque pixel at (3, 3) covers (6, 6).
    const Outcome run = testing::runQuill(dir, {"render", anim.string(), "-o", out.string(), "--zoom", "2",
                                                "--frame", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    ImageFileRequest back;
    back.fileName = out;
    ASSERT_EQ(readImageFile(back), ResultCode::Ok);
    const RasterImage& image = *back.frames.at(0).image;
    EXPECT_EQ(image.width(), 16);
    EXPECT_EQ(image.height(), 8);
    EXPECT_EQ(image.bitsPerPixel(), 24);
    EXPECT_EQ(rgbAt(image, 0, 0), (std::array<int, 3>{255, 0, 0})) << "frame 0 below";
    EXPECT_EQ(rgbAt(image, 5, 5), (std::array<int, 3>{255, 0, 0})) << "through frame 1's transparent pixel";
    EXPECT_EQ(rgbAt(image, 6, 6), (std::array<int, 3>{0, 0, 255})) << "frame 1";
    // Output (12, 0) is screen pixel (6, 0), which lies outside both frames, so the view's
    // checkerboard shows there.
    EXPECT_EQ(rgbAt(image, 12, 0), (std::array<int, 3>{192, 192, 255})) << "the checkerboard where nothing is";

    // A second run refuses to replace the file unless asked to.
    EXPECT_EQ(testing::runQuill(dir, {"render", anim.string(), "-o", out.string()}).exitCode, 1);
    // The same command with --overwrite replaces the existing file and succeeds.
    EXPECT_EQ(testing::runQuill(dir, {"render", anim.string(), "-o", out.string(), "--overwrite"}).exitCode, 0);
}

TEST(Render, UsageErrors)
{
    testing::TempDir dir;
    const std::string anim = writeAnimation(dir).string();
    const std::string out = (dir / "out.bmp").string();
    const struct {
        std::vector<std::string> args;
        const char* inError;
    } cases[] = {
        {{"render", anim}, "-o OUTPUT"},
        {{"render", anim, "-o", out, "--zoom", "1/17"}, "--zoom takes"},
        {{"render", anim, "-o", out, "--zoom", "3x"}, "not '3x'"},
        {{"render", anim, "-o", out, "--frame", "2"}, "--frame 2 is outside"},
        {{"render", "-o", out}, "one INPUT"},
    };
    // Each usage error exits with 2, apart from the 1 used for a refused overwrite, and its
    // message must contain the listed text. --frame 2 is refused because the animation has only
    // frames 0 and 1.
    for (const auto& c : cases) {
        const Outcome run = testing::runQuill(dir, c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.back();
        EXPECT_NE(run.err.find(c.inError), std::string::npos) << run.err;
    }
    // Every case stops before writing, so the output file never appears.
    EXPECT_FALSE(fs::exists(out));
}

} // namespace
} // namespace quill
