/*
 * Round-trips images of each paletted and 24-bit depth through the packed DIB form: a 40-byte info
 * header, the palette and the rows, with no 14-byte file header. It then checks that a block cut
 * inside its header, a null pointer, or a compression field set to 1 gives no image.
 */
#include <gtest/gtest.h>

#include "formats/bmp/bmp_codec.h"
#include "formats/bmp/bmp_format.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

TEST(PackedDib, RoundTripsUncompressedEveryDepth)
{
    for (int bpp : {1, 4, 8, 24}) {
        auto image = testing::makePatternImage(7, 3, bpp);
        const std::vector<uint8_t> dib = imageToPackedDib(*image);
        const size_t row = size_t(bmp::fileRowBytes(7, bpp));
        ASSERT_EQ(dib.size(), 40 + 4 * size_t(image->paletteSize()) + row * 3) << bpp;
        // Offsets 16 and 20 are the info header's compression and image-size fields, since the
        // block starts with that header.
        EXPECT_EQ(getLE32(dib.data() + 16), 0u) << bpp << ": never compressed";
        EXPECT_EQ(getLE32(dib.data() + 20), row * 3) << bpp << ": image size";
        auto back = packedDibToImage(dib.data(), dib.size());
        ASSERT_TRUE(back) << bpp;
        EXPECT_TRUE(testing::sameImage(*back, *image)) << bpp;
    }
}

TEST(PackedDib, RefusesCompressedAndBrokenBlocks)
{
    auto image = testing::makePatternImage(4, 4, 8);
    std::vector<uint8_t> dib = imageToPackedDib(*image);
    // 20 bytes stop halfway through the 40-byte header.
    EXPECT_FALSE(packedDibToImage(dib.data(), 20)) << "cut inside the header";
    EXPECT_FALSE(packedDibToImage(nullptr, 0));
    dib[16] = 1; // RLE8
    EXPECT_FALSE(packedDibToImage(dib.data(), dib.size()));
}

} // namespace
} // namespace quill
