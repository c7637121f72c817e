#include "processing/selection_ops.h"

#include <gtest/gtest.h>

#include "core/pixel_access.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

std::unique_ptr<RasterImage> filled(int w, int h, int bpp, int value)
{
    auto image = RasterImage::make(w, h, bpp);
    ImageLock lock(*image);
    for (int i = 0; i < image->paletteSize(); ++i)
        lock.palette()[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (bpp == 24)
                std::fill(lock.row(y) + 3 * x, lock.row(y) + 3 * x + 3, uint8_t(value));
            else
                setIndex(lock.row(y), x, bpp, value);
        }
    return image;
}

TEST(MergeSelection, IndexedSelectionStickingOutLeftAndAbove)
{
    auto base = filled(4, 2, 8, 1);
    auto floating = filled(3, 2, 8, 2);
    // Selection at (-2, -1): merged image 6 x 3, base at (2, 1).
    const MergedSelection m = mergeSelection(base.get(), floating.get(), -2, -1);
    ASSERT_TRUE(m.image);
    EXPECT_EQ(m.dx, -2);
    EXPECT_EQ(m.dy, -1);
    EXPECT_EQ(m.image->width(), 6);
    EXPECT_EQ(m.image->height(), 3);
    EXPECT_EQ(m.image->bitsPerPixel(), 8);
    ASSERT_TRUE(m.image->hasMask()); // the corners outside both stay transparent
    const char* want[] = {"222...", "222111", "..1111"};
    ConstImageLock lock(*m.image);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            const char c = want[y][x];
            EXPECT_EQ(getBit(lock.maskRow(y), x), c != '.') << x << "," << y;
            if (c != '.') {
                EXPECT_EQ(lock.row(y)[x], c - '0') << x << "," << y;
            }
        }
}

TEST(MergeSelection, TwentyFourBitCompositesAndDropsAnOpaqueMask)
{
    auto base = filled(4, 4, 24, 10);
    auto floating = filled(2, 2, 24, 200);
    floating->createMask();
    {
        ImageLock lock(*floating);
        std::fill(lock.mask(), lock.mask() + 4, uint8_t(255));
        lock.mask()[3] = 0; // one transparent selection pixel shows the base
    }
    const MergedSelection m = mergeSelection(base.get(), floating.get(), 1, 1);
    ASSERT_TRUE(m.image);
    EXPECT_EQ(m.dx, 0);
    EXPECT_EQ(m.image->width(), 4);
    EXPECT_FALSE(m.image->hasMask());
    ConstImageLock lock(*m.image);
    EXPECT_EQ(lock.row(1)[3], 200);
    EXPECT_EQ(lock.row(2)[6], 10);
    EXPECT_EQ(lock.row(0)[0], 10);
}

TEST(MergeSelection, OneOrNoInput)
{
    auto base = testing::makePatternImage(5, 3, 4, 7, true);
    const MergedSelection onlyBase = mergeSelection(base.get(), nullptr, 3, 3);
    ASSERT_TRUE(onlyBase.image);
    EXPECT_TRUE(testing::sameImage(*onlyBase.image, *base));
    EXPECT_EQ(onlyBase.dx, 0);
    const MergedSelection onlyFloating = mergeSelection(nullptr, base.get(), -3, -3);
    ASSERT_TRUE(onlyFloating.image);
    EXPECT_EQ(onlyFloating.dx, 0);
    EXPECT_FALSE(mergeSelection(nullptr, nullptr, 0, 0).image);
}

} // namespace
} // namespace quill
