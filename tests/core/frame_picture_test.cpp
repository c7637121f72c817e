/*
 * Tests how the frames of an animation are layered according to their disposal method. frameAt
 * sets a frame's image, position and disposal, and solid fills a 24-bit image with one colour,
 * with an optional checkerboard mask. buildFramePicture fills a LayerStack with the layers that
 * one frame shows. composeFrames renders every frame into a new list, cropping each to its opaque
 * part, and leaves the list empty when the abort callback returns true.
 */
#include "core/frame_picture.h"

#include <gtest/gtest.h>

#include "tests/support/image_helpers.h"

namespace quill {
namespace {

// A 24-bit image of one colour; with `holes`, a mask whose pixels with
// x + y odd are transparent.
ImageRef solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool holes = false)
{
    auto image = RasterImage::make(w, h, 24);
    if (holes)
        image->createMask();
    ImageLock lock(*image);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = lock.row(y) + 3 * x;
            p[0] = r, p[1] = g, p[2] = b;
            if (holes)
                lock.maskRow(y)[x] = (x + y) % 2 ? 0 : 255;
        }
    return image;
}

Frame frameAt(ImageRef image, int left, int top, int disposal)
{
    Frame f;
    f.image = std::move(image);
    f.left = int16_t(left);
    f.top = int16_t(top);
    // Disposal is shifted left by two into the control byte, so disposal 2 gives 0x08; the other
    // bits start at zero.
    f.controlByte = control::withDisposal(0, disposal);
    return f;
}

TEST(FramePicture, DisposalDecidesWhatStaysVisible)
{
    // Disposals 0 and 1 keep a frame visible under later frames, and 2 and 3 do not; 0x01 and 0x0B
    // show that the low bits do not change the answer.
    const struct {
        uint8_t controlByte;
        bool stays;
    } rules[] = {{0x00, true}, {0x04, true}, {0x08, false}, {0x0C, false}, {0x01, true}, {0x0B, false}};
    for (const auto& r : rules)
        EXPECT_EQ(staysVisible(r.controlByte), r.stays) << int(r.controlByte);

    // Disposal 1, 2, 1: frame 2 shows frames 0 and 2, not 1.
    FrameList frames = {frameAt(solid(2, 2, 1, 0, 0), 0, 0, 1), frameAt(solid(2, 2, 2, 0, 0), 3, 0, 2),
                        frameAt(solid(2, 2, 3, 0, 0), 6, 0, 1)};
    frames[2].floating = solid(1, 1, 4, 0, 0);
    // floatRect's left and top (1, 2) are offsets from the frame's position (6, 0), which puts the
    // 1 x 1 selection at (7, 2); bounds have inclusive right and bottom edges, hence {7, 2, 7, 2}.
    frames[2].floatRect = {1, 2, 2, 3};
    // Frame 0 (disposal 1) stays and frame 1 (disposal 2) does not, so frame 2's picture is frame
    // 0, then frame 2 itself, then its floating selection as the top layer.
    LayerStack stack;
    buildFramePicture(frames, 2, 10, 10, stack);
    ASSERT_EQ(stack.count(), 3);
    EXPECT_EQ(stack.layer(0).bounds().left, 0);
    EXPECT_EQ(stack.layer(1).bounds().left, 6);
    EXPECT_EQ(stack.layer(2).bounds(), (Rect{7, 2, 7, 2})) << "the selection, at the frame plus its offset";
    // Only frame 0 comes before frame 1, and it stays, giving two layers; frame 1's own disposal 2
    // does not hide it.
    buildFramePicture(frames, 1, 10, 10, stack);
    EXPECT_EQ(stack.count(), 2) << "a frame always shows itself";
    // The last argument leaves out earlier frames, so only frame 2's image and its selection
    // remain.
    buildFramePicture(frames, 2, 10, 10, stack, true);
    EXPECT_EQ(stack.count(), 2) << "current frame only: its image and selection";
}

