/*
 * Checks the icon record built from a raster image: an image chunk tagged "qlic" with a 24-byte
 * header, a palette unless the image is 24-bit, and the pixel rows, then a "mask" chunk only when
 * the image has a mask. The table test works out every expected header field from the chunk size
 * each case states. The second test pins the palette's byte order and shows that the rows are
 * copied as stored.
 */
#include "formats/icon_record.h"

#include <gtest/gtest.h>

#include "core/byte_order.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

// Every header field in the record is a little-endian 32-bit value at a fixed offset.
uint32_t read32(const std::vector<uint8_t>& b, size_t at) { return getLE32(b.data() + at); }

TEST(IconRecord, SizesAndChunkHeaders)
{
    // Each case gives the size the record should scale to: a side above 32 shrinks and the other
    // keeps the proportion (100x50 gives 32x16, 1000x1 gives 32x1), while 20x10 stays as it is.
    struct Case {
        int width, height, bits;
        bool mask;
        int wantWidth, wantHeight;
        size_t wantImageBytes; // the image chunk: header, palette, pixels
    };
    const Case cases[] = {
        {100, 50, 24, false, 32, 16, 24 + 1536},    {50, 100, 8, false, 16, 32, 24 + 768 + 512},
        {20, 10, 8, false, 20, 10, 24 + 768 + 200}, {1000, 1, 1, false, 32, 1, 24 + 6 + 4},
        {32, 32, 4, true, 32, 32, 24 + 48 + 512},   {40, 40, 24, true, 32, 32, 24 + 3072},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " " << c.bits << "-bit");
        auto image = testing::makePatternImage(c.width, c.height, c.bits, 3, c.mask);
        const auto bytes = BuildIconRecord(*image, kStandardIconSide).bytes;
        ASSERT_GE(bytes.size(), c.wantImageBytes);
        // Three bytes per entry and 2^bits entries, so 8-bit gives 768 and 1-bit gives 6.
        const size_t paletteBytes = c.bits == 24 ? 0 : 3u << c.bits;
        const size_t pixelBytes = c.wantImageBytes - 24 - paletteBytes;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "qlic");
        // The length counts the 20 header bytes after the tag plus the pixels, but not the
        // palette: 100x50 at 24 bits gives 1536 + 20.
        EXPECT_EQ(read32(bytes, 4), pixelBytes + 20);
        EXPECT_EQ(read32(bytes, 8), uint32_t(c.wantWidth));
        EXPECT_EQ(read32(bytes, 12), uint32_t(c.wantHeight));
        EXPECT_EQ(read32(bytes, 16), uint32_t(c.bits));
        EXPECT_EQ(read32(bytes, 20), pixelBytes / size_t(c.wantHeight));
        if (!c.mask) {
            EXPECT_EQ(bytes.size(), c.wantImageBytes);
            continue;
        }
        const size_t m = c.wantImageBytes;
        // A 24-bit image gets an 8-bit mask with one byte per pixel. Other images get a 1-bit mask
        // whose rows round up to whole bytes, so 32 pixels wide gives 4.
        const uint32_t maskBits = c.bits == 24 ? 8 : 1;
        const uint32_t maskRowBytes = maskBits == 8 ? uint32_t(c.wantWidth) : uint32_t(c.wantWidth + 7) / 8;
        ASSERT_EQ(bytes.size(), m + 24 + maskRowBytes * uint32_t(c.wantHeight));
        EXPECT_EQ(std::string(bytes.begin() + long(m), bytes.begin() + long(m) + 4), "mask");
        EXPECT_EQ(read32(bytes, m + 4), maskRowBytes * uint32_t(c.wantHeight) + 20);
        EXPECT_EQ(read32(bytes, m + 8), uint32_t(c.wantWidth));
        EXPECT_EQ(read32(bytes, m + 12), uint32_t(c.wantHeight));
        EXPECT_EQ(read32(bytes, m + 16), maskBits);
        EXPECT_EQ(read32(bytes, m + 20), maskRowBytes);
    }
}

TEST(IconRecord, PaletteAsRedGreenBlueThenRowsAsStored)
{
    auto image = RasterImage::make(3, 2, 4);
    {
        ImageLock l(*image);
        l.palette()[1] = PaletteEntry{/*blue*/ 0x30, /*green*/ 0x20, /*red*/ 0x10, 0};
        l.row(0)[0] = 0x12;
        l.row(0)[1] = 0x30;
        l.row(1)[0] = 0xFF;
        l.row(1)[1] = 0xF0;
    }
    const auto bytes = BuildIconRecord(*image, kStandardIconSide).bytes;
    // 3 pixels at 4 bits need 12 bits, so each row takes 2 bytes: 24 header bytes + 16 entries x 3
    // + 2 rows x 2.
    ASSERT_EQ(bytes.size(), 24u + 48u + 4u);
    // Entry 1 starts after the header and entry 0, at 24 + 3.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 27, bytes.begin() + 30)), (std::vector<uint8_t>{0x10, 0x20, 0x30}));
    EXPECT_EQ((std::vector<uint8_t>(bytes.end() - 4, bytes.end())), (std::vector<uint8_t>{0x12, 0x30, 0xFF, 0xF0}));
}

} // namespace
} // namespace quill
