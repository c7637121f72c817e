/*
 * Checks the BMP writer at three levels. The RLE8 row encoder is tested against hand-worked byte
 * sequences. Whole written files for an RLE8, a 1-bit and a 24-bit image are compared with
 * expected bytes. For each depth, the chosen header fields are checked along with a read back
 * through the BMP reader. encode sizes its buffer with rle8RowBound and then trims it to the count
 * encodeRle8Row returns.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "core/raster_image.h"
#include "formats/bmp/bmp_format.h"
#include "tests/formats/bmp/bmp_test_files.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(const Bytes& row, bool last)
{
    Bytes out(bmp::rle8RowBound(int(row.size())));
    out.resize(bmp::encodeRle8Row(row.data(), int(row.size()), last, out.data()));
    return out;
}

Bytes repeated(int n, uint8_t v) { return Bytes(size_t(n), v); }

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(BmpWriter, Rle8RowEncoding)
{
    // i % 251 wraps from 250 to 0 at i = 251, so neighbours still differ and no run of two ever
    // appears.
    Bytes noNeighboursEqual; // 260 values, no two neighbours equal
    for (int i = 0; i < 260; ++i)
        noNeighboursEqual.push_back(uint8_t(i % 251));
    const Bytes first255(noNeighboursEqual.begin(), noNeighboursEqual.begin() + 255);
    const Bytes last5(noNeighboursEqual.begin() + 255, noNeighboursEqual.end());

    // In each want, a run is written as its count and then its value. A literal of three or more
    // is 0, its count and its values, padded to an even length. One or two different values are
    // written as runs of 1. A row ends with 0, 0, or with 0, 1 when it is the last row. Three
    // equal values inside a literal stay in it, but four (1, 2, 3, 4, 4, 4, 4, 9) split it. 300
    // equal values become 255 + 45.
    const struct {
        const char* what;
        Bytes row;
        bool last;
        Bytes want;
    } cases[] = {
        // Only the row's own pixels are encoded, never its padding.
        {"five equal, the last row", repeated(5, 9), true, {5, 9, 0, 1}},
        {"five equal, another row", repeated(5, 9), false, {5, 9, 0, 0}},
        {"literal, repeat, literal", {1, 2, 3, 4, 4, 4, 4, 9}, false, {0, 3, 1, 2, 3, 0, 4, 4, 1, 9, 0, 0}},
        {"one pixel", {7}, true, {1, 7, 0, 1}},
        {"two different", {1, 2}, false, {1, 1, 1, 2, 0, 0}},
        {"two equal", {6, 6}, false, {2, 6, 0, 0}},
        {"three equal", {4, 4, 4}, false, {3, 4, 0, 0}},
        {"three different", {1, 2, 3}, false, {0, 3, 1, 2, 3, 0, 0, 0}},
        {"a literal of one before a repeat", {1, 5, 5, 5, 5}, false, {1, 1, 4, 5, 0, 0}},
        {"repeat then a pair", {4, 4, 4, 4, 4, 1, 1}, false, {5, 4, 2, 1, 0, 0}},
        {"three equal inside a literal stay literal", {1, 2, 2, 2, 3}, false, {0, 5, 1, 2, 2, 2, 3, 0, 0, 0}},
        {"repeats stop at 255", repeated(300, 7), false, {255, 7, 45, 7, 0, 0}},
        {"literals stop at 255", noNeighboursEqual, false,
         concat({{0, 255}, first255, {0}, {0, 5}, last5, {0}, {0, 0}})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encode(c.row, c.last), c.want) << c.what;
}

// Every palette entry differs, so a wrong index or a wrong palette byte shows in the file. Pixels
// are copied in from the top row down.
std::unique_ptr<RasterImage> image8(int w, int h, std::initializer_list<uint8_t> topDownPixels)
{
    auto image = RasterImage::make(w, h, 8);
    ImageLock lock(*image);
    for (int i = 0; i < 256; ++i)
        lock.palette()[i] = PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    std::copy(topDownPixels.begin(), topDownPixels.end(), lock.pixels());
    return image;
}

TEST(BmpWriter, WholeFiles)
{
    // 8-bit: RLE8, image size 0, 256 palette entries; rows bottom first.
    auto rle = image8(5, 2, {7, 7, 7, 7, 7, /**/ 1, 2, 3, 3, 3});
    // 1092 is 54 header bytes, plus 1024 palette bytes, plus the 14 pixel bytes below; 1078 is 54
    // + 1024.
    const Bytes rleHeader = {
        'B', 'M', 0x44, 0x04, 0, 0, 0, 0, 0, 0, 0x36, 0x04, 0, 0,       // file size 1092, pixels at 1078
        40,  0,   0,    0,    5, 0, 0, 0, 2, 0, 0,    0,    1, 0, 8, 0, // header size, width, height, planes, bits
        1,   0,   0,    0,    0, 0, 0, 0, 0, 0, 0,    0,    0, 0, 0, 0, // RLE8, image size 0, resolutions
        0,   1,   0,    0,    0, 1, 0, 0,                               // 256 colours used and important
    };
    // The file starts with the image's bottom row, 1, 2, 3, 3, 3. It is one literal of five, since
    // its three 3s stay inside it, padded and then ended with 0, 0. The top row of five 7s is a
    // single run that ends with 0, 1.
    const Bytes rlePixels = {0, 5, 1, 2, 3, 3, 3, 0, 0, 0, /**/ 5, 7, 0, 1};
    const Bytes rleFile = testing::writeBmpBytes(*rle);
    // The size is asserted first so that the slices below cannot reach past the end of the file.
    ASSERT_EQ(rleFile.size(), 54u + 1024u + rlePixels.size());
    EXPECT_EQ(Bytes(rleFile.begin(), rleFile.begin() + 54), rleHeader);
    EXPECT_EQ(Bytes(rleFile.end() - std::ptrdiff_t(rlePixels.size()), rleFile.end()), rlePixels);
    {
        ConstImageLock lock(*rle);
        // The palette goes into the file byte for byte as the image holds it.
        EXPECT_EQ(0, std::memcmp(rleFile.data() + 54, lock.palette(), 1024));
    }

    // 1-bit: the file walked through in the codec's NOTES.md.
    auto bits = RasterImage::make(3, 2, 1);
    {
        ImageLock lock(*bits);
        lock.palette()[1] = PaletteEntry{255, 255, 255, 0};
        lock.row(0)[0] = 0xA0; // # . #
        lock.row(1)[0] = 0x40; // . # .
    }
    // Each 3-bit row is padded to 4 bytes and stored bottom row first, so 0x40 is the image's row
    // 1. The size is 70 = 14 + 40 + 8 palette bytes + 8 pixel bytes, and the pixels sit at 62. Two
    // colours are used, and entry 0 stays all zero.
    const Bytes bitsFile = {
        'B',  'M', 70, 0, 0,    0,   0,   0, 0, 0, 62, 0, 0, 0,       //
        40,   0,   0,  0, 3,    0,   0,   0, 2, 0, 0,  0, 1, 0, 1, 0, //
        0,    0,   0,  0, 0,    0,   0,   0, 0, 0, 0,  0, 0, 0, 0, 0, //
        2,    0,   0,  0, 2,    0,   0,   0,                          //
        0,    0,   0,  0, 255,  255, 255, 0,                          //
        0x40, 0,   0,  0, 0xA0, 0,   0,   0,
    };
    EXPECT_EQ(testing::writeBmpBytes(*bits), bitsFile);

    // 24-bit: uncompressed, swapped to blue, green, red, rows padded to 4 bytes.
    auto rgb = RasterImage::make(2, 1, 24);
    {
        ImageLock lock(*rgb);
        const uint8_t px[] = {1, 2, 3, 4, 5, 6};
        std::copy(std::begin(px), std::end(px), lock.pixels());
    }
    // The size is 62 = 54 + one 8-byte row: six pixel bytes plus 2 bytes of padding. No palette is
    // written at 24 bits.
    const Bytes rgbFile = {
        'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,        //
        40,  0,   0,  0, 2, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0, //
        0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, //
        0,   0,   0,  0, 0, 0, 0, 0,                           //
        3,   2,   1,  6, 5, 4, 0, 0,
    };
    EXPECT_EQ(testing::writeBmpBytes(*rgb), rgbFile);
}

TEST(BmpWriter, DepthsAndCompressionChosenByTheImage)
{
    const struct {
        int bpp;
        uint32_t compression;
        uint32_t colors;
    } cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 1, 256}, {24, 0, 0}};
    for (const auto& c : cases) {
        auto image = testing::makePatternImage(13, 7, c.bpp);
        const Bytes file = testing::writeBmpBytes(*image);
        ASSERT_GE(file.size(), 54u) << c.bpp;
        // Header offsets: 28 holds the bits per pixel, 30 the compression, 46 the colours used,
        // and 2 the file size.
        EXPECT_EQ(getLE16(file.data() + 28), uint32_t(c.bpp));
        EXPECT_EQ(getLE32(file.data() + 30), c.compression) << c.bpp;
        EXPECT_EQ(getLE32(file.data() + 46), c.colors) << c.bpp;
        EXPECT_EQ(getLE32(file.data() + 2), file.size()) << c.bpp << ": the size rewritten at the end";
        const auto back = testing::readBmpBytes(file);
        ASSERT_EQ(back.code, ResultCode::Ok) << c.bpp;
        EXPECT_TRUE(testing::sameImage(*back.image, *image)) << c.bpp;
    }
}

} // namespace
} // namespace quill