TEST(FramePicture, ComposeRendersEachFrameWithWhatItShows)
{
    // Frame 0 is 4 x 4 red at the origin, frame 1 is 2 x 2 blue at (1, 1), frame 2 is 3 x 3 green
    // with holes at (5, 5), and frame 3 has no image.
    FrameList frames = {frameAt(solid(4, 4, 255, 0, 0), 0, 0, 1), frameAt(solid(2, 2, 0, 0, 255), 1, 1, 2),
                        frameAt(solid(3, 3, 0, 255, 0, true), 5, 5, 0), Frame{}};
    frames[1].delay = 25;
    frames[1].selected = true;
    // kTransparent (0x01) and kUserInput (0x02) added to disposal 2's 0x08 give 0x0B; the composed
    // frame keeps 0x0A.
    frames[1].controlByte |= control::kTransparent | control::kUserInput;
    FrameList out;
    // Default Callbacks never abort, so every frame is composed and out gets one entry per input
    // frame.
    ASSERT_EQ(composeFrames(frames, 10, 10, {}, out), ResultCode::Ok);
    ASSERT_EQ(out.size(), 4u);

    // Frame 1 over frame 0: 4 x 4 at (0, 0), opaque, so without a mask.
    ASSERT_TRUE(out[1].image);
    EXPECT_EQ(out[1].image->width(), 4);
    EXPECT_FALSE(out[1].image->hasMask());
    EXPECT_EQ(out[1].left, 0);
    // Delay and selection are copied unchanged from the source frame.
    EXPECT_EQ(out[1].delay, 25);
    EXPECT_TRUE(out[1].selected);
    EXPECT_EQ(out[1].controlByte, 0x0A) << "disposal and user input kept, transparency bit cleared";
    const std::vector<uint8_t> rgb = testing::toRgb(*out[1].image);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[3 * 5 + 2], 255) << "pixel (1, 1) is frame 1's blue";

    // Frame 2 (disposal 0, with holes) over frame 0 (frame 1 is gone): the
    // union, with the transparent corner left in, so some pixels transparent.
    ASSERT_TRUE(out[2].image);
    // Frame 0 covers columns 0 to 3 and frame 2 covers columns 5 to 7, so the union is 8 wide; the
    // checkerboard holes keep the transparency bit set.
    EXPECT_EQ(out[2].image->width(), 8);
    EXPECT_TRUE(out[2].controlByte & control::kTransparent);

    // An empty frame over nothing that stays: frame 0 shows through.
    ASSERT_TRUE(out[3].image);
    // Frames 0 and 2 both keep a disposal that stays, so frame 3's picture is again their 8-wide
    // union.
    EXPECT_EQ(out[3].image->width(), 8);
}

TEST(FramePicture, ComposeCutsToTheOpaquePartAndDropsEmptyPictures)
{
    // The new mask starts all zero, so only the pixel set below is opaque.
    auto edge = RasterImage::make(6, 6, 24);
    edge->createMask();
    {
        ImageLock lock(*edge);
        lock.maskRow(2)[3] = 255; // one opaque pixel
    }
    auto clear = RasterImage::make(3, 3, 24);
    clear->createMask();
    FrameList frames = {frameAt(std::move(edge), 10, 20, 2), frameAt(std::move(clear), 1, 1, 2)};
    FrameList out;
    ASSERT_EQ(composeFrames(frames, 40, 40, {}, out), ResultCode::Ok);
    ASSERT_TRUE(out[0].image);
    // The opaque pixel (3, 2) of the frame placed at (10, 20) becomes a 1 x 1 image at (13, 22).
    EXPECT_EQ(out[0].image->width(), 1);
    EXPECT_EQ(out[0].left, 13);
    EXPECT_EQ(out[0].top, 22);
    EXPECT_FALSE(out[1].image) << "a fully transparent picture has no image";
    // Without an image the position resets to zero; frame 0 is hidden by its disposal 2, so
    // nothing else shows.
    EXPECT_EQ(out[1].left, 0);

    Callbacks stop;
    stop.abort = [] { return true; };
    // An abort discards everything produced so far, leaving out empty rather than partly filled.
    EXPECT_EQ(composeFrames(frames, 40, 40, stop, out), ResultCode::Aborted);
    EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace quill
