/*
 * Checks PixelSource, which yields the RGB of each visible pixel from a bounded number of added
 * images, in the order they were added. It skips pixels whose opacity is zero, releases pixel
 * locks once drained and replays the same data after rewind.
 */
#include "processing/pixel_source.h"

#include <gtest/gtest.h>

#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

// Pulls RGB triples until next reports the end.
std::vector<uint8_t> drain(PixelSource& source)
{
    std::vector<uint8_t> out;
    uint8_t r, g, b;
    while (source.next(r, g, b))
        out.insert(out.end(), {r, g, b});
    return out;
}

TEST(PixelSource, VisitsImagesInOrderSkippingMaskedPixels)
{
    auto first = testing::indexedImage(3, 1, 4, {testing::rgb(1, 2, 3), testing::rgb(4, 5, 6)}, {1, 0, 1});
    testing::setOpacity(*first, 1, 0, 0);
    auto second = testing::rgbImage(2, 2, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    testing::setOpacity(*second, 0, 1, 0);
    testing::setOpacity(*second, 1, 1, 1); // any non-zero opacity counts
    PixelSource source(2);
    ASSERT_TRUE(source.add(*first));
    EXPECT_TRUE(source.allIndexed());
    ASSERT_TRUE(source.add(*second));
    EXPECT_FALSE(source.allIndexed());
    EXPECT_FALSE(source.add(*first)); // full
    EXPECT_EQ(source.totalRows(), 3);
    // Index 1 maps to 4, 5, 6 in the first image; its masked middle pixel and the second image's
    // pixel (0, 1) drop out.
    const std::vector<uint8_t> want = {4, 5, 6, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 18};
    EXPECT_EQ(drain(source), want);
    EXPECT_EQ(first->pixelLockCount(), 0);
    EXPECT_EQ(second->pixelLockCount(), 0);
    source.rewind();
    EXPECT_EQ(drain(source), want);
}

} // namespace
} // namespace quill
