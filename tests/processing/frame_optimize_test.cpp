/*
 * Tests OptimizeFrames on the frame lists it receives and returns. The tests check worked examples
 * of what each method produces, the global-palette path with no optimization, and that every
 * composed picture is unchanged over awkward frames. A last test checks that an abort leaves the
 * output list as it was. frameOf and withPixel build frames, and optimize runs the call and checks
 * its code and frame count. pictures composes every frame with buildFramePicture and a LayerStack,
 * so the frames can be compared before and after optimization.
 */
#include "processing/frame_optimize.h"

#include <gtest/gtest.h>

#include "core/frame_picture.h"
#include "core/layer_stack.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::indexedImage;
using testing::rgb;
using testing::setOpacity;
using testing::uniformRgb;

// Narrows the position to int16_t and the delay to uint16_t, and starts the control byte from 0,
// so the disposal is the only thing set in it.
Frame frameOf(std::unique_ptr<RasterImage> image, int left, int top, int disposal, int delay = 10)
{
    Frame f;
    f.image = std::move(image);
    f.left = int16_t(left);
    f.top = int16_t(top);
    f.delay = uint16_t(delay);
    f.controlByte = control::withDisposal(0, disposal);
    return f;
}

// Writes three bytes at 3 * x, so it expects a 24-bit image; it returns the same image so calls
// can be nested, as in twoPixels.
std::unique_ptr<RasterImage> withPixel(std::unique_ptr<RasterImage> image, int x, int y, int r, int g, int b)
{
    ImageLock lock(*image);
    uint8_t* p = lock.row(y) + 3 * x;
    p[0] = uint8_t(r);
    p[1] = uint8_t(g);
    p[2] = uint8_t(b);
    return image;
}

// Uses EXPECT rather than ASSERT so the list still comes back; callers index it by frame position,
// which is why the count must match the input.
FrameList optimize(const FrameList& frames, int width, int height, OptimizeMethod method,
                   const GlobalPalette* palette = nullptr)
{
    FrameList out;
    EXPECT_EQ(OptimizeFrames(frames, width, height, method, palette, {}, out), ResultCode::Ok);
    EXPECT_EQ(out.size(), frames.size());
    return out;
}

// Every frame's picture on the whole canvas (opacity and colour per point).
std::vector<std::vector<uint8_t>> pictures(const FrameList& frames, int width, int height)
{
    std::vector<std::vector<uint8_t>> all;
    for (size_t i = 0; i < frames.size(); ++i) {
        LayerStack stack;
        buildFramePicture(frames, int(i), width, height, stack);
        // Points the stack leaves unrendered, and every point when the stack is empty, stay zero
        // in both buffers, which is a fully transparent picture.
        std::vector<uint8_t> color(size_t(width * height * 3)), opacity(size_t(width * height));
        if (stack.count())
            stack.render(Rect{0, 0, width - 1, height - 1}, color.data(), width * 3, opacity.data(), width);
        // Colour under zero opacity is cleared, so two pictures count as equal when they differ
        // only in hidden colour.
        for (size_t p = 0; p < opacity.size(); ++p)
            if (!opacity[p])
                color[3 * p] = color[3 * p + 1] = color[3 * p + 2] = 0;
        // Each picture holds width * height * 3 colour bytes followed by width * height opacity
        // bytes, which lets one vector comparison cover both.
        color.insert(color.end(), opacity.begin(), opacity.end());
        all.push_back(std::move(color));
    }
    return all;
}

