#include "edit/view_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/image_helpers.h"

namespace quill::edit {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kLightBlue = 0xFFC0C0FF;
constexpr uint32_t kBlack = 0xFF000000;

// A 24-bit image of one colour; opacity below 255 gives it a byte mask.
ImageRef solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t opacity = 255)
{
    auto image = RasterImage::make(w, h, 24);
    if (opacity != 255)
        image->createMask();
    ImageLock lock(*image);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = lock.row(y) + 3 * x;
            p[0] = r;
            p[1] = g;
            p[2] = b;
            if (opacity != 255)
                lock.maskRow(y)[x] = opacity;
        }
    return image;
}

Frame frameOf(ImageRef image, int left, int top, int disposal = control::kNoDisposal)
{
    Frame f;
    f.image = std::move(image);
    f.left = int16_t(left);
    f.top = int16_t(top);
    f.controlByte = control::withDisposal(0, disposal);
    return f;
}

// The whole picture as one block of rows.
struct Rendered {
    int width = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Rendered render(const ViewPicture& picture, int zoom, RenderRequest request = {})
{
    const Size size = displaySize(picture.canvas(), zoom);
    request.picture = size;
    request.area = {0, 0, size.width, size.height};
    Rendered out;
    out.width = size.width;
    out.pixels.resize(size_t(size.width) * size_t(size.height));
    EXPECT_TRUE(renderPicture(picture, request, [&](int top, int rows, const uint32_t* p) {
        std::copy(p, p + size_t(rows) * size_t(size.width), out.pixels.begin() + ptrdiff_t(top) * size.width);
    }));
    return out;
}

TEST(ViewRenderer, CheckerboardBehindTransparentPixels)
{
    FrameList frames{frameOf(solid(40, 20, 9, 9, 9, 0), 0, 0)};
    ViewPicture picture;
    picture.build(frames, 40, 20, 0);
    const Rendered r = render(picture, 1);
    EXPECT_EQ(r.at(0, 0), kLightBlue);
    EXPECT_EQ(r.at(15, 15), kLightBlue);
    EXPECT_EQ(r.at(16, 0), kWhite);
    EXPECT_EQ(r.at(0, 16), kWhite);
    EXPECT_EQ(r.at(16, 16), kLightBlue);
    EXPECT_EQ(r.at(39, 19), kWhite);
    EXPECT_EQ(r.at(39, 0), kLightBlue);
    // Squares of another size (a screen of pixel ratio 2), and the white
    // backdrop of printing.
    RenderRequest twice;
    twice.checkerSquare = 32;
    EXPECT_EQ(render(picture, 1, twice).at(31, 0), kLightBlue);
    RenderRequest print;
    print.checkerSquare = 0;
    EXPECT_EQ(render(picture, 1, print).at(3, 3), kWhite);
}

// Frame 0 red, kept; frame 1 green, removed after its display; frame 2
// half-opaque blue partly over the red and partly over nothing, with an
// opaque white floating selection.
FrameList layeredFrames()
{
    FrameList frames;
    frames.push_back(frameOf(solid(4, 4, 255, 0, 0), 0, 0, control::kDoNotDispose));
    frames.push_back(frameOf(solid(2, 2, 0, 255, 0), 2, 2, control::kRestoreBackground));
    frames.push_back(frameOf(solid(3, 2, 0, 0, 255, 128), 3, 1));
    frames.back().floating = solid(1, 1, 255, 255, 255);
    frames.back().floatRect = {-1, 1, 0, 2}; // at (2, 2) on the screen
    return frames;
}

TEST(ViewRenderer, ComposesTheFramesBelowAndTheSelection)
{
    const FrameList frames = layeredFrames();
    ViewPicture picture;
    ASSERT_TRUE(picture.build(frames, 6, 4, 2));
    const Rendered r = render(picture, 1);
    EXPECT_EQ(r.at(0, 0), packPixel(255, 0, 0)) << "frame 0 stays under frame 2";
    EXPECT_EQ(r.at(3, 3), packPixel(255, 0, 0)) << "frame 1 is gone after its display";
    // Blue at 128 over opaque red: (255*255 - 128*255) / 255 = 127 red, 128 blue.
    EXPECT_EQ(r.at(3, 1), packPixel(127, 0, 128));
    // Blue at 128 over nothing, over the light blue square:
    // red and green (0*128 + 192*127) / 255 = 95, blue 255.
    EXPECT_EQ(r.at(4, 1), packPixel(95, 95, 255));
    EXPECT_EQ(r.at(2, 2), packPixel(255, 255, 255)) << "the floating selection is on top";
    EXPECT_EQ(r.at(5, 3), kLightBlue);

    LayerSample s;
    EXPECT_TRUE(picture.sample(4, 1, s));
    EXPECT_EQ(s.opacity, 128);
    EXPECT_EQ(s.blue, 255);

    // Show Current Frame Only: the red frame below is not drawn.
    ASSERT_TRUE(picture.build(frames, 6, 4, 2, true));
    const Rendered alone = render(picture, 1);
    EXPECT_EQ(alone.at(0, 0), kLightBlue);
    EXPECT_EQ(alone.at(3, 1), packPixel(95, 95, 255));
}

TEST(ViewRenderer, FlattensSeveralFramesBelowOnce)
{
    // Two half-opaque frames below the current one: the view flattens them
    // into one image and then composites the frame over that image.
    FrameList frames;
    frames.push_back(frameOf(solid(2, 1, 200, 0, 0, 100), 0, 0));
    frames.push_back(frameOf(solid(2, 1, 0, 200, 0, 100), 1, 0));
    frames.push_back(frameOf(solid(1, 1, 0, 0, 200, 100), 1, 0));
    ViewPicture picture;
    ASSERT_TRUE(picture.build(frames, 3, 1, 2));
    EXPECT_EQ(picture.layers().count(), 2);

    LayerStack below(3, 1);
    below.addImage(*frames[0].image, 0, 0);
    below.addImage(*frames[1].image, 1, 0);
    ASSERT_TRUE(below.beginAll());
    LayerSample flat, blue, want;
    below.composite(1, 0, flat);
    below.endAll();
    // The frame over the flattened point, by the same "over".
    auto flatImage = solid(1, 1, flat.red, flat.green, flat.blue, flat.opacity);
    LayerStack two(3, 1);
    two.addImage(*flatImage, 1, 0);
    two.addImage(*frames[2].image, 1, 0);
    ASSERT_TRUE(two.beginAll());
    two.composite(1, 0, want);
    two.endAll();
    ASSERT_TRUE(picture.sample(1, 0, blue));
    EXPECT_EQ(blue.opacity, want.opacity);
    EXPECT_EQ(blue.red, want.red);
    EXPECT_EQ(blue.green, want.green);
    EXPECT_EQ(blue.blue, want.blue);
}

TEST(ViewRenderer, ZoomMapsTargetPixelsToCanvasPoints)
{
    auto image = testing::makePatternImage(7, 5, 24);
    const std::vector<uint8_t> rgb = testing::toRgb(*image);
    FrameList frames{frameOf(std::move(image), 0, 0)};
    ViewPicture picture;
    picture.build(frames, 7, 5, 0);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &rgb[size_t(y * 7 + x) * 3];
        return packPixel(p[0], p[1], p[2]);
    };
    const Rendered x3 = render(picture, 3);
    EXPECT_EQ(x3.width, 21);
    EXPECT_EQ(x3.at(0, 0), pixel(0, 0));
    EXPECT_EQ(x3.at(2, 2), pixel(0, 0));
    EXPECT_EQ(x3.at(3, 2), pixel(1, 0));
    EXPECT_EQ(x3.at(20, 14), pixel(6, 4));
    // 1/2: 3 x 2 target pixels, column x shows canvas column 7 * x / 3.
    const Rendered half = render(picture, -2);
    EXPECT_EQ(half.width, 3);
    EXPECT_EQ(half.at(1, 1), pixel(2, 2));
    EXPECT_EQ(half.at(2, 1), pixel(4, 2));
}

