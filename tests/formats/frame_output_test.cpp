#include "formats/frame_output.h"

#include <gtest/gtest.h>

#include "tests/support/image_helpers.h"

namespace quill {
namespace {

ImageRef pattern(int w, int h, int bpp = 8) { return testing::makePatternImage(w, h, bpp); }

TEST(FrameOutput, CutsFramesToTheScreen)
{
    const struct {
        const char* what;
        int left, top, w, h;
        bool written;
        Rect want; // position and size on the screen: left, top, right, bottom (exclusive)
    } cases[] = {
        {"inside", 2, 3, 4, 4, true, {2, 3, 6, 7}},
        {"exactly the screen", 0, 0, 10, 8, true, {0, 0, 10, 8}},
        {"over the right and bottom", 8, 6, 4, 4, true, {8, 6, 10, 8}},
        {"over the left and top", -3, -2, 5, 5, true, {0, 0, 2, 3}},
        {"right of the screen", 10, 0, 4, 4, false, {}},
        {"above the screen", 0, -4, 4, 4, false, {}},
    };
    for (const auto& c : cases) {
        Frame frame;
        frame.image = pattern(c.w, c.h);
        frame.left = int16_t(c.left);
        frame.top = int16_t(c.top);
        FrameOutput out;
        ASSERT_EQ(prepareFrameOutput(frame, 10, 8, out), ResultCode::Ok) << c.what;
        ASSERT_EQ(bool(out.image), c.written) << c.what;
        if (!c.written)
            continue;
        const Rect have{out.left, out.top, out.left + out.image->width(), out.top + out.image->height()};
        EXPECT_EQ(have, c.want) << c.what;
        // The pixels are those of the frame at the same screen point.
        auto want =
            frame.image->crop({c.want.left - c.left, c.want.top - c.top, c.want.right - c.left, c.want.bottom - c.top});
        EXPECT_TRUE(testing::sameImage(*out.image, *want)) << c.what;
        if (c.want.right - c.want.left == c.w && c.want.bottom - c.want.top == c.h) {
            EXPECT_EQ(out.image, frame.image) << c.what << ": shared, not copied";
        }
    }
}

TEST(FrameOutput, MergesTheFloatingSelection)
{
    Frame frame;
    frame.left = 4;
    frame.top = 4;
    frame.floating = pattern(3, 3, 24);
    frame.floatRect = {-2, -1, 1, 2};
    FrameOutput out;
    // Selection only: at the frame position plus its offset.
    ASSERT_EQ(prepareFrameOutput(frame, 20, 20, out), ResultCode::Ok);
    EXPECT_EQ(out.image, frame.floating);
    EXPECT_EQ(out.left, 2);
    EXPECT_EQ(out.top, 3);
    // With an image: the merge grows left and up, the origin moving with it.
    frame.image = pattern(4, 4, 24);
    ASSERT_EQ(prepareFrameOutput(frame, 20, 20, out), ResultCode::Ok);
    ASSERT_TRUE(out.image);
    EXPECT_EQ(out.image->width(), 6);
    EXPECT_EQ(out.image->height(), 5);
    EXPECT_EQ(out.left, 2);
    EXPECT_EQ(out.top, 3);
    // Neither: nothing to write.
    frame.image.reset();
    frame.floating.reset();
    ASSERT_EQ(prepareFrameOutput(frame, 20, 20, out), ResultCode::Ok);
    EXPECT_FALSE(out.image);
}

} // namespace
} // namespace quill