TEST(OptimizeFrames, TheExamples)
{
    const int w = 40, h = 30;
    // An unchanged second frame loses its image and keeps its delay.
    FrameList same{frameOf(uniformRgb(w, h, 9, 9, 9), 0, 0, 1), frameOf(uniformRgb(w, h, 9, 9, 9), 0, 0, 1, 77)};
    FrameList out = optimize(same, w, h, OptimizeMethod::FrameDifferencing);
    // EXPECT_EQ here compares the image handles, so the first frame must come out holding the very
    // same image object.
    EXPECT_EQ(out[0].image, same[0].image);
    EXPECT_FALSE(out[1].image);
    EXPECT_EQ(out[1].delay, 77);
    EXPECT_EQ(control::disposal(out[1].controlByte), 1);

    // One different pixel becomes a 1 x 1 image there, with either method.
    FrameList onePixel{frameOf(uniformRgb(w, h, 9, 9, 9), 0, 0, 1),
                       frameOf(withPixel(uniformRgb(w, h, 9, 9, 9), 17, 4, 1, 2, 3), 0, 0, 1)};
    for (OptimizeMethod method : {OptimizeMethod::FrameDifferencing, OptimizeMethod::BoundingRectangle}) {
        out = optimize(onePixel, w, h, method);
        ASSERT_TRUE(out[1].image);
        EXPECT_EQ(out[1].image->width(), 1);
        EXPECT_EQ(out[1].image->height(), 1);
        EXPECT_EQ(out[1].left, 17);
        EXPECT_EQ(out[1].top, 4);
        EXPECT_FALSE(out[1].image->hasMask());
        EXPECT_EQ(testing::toRgb(*out[1].image), (std::vector<uint8_t>{1, 2, 3}));
    }

    // Two far-apart pixels: the rectangle between them; differencing makes
    // the rest transparent and marks the frame transparent.
    FrameList twoPixels{
        frameOf(uniformRgb(w, h, 9, 9, 9), 0, 0, 1),
        frameOf(withPixel(withPixel(uniformRgb(w, h, 9, 9, 9), 2, 3, 1, 1, 1), 30, 20, 2, 2, 2), 0, 0, 1)};
    // The changed points are (2, 3) and (30, 20), so the rectangle spans 30 - 2 + 1 = 29 columns
    // and 20 - 3 + 1 = 18 rows. Of its 522 points, only the first (top-left) and the last
    // (bottom-right) stay opaque.
    out = optimize(twoPixels, w, h, OptimizeMethod::FrameDifferencing);
    ASSERT_TRUE(out[1].image);
    EXPECT_EQ(out[1].left, 2);
    EXPECT_EQ(out[1].top, 3);
    EXPECT_EQ(out[1].image->width(), 29);
    EXPECT_EQ(out[1].image->height(), 18);
    EXPECT_TRUE(out[1].controlByte & control::kTransparent);
    const auto opacity = testing::toOpacity(*out[1].image);
    EXPECT_EQ(std::count(opacity.begin(), opacity.end(), 255), 2);
    EXPECT_EQ(opacity.front(), 255);
    EXPECT_EQ(opacity.back(), 255);
    // Bounding rectangle keeps the same 29 x 18 area but sends it fully opaque, with no mask and
    // no transparent flag.
    out = optimize(twoPixels, w, h, OptimizeMethod::BoundingRectangle);
    EXPECT_FALSE(out[1].image->hasMask());
    EXPECT_FALSE(out[1].controlByte & control::kTransparent);

    // A first frame that is restored to the background does not count as
    // shown: the equal second frame stays whole.
    FrameList disposed{frameOf(uniformRgb(w, h, 9, 9, 9), 0, 0, 2), frameOf(uniformRgb(w, h, 9, 9, 9), 0, 0, 1)};
    // The second frame keeps its own image handle, so nothing was cut from it.
    out = optimize(disposed, w, h, OptimizeMethod::FrameDifferencing);
    EXPECT_EQ(out[1].image, disposed[1].image);
}

TEST(OptimizeFrames, GlobalPaletteOnly)
{
    // Adaptive 256 over all frames: every frame 8-bit with one palette.
    FrameList frames{frameOf(uniformRgb(4, 4, 200, 0, 0), 0, 0, 1),
                     frameOf(indexedImage(2, 2, 4, {rgb(0, 0, 255), rgb(0, 255, 0)}, {0, 1, 1, 0}), 1, 1, 1),
                     frameOf(testing::makePatternImage(20, 20, 24, 5), 0, 0, 1)}; // many colours
    frames[1].floating = uniformRgb(1, 1, 7, 7, 7);
    frames[1].floatRect = {3, 0, 4, 1};
    // BuildGlobalPalette reports through code, and only the presence of its result is checked.
    ResultCode code = ResultCode::Ok;
    const auto global =
        BuildGlobalPalette(frames, IndexedOptions(PaletteKind::Adaptive, 256, DitherKind::Diffusion), {}, code);
    ASSERT_TRUE(global);
    // OptimizeMethod::None with a palette remaps each frame only, so frame sizes and positions
    // stay as they are apart from the merged selection.
    const FrameList out = optimize(frames, 20, 20, OptimizeMethod::None, &*global);
    for (const Frame& f : out) {
        ASSERT_TRUE(f.image);
        EXPECT_FALSE(f.floating);
        EXPECT_EQ(f.image->bitsPerPixel(), 8);
        EXPECT_EQ(testing::paletteOf(*f.image), testing::paletteOf(*out[0].image));
    }
    // The source image of this frame is 2 wide, so a width of 4 can only come from the floating
    // selection being merged into it.
    EXPECT_EQ(out[1].image->width(), 4); // the selection merged in
    // Colours the palette holds exactly come through unchanged.
    EXPECT_EQ(testing::toRgb(*out[0].image), testing::toRgb(*frames[0].image));
}