TEST(ViewRenderer, BandsAndAreasGiveTheSamePixels)
{
    auto image = testing::makePatternImage(30, 23, 8, 7, true);
    FrameList frames{frameOf(std::move(image), 0, 0)};
    ViewPicture picture;
    picture.build(frames, 30, 23, 0);
    const Rendered whole = render(picture, 2);

    RenderRequest request;
    request.picture = displaySize(picture.canvas(), 2);
    request.area = {5, 7, 40, 30};
    request.bandRows = 8;
    std::vector<int> tops;
    ASSERT_TRUE(renderPicture(picture, request, [&](int top, int rows, const uint32_t* p) {
        tops.push_back(top);
        for (int i = 0; i < rows; ++i)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(p[i * 40 + x], whole.at(5 + x, 7 + top + i)) << "at " << 5 + x << "," << 7 + top + i;
    }));
    EXPECT_EQ(tops, (std::vector<int>{0, 8, 16, 24}));
}

TEST(ViewRenderer, SelectionEdges)
{
    // An 8 x 8 gray image with a 4 x 4 selection at (2, 2) whose centre
    // (one pixel) is not selected.
    FrameList frames{frameOf(solid(8, 8, 128, 128, 128), 0, 0)};
    auto selection = RasterImage::make(3, 3, 24);
    selection->createMask();
    {
        ImageLock lock(*selection);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                std::fill(lock.row(y) + 3 * x, lock.row(y) + 3 * x + 3, uint8_t(100));
                lock.maskRow(y)[x] = (x == 1 && y == 1) ? 0 : 255;
            }
    }
    frames[0].floating = std::move(selection);
    frames[0].floatRect = {2, 2, 5, 5};
    ViewPicture picture;
    picture.build(frames, 8, 8, 0);

    RenderRequest request;
    request.edgePhase = 0;
    const Rendered r = render(picture, 2, request);
    // At x 2 the selection covers target pixels 4 .. 9; its outline is their
    // ring, and the hole at target 6 .. 7 is ringed too.
    auto isEdge = [&](int x, int y) { return r.at(x, y) == kWhite || r.at(x, y) == kBlack; };
    EXPECT_TRUE(isEdge(4, 4));
    EXPECT_TRUE(isEdge(9, 9));
    EXPECT_TRUE(isEdge(5, 6)) << "beside the hole";
    EXPECT_FALSE(isEdge(5, 5)) << "inside, away from every edge";
    EXPECT_FALSE(isEdge(3, 4)) << "outside";
    EXPECT_FALSE(isEdge(6, 6)) << "the hole itself";
    // Dashes: white where (phase + x + y) & 4.
    EXPECT_EQ(r.at(4, 4), kBlack);  // 8 & 4 = 0
    EXPECT_EQ(r.at(4, 6), kBlack);  // 10 & 4 = 0
    EXPECT_EQ(r.at(4, 8), kWhite);  // 12 & 4 = 4
    request.edgePhase = 4;
    EXPECT_EQ(render(picture, 2, request).at(4, 4), kWhite);
}

} // namespace
} // namespace quill::edit
