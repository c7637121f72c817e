/*
 * Checks ResizeNearest, which picks for each output pixel the source pixel at x * width /
 * newWidth, y * height / newHeight, rounded down. It copies the colour or index and the mask
 * entry, and keeps the depth and palette. Further tests pin whole-factor repetition and the
 * refusal of empty or oversized targets.
 */
#include "processing/resize_nearest.h"

#include <gtest/gtest.h>

#include "core/pixel_access.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

// Pixel (or mask entry) x of a row as one integer, whatever the depth.
int valueAt(const uint8_t* row, int x, int bits)
{
    if (bits == 24)
        return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    return getIndex(row, x, bits);
}

TEST(ResizeNearest, SamplesPixelsAndMaskAtEveryDepth)
{
    struct Size {
        int width, height, newWidth, newHeight;
    };
    const Size sizes[] = {{7, 5, 21, 10}, {13, 9, 4, 3}, {10, 10, 1, 1}, {3, 17, 9, 2}, {1, 1, 33, 7}};
    for (int bits : {1, 4, 8, 24}) {
        for (const Size& s : sizes) {
            auto src = testing::makePatternImage(s.width, s.height, bits, 7, true);
            auto out = ResizeNearest(*src, s.newWidth, s.newHeight);
            ASSERT_TRUE(out);
            ASSERT_EQ(out->width(), s.newWidth);
            ASSERT_EQ(out->height(), s.newHeight);
            ASSERT_EQ(out->bitsPerPixel(), bits);
            ASSERT_TRUE(out->hasMask());
            ConstImageLock a(*src);
            ConstImageLock b(*out);
            // Masks hold a byte per pixel at 24 bits and a bit otherwise, so valueAt reads them at
            // the matching width.
            const int maskBits = bits == 24 ? 8 : 1;
            for (int y = 0; y < s.newHeight; ++y) {
                const int sy = y * s.height / s.newHeight;
                for (int x = 0; x < s.newWidth; ++x) {
                    // Integer division rounds down; growing 7 pixels to 21, output x = 5 reads 5 *
                    // 7 / 21 = 1.
                    const int sx = x * s.width / s.newWidth;
                    ASSERT_EQ(valueAt(b.row(y), x, bits), valueAt(a.row(sy), sx, bits))
                        << bits << "-bit " << s.width << "x" << s.height << " at " << x << "," << y;
                    ASSERT_EQ(valueAt(b.maskRow(y), x, maskBits), valueAt(a.maskRow(sy), sx, maskBits));
                }
            }
            for (int i = 0; i < src->paletteSize(); ++i)
                ASSERT_EQ(b.palette()[i], a.palette()[i]);
        }
    }
}

TEST(ResizeNearest, WholeFactorRepeatsEachPixel)
{
    auto src = RasterImage::make(2, 1, 8);
    {
        ImageLock l(*src);
        l.row(0)[0] = 'A';
        l.row(0)[1] = 'B';
    }
    // Growing 2 to 6 wide repeats each pixel three times, and 1 to 2 high repeats the row; no mask
    // appears when the source has none.
    auto out = ResizeNearest(*src, 6, 2);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->hasMask());
    ConstImageLock l(*out);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.row(y)), 6), "AAABBB");
}

TEST(ResizeNearest, RefusesSizesOutsideTheImageRange)
{
    auto src = testing::makePatternImage(4, 4, 8);
    // Non-positive sides, a side past kMaxSide and an empty default image all give no result.
    EXPECT_FALSE(ResizeNearest(*src, 0, 4));
    EXPECT_FALSE(ResizeNearest(*src, 4, -1));
    EXPECT_FALSE(ResizeNearest(*src, RasterImage::kMaxSide + 1, 1));
    EXPECT_FALSE(ResizeNearest(RasterImage(), 4, 4));
}

} // namespace
} // namespace quill
