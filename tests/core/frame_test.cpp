/*
 * Checks the defaults of frames from makeFrames, that copying a Frame shares its image through the
 * shared pointer so the image outlives the list, and how the disposal method is packed into the
 * control byte.
 */
#include "core/frame.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(Frame, NewFramesAreEmptyWithPreviewShown)
{
    FrameList frames = makeFrames(3);
    ASSERT_EQ(frames.size(), 3u);
    for (const Frame& f : frames) {
        EXPECT_FALSE(f.image);
        EXPECT_FALSE(f.floating);
        EXPECT_EQ(f.left, 0);
        EXPECT_EQ(f.top, 0);
        EXPECT_EQ(f.delay, 0);
        EXPECT_EQ(f.controlByte, 0);
        EXPECT_EQ(f.floatRect, Rect{});
        EXPECT_FALSE(f.busy);
        EXPECT_FALSE(f.selected);
        EXPECT_TRUE(f.showPreview);
    }
}

TEST(Frame, CopiesShareImagesAndOutliveTheList)
{
    auto image = std::make_shared<RasterImage>();
    image->create(2, 2, 8);
    Frame kept;
    {
        FrameList frames = makeFrames(1);
        frames[0].image = image;
        kept = frames[0];
        // There are three owners: the local pointer, the frame in the list and the copy in kept.
        EXPECT_EQ(image.use_count(), 3);
    }
    EXPECT_EQ(kept.image.get(), image.get());
    // Destroying the list drops one reference, and kept still holds the same image.
    EXPECT_EQ(image.use_count(), 2);
}

TEST(Frame, DisposalBits)
{
    uint8_t c = control::kTransparent;
    c = control::withDisposal(c, control::kRestorePrevious);
    // kTransparent is 0x01 and disposal 3 shifted left by two is 0x0C, together 0x0D.
    EXPECT_EQ(c, 0x0D);
    EXPECT_EQ(control::disposal(c), 3);
}

} // namespace
} // namespace quill
