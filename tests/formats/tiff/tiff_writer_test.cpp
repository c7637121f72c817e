/*
 * Tests the TIFF writer by writing pattern images into a temporary directory and checking the
 * bytes both through the whole-image reader and by hand. A small little-endian directory parser
 * walks the 12-byte IFD entries so the tests can check tag order, sample counts, strip layout,
 * photometric interpretation, the colour map and the transparency-mask subfile. Other tests read
 * each file back at every read buffer size, feed damaged copies to the reader, and make an abort
 * callback end the write with the abort code.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "formats/tiff/tiff_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/formats/damaged_files.h"
#include "tests/support/image_helpers.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

using testing::kReadBufferSizes;

// One directory entry after its tag. For anything but a single SHORT, the value is the LONG in the
// last four bytes, so for arrays too long to sit inline it is the offset of their data.
struct IfdEntry {
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t value = 0; // a single SHORT read from the first two bytes
};

// Taking at() on the field's last byte makes a read that runs past the end throw out_of_range
// instead of reading beyond the vector; the pointer then steps back to the field's first byte.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return getLE32(&b.at(at + 3) - 3); }
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return getLE16(&b.at(at + 1) - 1); }

// The entries of the IFD at offset, in file order, and the next IFD's offset.
struct Ifd {
    std::vector<uint16_t> tags;
    std::map<uint16_t, IfdEntry> entries;
    uint32_t next = 0;
};

// Reads the entry count at offset, then entries at offset + 2 + 12 * i, and the next IFD's offset
// right after the last entry. For example, 11 entries put it at offset + 134. A repeated tag
// appears twice in tags, but entries keeps only the later one.
Ifd parseIfd(const std::vector<uint8_t>& file, uint32_t offset)
{
    Ifd ifd;
    const uint16_t n = le16(file, offset);
    for (uint16_t i = 0; i < n; ++i) {
        const size_t e = offset + 2 + 12u * i;
        IfdEntry entry{le16(file, e + 2), le32(file, e + 4), 0};
        entry.value = entry.type == 3 && entry.count == 1 ? le16(file, e + 8) : le32(file, e + 8);
        ifd.tags.push_back(le16(file, e));
        ifd.entries[le16(file, e)] = entry;
    }
    ifd.next = le32(file, offset + 2 + 12u * n);
    return ifd;
}

// EXPECT rather than ASSERT, so a failed write still returns whatever bytes the file holds and the
// caller's checks report the rest.
std::vector<uint8_t> writeToBytes(const RasterImage& image)
{
    testing::TempDir dir;
    EXPECT_EQ(testing::writeFileWith(WriteTiff, image, dir / "out.tif"), ResultCode::Ok);
    return testing::fileBytes(dir / "out.tif");
}

// Overwrites palette slots from index 0 and leaves later slots as they were. The caller must pass
// no more entries than the image's palette holds, as the 256-entry ramp does for 8-bit images.
void setPalette(RasterImage& image, std::vector<PaletteEntry> entries)
{
    ImageLock lock(image);
    for (size_t i = 0; i < entries.size(); ++i)
        lock.palette()[i] = entries[i];
}

// Every buffer size in kReadBufferSizes makes the reader refill at different points in the same
// file.
TEST(TiffWriter, RoundTripsEveryDepthWithAndWithoutMask)
{
    for (int bits : {1, 4, 8, 24}) {
        for (bool mask : {false, true}) {
            auto image = testing::makePatternImage(37, 23, bits, uint32_t(bits), mask);
            const std::vector<uint8_t> file = writeToBytes(*image);
            for (int bufferSize : kReadBufferSizes) {
                const auto read = testing::readBytesWith(ReadTiff, file, bufferSize);
                ASSERT_EQ(read.code, ResultCode::Ok) << bits << " bits, mask " << mask;
                EXPECT_TRUE(testing::sameImage(*read.image, *image)) << bits << " bits, mask " << mask;
            }
        }
    }
}

// Two pixels whose mask bytes 0 and 128 must reappear as the fourth sample of each pixel.
TEST(TiffWriter, Masked24BitImageHasFourSamplesAndUnassociatedAlpha)
{
    auto image = testing::makePatternImage(2, 1, 24, 5, true);
    {
        ImageLock lock(*image);
        lock.maskRow(0)[0] = 0;
        lock.maskRow(0)[1] = 128;
    }
    const std::vector<uint8_t> file = writeToBytes(*image);
    // The first IFD must start on a 4-byte boundary.
    ASSERT_EQ(le32(file, 4) % 4, 0u);
    const Ifd ifd = parseIfd(file, le32(file, 4));
    // Tags in ascending order, with no colour map (320) for direct colour.
    EXPECT_EQ(ifd.tags, (std::vector<uint16_t>{254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 338}));
    EXPECT_EQ(ifd.entries.at(277).value, 4u);
    EXPECT_EQ(ifd.entries.at(262).value, 2u);
    EXPECT_EQ(ifd.entries.at(338).value, 2u); // colours are stored as they are, not premultiplied
    // Four SHORTs do not fit in four bytes, so the value is the offset of the per-sample depths.
    const IfdEntry bits = ifd.entries.at(258);
    EXPECT_EQ(bits.count, 4u);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(le16(file, bits.value + 2u * s), 8);
    // Pixels as red, green, blue, opacity from offset 8.
    EXPECT_EQ(ifd.entries.at(273).value, 8u);
    // 8 bytes is 2 pixels times 4 one-byte samples, stored right after the 8-byte header.
    EXPECT_EQ(ifd.entries.at(279).value, 8u);
    ConstImageLock lock(*image);
    const uint8_t* rgb = lock.row(0);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.begin() + 16),
              (std::vector<uint8_t>{rgb[0], rgb[1], rgb[2], 0, rgb[3], rgb[4], rgb[5], 128}));
    EXPECT_EQ(ifd.next, 0u);
}

// An indexed image cannot carry opacity as a sample, so the mask goes in a second IFD chained from
// the first.
TEST(TiffWriter, MaskedIndexedImageGetsATransparencyMaskSubfile)
{
    auto image = testing::makePatternImage(20, 3, 8, 9, true);
    const std::vector<uint8_t> file = writeToBytes(*image);
    const Ifd first = parseIfd(file, le32(file, 4));
    EXPECT_EQ(first.entries.at(262).value, 3u);
    ASSERT_NE(first.next, 0u);
    const Ifd mask = parseIfd(file, first.next);
    EXPECT_EQ(mask.tags, (std::vector<uint16_t>{254, 256, 257, 258, 259, 262, 273, 277, 278, 279}));
    // NewSubfileType 4 and photometric 4 mark the second image as a 1-bit transparency mask.
    EXPECT_EQ(mask.entries.at(254).value, 4u);
    EXPECT_EQ(mask.entries.at(262).value, 4u);
    EXPECT_EQ(mask.entries.at(258).value, 1u);
    EXPECT_EQ(mask.entries.at(279).value, 9u); // 3 rows of (20 + 7) / 8 bytes
    EXPECT_EQ(mask.next, 0u);
    ConstImageLock lock(*image);
    const uint8_t* m = lock.mask();
    // The mask strip must hold the image's mask bytes unchanged: 3 rows of 3 packed bytes.
    EXPECT_EQ(
        std::vector<uint8_t>(file.begin() + mask.entries.at(273).value, file.begin() + mask.entries.at(273).value + 9),
        std::vector<uint8_t>(m, m + 9));
}

// Rows per strip is the largest count that keeps a strip within 8000 bytes, with at least one row.
// For example, 100 pixels at 24 bits is 300 bytes a row, so 26 rows and ceil(250 / 26) = 10
// strips. With a mask it is 400 bytes, 20 rows and 13 strips. An 8001-byte row still gets a strip
// of its own. The 1-bit case shows the count is not clipped to the height: 2-byte rows give 4000
// rows in one strip.
TEST(TiffWriter, StripsStayWithin8000Bytes)
{
    struct Case {
        int width, height, bits;
        bool mask;
        uint32_t rowsPerStrip, strips;
    };
    for (const Case& c :
         {Case{8001, 3, 8, false, 1, 3}, Case{8000, 2, 8, false, 1, 2}, Case{100, 250, 24, false, 26, 10},
          Case{100, 250, 24, true, 20, 13}, Case{10, 5, 1, false, 4000, 1}}) {
        auto image = testing::makePatternImage(c.width, c.height, c.bits, 3, c.mask);
        const std::vector<uint8_t> file = writeToBytes(*image);
        const Ifd ifd = parseIfd(file, le32(file, 4));
        EXPECT_EQ(ifd.entries.at(278).value, c.rowsPerStrip) << c.width << "x" << c.height;
        EXPECT_EQ(ifd.entries.at(273).count, c.strips) << c.width << "x" << c.height;
        const auto read = testing::readBytesWith(ReadTiff, file);
        ASSERT_EQ(read.code, ResultCode::Ok);
        EXPECT_TRUE(testing::sameImage(*read.image, *image));
    }
}

// A two-entry palette of black then white is written as BlackIsZero (1) and white then black as
// WhiteIsZero (0), both without a colour map. Other palettes get photometric 3 and a colour map,
// and a full gray ramp is written as gray.
TEST(TiffWriter, PhotometricAndColourMapFollowThePalette)
{
    const PaletteEntry black{0, 0, 0, 0}, white{255, 255, 255, 0}, red{0, 0, 255, 0}, blue{255, 0, 0, 0};
    struct Case {
        std::string name;
        int bits;
        std::vector<PaletteEntry> palette; // empty: a gray ramp
        uint32_t photometric;
        bool colorMap;
    };
    const std::vector<Case> cases = {
        {"1-bit black and white", 1, {black, white}, 1, false}, {"1-bit white and black", 1, {white, black}, 0, false},
        {"1-bit red and blue", 1, {red, blue}, 3, true},        {"8-bit gray ramp", 8, {}, 1, false},
        {"4-bit palette", 4, {red, blue, white}, 3, true},
    };
    for (const Case& c : cases) {
        auto image = testing::makePatternImage(9, 4, c.bits, 7);
        if (c.palette.empty()) {
            std::vector<PaletteEntry> ramp;
            for (int i = 0; i < 256; ++i)
                ramp.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
            setPalette(*image, ramp);
        } else {
            setPalette(*image, c.palette);
        }
        const std::vector<uint8_t> file = writeToBytes(*image);
        const Ifd ifd = parseIfd(file, le32(file, 4));
        EXPECT_EQ(ifd.entries.at(262).value, c.photometric) << c.name;
        EXPECT_EQ(ifd.entries.count(320), c.colorMap ? 1u : 0u) << c.name;
        if (c.colorMap) {
            // Reds, greens, blues; a byte v is stored as v * 257 (255 -> 65535).
            const IfdEntry map = ifd.entries.at(320);
            // The map holds 2^bits reds, then as many greens, then blues. At 4 bits that is 48
            // SHORTs, even though only three entries are set; +4n+2 is the blue of entry 1.
            const uint32_t n = 1u << c.bits;
            EXPECT_EQ(map.count, 3 * n);
            EXPECT_EQ(le16(file, map.value), c.palette[0].red * 257) << c.name;
            EXPECT_EQ(le16(file, map.value + 2 * n), c.palette[0].green * 257) << c.name;
            EXPECT_EQ(le16(file, map.value + 4 * n + 2), c.palette[1].blue * 257) << c.name;
        }
        const auto read = testing::readBytesWith(ReadTiff, file);
        ASSERT_EQ(read.code, ResultCode::Ok) << c.name;
        // Only colours are compared, because a gray or black-and-white file comes back without the
        // original palette layout.
        EXPECT_TRUE(testing::sameColors(*read.image, *image)) << c.name;
    }
}

TEST(TiffWriter, DamagedCopiesOfOurFilesEndWithACode)
{
    // Four samples; a colour map and a mask subfile; three strips with their
    // arrays (damage goes everywhere but into the pixel rows).
    testing::expectDamageEndsCleanly(ReadTiff, writeToBytes(*testing::makePatternImage(9, 5, 24, 13, true)));
    testing::expectDamageEndsCleanly(ReadTiff, writeToBytes(*testing::makePatternImage(7, 5, 4, 14, true)));
    // 8 and 8 + 2001 * 9 bound the pixel rows, 2001 bytes for each of 9 rows after the 8-byte
    // header, which the existing comment says damage stays out of.
    testing::expectDamageEndsCleanly(ReadTiff, writeToBytes(*testing::makePatternImage(2001, 9, 8, 15, true)), 8,
                                     8 + 2001 * 9);
}

// The callback asks to stop at its first check; 8001-byte rows give one row per strip, so the
// write has several strips to stop between.
TEST(TiffWriter, AbortStopsWithCode8)
{
    auto image = testing::makePatternImage(8001, 4, 8, 1);
    testing::TempDir dir;
    Callbacks callbacks;
    callbacks.abort = [] { return true; };
    EXPECT_EQ(testing::writeFileWith(WriteTiff, *image, dir / "a.tif", callbacks), ResultCode::Aborted);
}

} // namespace
} // namespace quill