// The displayed pictures never change, over masks of both kinds, partial
// opacity, selections, frames outside the canvas and every disposal.
TEST(OptimizeFrames, EveryPictureStaysTheSame)
{
    const int w = 12, h = 9;
    auto base = testing::makePatternImage(w, h, 8, 3);
    // Starts from base (8-bit) or from a fresh 24-bit pattern, then overwrites about one point in
    // five with another pattern's bytes. For example, seed 2 at x = 0, y = 1 gives 0 + 3 + 2 = 5,
    // which is copied.
    auto changedCopy = [&](uint32_t seed, int bpp) {
        auto image = bpp == 8 ? base->clone() : testing::makePatternImage(w, h, 24, 3);
        auto other = testing::makePatternImage(w, h, bpp, seed, true);
        ImageLock a(*image), b(*other);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x * 7 + y * 3 + int(seed)) % 5 == 0)
                    std::copy_n(b.row(y) + x * bpp / 8, bpp / 8, a.row(y) + x * bpp / 8);
        return image;
    };
    FrameList frames;
    frames.push_back(frameOf(base->clone(), 0, 0, 1));
    frames.push_back(frameOf(changedCopy(2, 8), 0, 0, 0));
    // Frames cover disposals 0 to 3, a frame partly left of the canvas, a selection partly outside
    // it, and an empty Frame.
    frames.push_back(frameOf(testing::makePatternImage(5, 4, 24, 4, true), 3, 2, 2)); // partial opacity
    frames.push_back(frameOf(testing::makePatternImage(6, 6, 4, 5, true), -2, 5, 3)); // half outside
    frames.push_back(frameOf(changedCopy(6, 24), 0, 0, 1));
    frames.push_back(frameOf(testing::makePatternImage(4, 3, 24, 7, true), 8, 1, 1));
    frames.back().floating = testing::makePatternImage(3, 3, 24, 8, true);
    frames.back().floatRect = {-2, 4, 1, 7};
    frames.push_back(Frame{});
    // The last two frames are built identically, so the final frame shows nothing new and must
    // lose its image under either method.
    frames.push_back(frameOf(changedCopy(9, 24), 0, 0, 1));
    frames.push_back(frameOf(changedCopy(9, 24), 0, 0, 1));

    // The expected pictures come from the unoptimized list once and serve both methods.
    const auto want = pictures(frames, w, h);
    for (OptimizeMethod method : {OptimizeMethod::FrameDifferencing, OptimizeMethod::BoundingRectangle}) {
        const FrameList out = optimize(frames, w, h, method);
        const auto have = pictures(out, w, h);
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(have[i], want[i]) << "frame " << i << " method " << int(method);
        EXPECT_FALSE(out.back().image);
    }

    // A half-transparent frame shown again over itself is not unchanged: the
    // two together are more opaque than one.
    auto half = uniformRgb(3, 3, 50, 60, 70);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            setOpacity(*half, x, y, 128);
    // Opacity 128 composed twice is more opaque than once, so dropping the second frame as
    // unchanged would alter its picture.
    FrameList twice{frameOf(half->clone(), 0, 0, 1), frameOf(half->clone(), 0, 0, 1)};
    EXPECT_EQ(pictures(optimize(twice, 3, 3, OptimizeMethod::FrameDifferencing), 3, 3), pictures(twice, 3, 3));
}

TEST(OptimizeFrames, AbortLeavesNothing)
{
    FrameList frames{frameOf(uniformRgb(4, 4, 1, 1, 1), 0, 0, 1), frameOf(uniformRgb(4, 4, 2, 2, 2), 0, 0, 1)};
    // Output starts with one frame so the test can see that an aborted call leaves it untouched.
    FrameList out{Frame{}};
    int polls = 0;
    // The first member returns true on its second poll, which stops the work partway; the second
    // member is left empty.
    const Callbacks stopAtSecond{[&] { return ++polls == 2; }, nullptr};
    EXPECT_EQ(OptimizeFrames(frames, 4, 4, OptimizeMethod::FrameDifferencing, nullptr, stopAtSecond, out),
              ResultCode::Aborted);
    EXPECT_EQ(out.size(), 1u);
}

} // namespace
} // namespace quill
