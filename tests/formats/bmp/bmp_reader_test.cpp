/*
 * Tests readBmp on in-memory files built by BmpBytes, whose header fields, palette, masks and
 * pixel bytes each test sets over its defaults. The cases cover round trips through the writer and
 * conversion of 16-bit, 32-bit, bit-field, 12-byte-header and top-down files. They also cover RLE8
 * and RLE4 decoding, including runs and deltas that leave the image, malformed headers mapped to
 * specific ResultCodes, truncated pixel data, and stopping through the abort callback.
 * readBmpBytes takes an optional buffer size, and several cases repeat with tiny buffers so codes
 * and rows straddle reads.
 */
#include <gtest/gtest.h>

#include "core/pixel_access.h"
#include "formats/bmp/bmp_codec.h"
#include "tests/formats/bmp/bmp_test_files.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::BmpBytes;
using testing::readBmpBytes;

// Rows of an indexed image as palette indices, top row first.
std::vector<Bytes> indices(const RasterImage& image)
{
    // getIndex is given the depth, so rows packed at 1, 4 or 8 bits all unpack to one index per
    // pixel.
    std::vector<Bytes> rows;
    ConstImageLock lock(image);
    for (int y = 0; y < image.height(); ++y) {
        Bytes row;
        for (int x = 0; x < image.width(); ++x)
            row.push_back(uint8_t(getIndex(lock.row(y), x, image.bitsPerPixel())));
        rows.push_back(row);
    }
    return rows;
}

TEST(BmpReader, RoundTripsEveryDepthAndPaddingThroughTinyBuffers)
{
    // The widths straddle byte and 4-byte row boundaries at every depth, and 31 and 33 sit either
    // side of 32. Each case is also read with a 7-byte buffer, so rows cross reads.
    for (int bpp : {1, 4, 8, 24})
        for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 31, 33})
            for (int buffer : {0, 7}) {
                auto image = testing::makePatternImage(width, 5, bpp, uint32_t(width));
                const auto back = readBmpBytes(testing::writeBmpBytes(*image), buffer);
                ASSERT_EQ(back.code, ResultCode::Ok) << bpp << " bits, width " << width;
                EXPECT_TRUE(testing::sameImage(*back.image, *image)) << bpp << " bits, width " << width;
            }
}

TEST(BmpReader, PixelConversions)
{
    // 16-bit 5-5-5: 0x7FFF is white with the low three bits of each byte zero.
    BmpBytes b16;
    b16.width = 2;
    b16.bitsPerPixel = 16;
    // Little-endian 0x7FFF has three 5-bit fields of 31, and 31 shifted left by 3 gives 0xF8 each.
    // 0x7C1F has red and blue at 31 and green at 0, giving F8 00 F8.
    b16.pixels = {0xFF, 0x7F, 0x1F, 0x7C, /**/ 0, 0, 0, 0};
    auto r = readBmpBytes(b16.bytes());
    ASSERT_EQ(r.code, ResultCode::Ok);
    EXPECT_EQ(testing::toRgb(*r.image), (Bytes{0xF8, 0xF8, 0xF8, 0xF8, 0x00, 0xF8}));

    // 32-bit: blue, green, red, and a dropped fourth byte.
    BmpBytes b32;
    b32.bitsPerPixel = 32;
    // With a one-pixel width, the four bytes are the whole row: blue 1, green 2, red 3. The fourth
    // byte is dropped and the image is made 24-bit.
    b32.pixels = {1, 2, 3, 4};
    r = readBmpBytes(b32.bytes());
    ASSERT_EQ(r.code, ResultCode::Ok);
    EXPECT_EQ(r.image->bitsPerPixel(), 24);
    EXPECT_EQ(testing::toRgb(*r.image), (Bytes{3, 2, 1}));

    // Bit fields 5-6-5.
    BmpBytes bf;
    bf.bitsPerPixel = 16;
    bf.compression = 3;
    // The masks are little-endian: red 0xF800, green 0x07E0, blue 0x001F. The pixel 0x07E0 has
    // green at 63, which scales to 0xFC (63 << 2), with red and blue 0.
    bf.masks = {0x00, 0xF8, 0, 0, /**/ 0xE0, 0x07, 0, 0, /**/ 0x1F, 0, 0, 0};
    bf.pixels = {0xE0, 0x07, 0, 0}; // all green
    r = readBmpBytes(bf.bytes());
    ASSERT_EQ(r.code, ResultCode::Ok);
    EXPECT_EQ(testing::toRgb(*r.image), (Bytes{0, 0xFC, 0}));

    // A 12-byte header: palette entries of three bytes.
    BmpBytes core;
    // The 12-byte header's palette entries are three bytes, blue, green and red. Pixel byte 0x40
    // is bits 0 then 1, so the pixels take entry 0 (RGB 3, 2, 1) and then entry 1 (RGB 6, 5, 4).
    core.headerSize = 12;
    core.width = 2;
    core.bitsPerPixel = 1;
    core.palette = {1, 2, 3, /**/ 4, 5, 6};
    core.pixels = {0x40, 0, 0, 0};
    r = readBmpBytes(core.bytes());
    ASSERT_EQ(r.code, ResultCode::Ok);
    EXPECT_EQ(testing::toRgb(*r.image), (Bytes{3, 2, 1, 6, 5, 4}));

    // A negative height: rows top row first.
    BmpBytes topDown;
    // A negative height means the first stored row is the top one. Each one-pixel row is padded to
    // 4 bytes.
    topDown.height = -2;
    topDown.palette = testing::rampPalette(256);
    topDown.pixels = {1, 0, 0, 0, /**/ 2, 0, 0, 0};
    r = readBmpBytes(topDown.bytes());
    ASSERT_EQ(r.code, ResultCode::Ok);
    EXPECT_EQ(indices(*r.image), (std::vector<Bytes>{{1}, {2}}));
}

TEST(BmpReader, AllPaletteEntriesAreReadWhateverColoursUsedSays)
{
    // 16 colours used, but an 8-bit file has 256 entries read; the pixel
    // offset then puts the reader back on the pixels.
    BmpBytes b;
    b.colorsUsed = 16;
    b.palette = testing::rampPalette(16);
    // The offset is the 14-byte file header, the 40-byte info header and 16 four-byte entries. The
    // reader still reads 256 entries, so entry 16 comes from the first pixel bytes, and then it
    // moves to the pixel offset to read the pixels.
    b.pixelOffset = 14 + 40 + 16 * 4;
    b.pixels = {5, 0, 0, 0};
    const auto r = readBmpBytes(b.bytes());
    ASSERT_EQ(r.code, ResultCode::Ok);
    EXPECT_EQ(indices(*r.image), (std::vector<Bytes>{{5}}));
    ConstImageLock lock(*r.image);
    EXPECT_EQ(lock.palette()[15], (PaletteEntry{15, 30, 45, 0}));
    EXPECT_EQ(lock.palette()[16], (PaletteEntry{5, 0, 0, 0})) << "the pixel bytes read as palette entry 16";
}

TEST(BmpReader, RunLengthDecoding)
{
    const struct {
        const char* what;
        int bpp;
        int width, height;
        Bytes codes;
        std::vector<Bytes> want; // top row first
    } cases[] = {
        {"RLE8 runs, absolute run, end of line",
         8,
         4,
         2,
         {2, 7, 0, 3, 1, 2, 3, 0, 0, 0, 1, 9},
         {{9, 0, 0, 0}, {7, 7, 1, 2}}},
        {"RLE8 run past the row end is cut, the next pair stays on the row",
         8,
         3,
         2,
         {5, 7, 2, 8, 0, 0, 1, 6, 0, 1},
         {{6, 0, 0}, {7, 7, 7}}},
        {"RLE8 absolute run past the row end", 8, 2, 1, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, {{1, 2}}},
        {"RLE8 delta", 8, 3, 3, {1, 1, 0, 2, 1, 1, 1, 2, 0, 1}, {{0, 0, 0}, {0, 0, 2}, {1, 0, 0}}},
        {"RLE8 delta past the top stops", 8, 2, 2, {1, 1, 0, 2, 0, 9, 1, 2, 0, 1}, {{0, 0}, {1, 0}}},
        {"RLE8 delta past the right edge", 8, 2, 2, {0, 2, 200, 0, 1, 3, 0, 0, 1, 4, 0, 1}, {{4, 0}, {0, 0}}},
        {"RLE8 end of bitmap early", 8, 2, 2, {2, 3, 0, 1, 2, 4}, {{0, 0}, {3, 3}}},
        {"RLE8 truncated", 8, 2, 2, {2, 3, 0}, {{0, 0}, {3, 3}}},
        {"RLE4 run alternates nibbles", 4, 5, 1, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
        {"RLE4 absolute run of 5 takes 3 bytes and 1 padding byte",
         4,
         6,
         1,
         {0, 5, 0x12, 0x34, 0x50, 0xEE, 1, 0xF0, 0, 1},
         {{1, 2, 3, 4, 5, 15}}},
        {"RLE4 absolute run of 4 takes 2 bytes, no padding",
         4,
         5,
         1,
         {0, 4, 0x12, 0x34, 1, 0x70, 0, 1},
         {{1, 2, 3, 4, 7}}},
        {"RLE4 run past the row end is cut", 4, 3, 1, {9, 0xAB, 0, 1}, {{10, 11, 10}}},
    };
    // Runs fill from the bottom row upward, while want lists the top row first. In the first case,
    // the run 2,7 gives 7 7, and the absolute run of 3 keeps 1 2 at the row end plus one pad byte.
    // Then 0,0 ends the line, and 1,9 puts a 9 on the top row. In the delta case, 0,2,1,1 moves
    // one pixel right and one row up, so the 2 lands at x 2 of the middle row.
    for (const auto& c : cases) {
        BmpBytes b;
        b.width = c.width;
        b.height = c.height;
        b.bitsPerPixel = uint16_t(c.bpp);
        // Compression 1 is RLE8 and 2 is RLE4, so each case uses the scheme that matches its
        // depth.
        b.compression = c.bpp == 8 ? 1 : 2;
        b.palette = testing::rampPalette(1 << c.bpp);
        b.pixels = c.codes;
        // A 3-byte buffer splits the two-byte codes and their operands across reads.
        for (int buffer : {0, 3}) {
            const auto r = readBmpBytes(b.bytes(), buffer);
            ASSERT_EQ(r.code, ResultCode::Ok) << c.what;
            EXPECT_EQ(indices(*r.image), c.want) << c.what;
        }
    }
}

TEST(BmpReader, HostileAndBrokenFiles)
{
    // Each case starts from a valid 2 x 1, 8-bit file and changes one thing, so the expected code
    // follows from that change alone.
    const auto with = [](auto change) {
        BmpBytes b;
        b.width = 2;
        b.palette = testing::rampPalette(256);
        b.pixels = {1, 2, 0, 0};
        change(b);
        return b.bytes();
    };
    const struct {
        const char* what;
        Bytes file;
        ResultCode want;
    } cases[] = {
        {"not BM",
         [&] {
             auto f = with([](BmpBytes&) {});
             // Byte 1 is the second letter of the "BM" signature.
             f[1] = 'A';
             return f;
         }(),
         ResultCode::Corrupt},
        {"empty file", {}, ResultCode::Corrupt},
        {"ends inside the file header", {'B', 'M', 0, 0}, ResultCode::Corrupt},
        {"ends inside the info header",
         [&] {
             auto f = with([](BmpBytes&) {});
             // Cutting at 30 bytes keeps the 14-byte file header and the first 16 bytes of the
             // 40-byte info header.
             f.resize(30);
             return f;
         }(),
         ResultCode::Corrupt},
        {"unknown header size", with([](BmpBytes& b) { b.headerSize = 20; }), ResultCode::Corrupt},
        {"2 bits per pixel", with([](BmpBytes& b) { b.bitsPerPixel = 2; }), ResultCode::ColorMode},
        {"30000 bits per pixel", with([](BmpBytes& b) { b.bitsPerPixel = 30000; }), ResultCode::ColorMode},
        {"zero width", with([](BmpBytes& b) { b.width = 0; }), ResultCode::Memory},
        {"negative width", with([](BmpBytes& b) { b.width = -2; }), ResultCode::Memory},
        {"zero height", with([](BmpBytes& b) { b.height = 0; }), ResultCode::Memory},
        {"most negative height", with([](BmpBytes& b) { b.height = INT32_MIN; }), ResultCode::Memory},
        {"absurd width", with([](BmpBytes& b) { b.width = 3000000; }), ResultCode::Memory},
        {"over the pixel budget", with([](BmpBytes& b) { b.width = b.height = 30000; }), ResultCode::Memory},
        {"JPEG inside", with([](BmpBytes& b) { b.compression = 4; }), ResultCode::Format},
        {"bit fields on an 8-bit file", with([](BmpBytes& b) { b.compression = 3; }), ResultCode::Format},
        {"RLE8 on a 4-bit file", with([](BmpBytes& b) {
             b.bitsPerPixel = 4;
             b.compression = 1;
         }),
         ResultCode::Corrupt},
        {"RLE4 on an 8-bit file", with([](BmpBytes& b) { b.compression = 2; }), ResultCode::Corrupt},
        {"RLE with top-down rows", with([](BmpBytes& b) {
             b.compression = 1;
             b.height = -1;
         }),
         ResultCode::Corrupt},
        {"pixel offset past the end",
         [&] {
             auto f = with([](BmpBytes&) {});
             // Byte 13 is the top byte of the little-endian pixel offset at bytes 10 to 13, so the
             // offset becomes at least 0x40000000.
             f[13] = 0x40;
             return f;
         }(),
         ResultCode::Corrupt},
        {"split bit-field mask", with([](BmpBytes& b) {
             b.bitsPerPixel = 16;
             b.compression = 3;
             b.palette.clear();
             // Red's mask 0xF00F has a gap between its set bits, and gapped masks count as
             // corrupt.
             b.masks = {0x0F, 0xF0, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
         }),
         ResultCode::Corrupt},
        {"16-bit mask wider than the pixel", with([](BmpBytes& b) {
             b.bitsPerPixel = 16;
             b.compression = 3;
             b.palette.clear();
             // Red's mask 0x00FF0000 lies above bit 15 of a 16-bit pixel.
             b.masks = {0, 0, 0xFF, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
         }),
         ResultCode::Corrupt},
    };
    for (const auto& c : cases) {
        const auto r = readBmpBytes(c.file);
        EXPECT_EQ(r.code, c.want) << c.what;
        // Failing codes must come with no image, and only Ok with one.
        EXPECT_EQ(bool(r.image), c.want == ResultCode::Ok) << c.what;
    }
}

TEST(BmpReader, TruncatedPixelsReadAsZero)
{
    BmpBytes b;
    b.width = 3;
    b.height = 3;
    b.bitsPerPixel = 24;
    // A 24-bit row of 3 pixels is 9 bytes plus 3 of padding. The 12 bytes fill the bottom row, and
    // the next row gets only blue 9 and green 9 for its first pixel.
    b.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, /**/ 9, 9}; // one row, then 2 bytes of the next
    const auto r = readBmpBytes(b.bytes());
    ASSERT_EQ(r.code, ResultCode::Ok);
    // Rows are listed top first: the top row gets no bytes, the middle gets its 2 bytes, and the
    // bottom is whole, with each pixel turned from blue-green-red into RGB.
    const Bytes want = {0, 0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 9, 9, 0, 0, 0, 0, 0, 0, /**/ 3, 2, 1, 6, 5, 4, 9, 8, 7};
    EXPECT_EQ(testing::toRgb(*r.image), want);
}

TEST(BmpReader, AbortStopsWithoutAnImage)
{
    auto image = testing::makePatternImage(8, 20, 8);
    const Bytes file = testing::writeBmpBytes(*image);
    FileStream stream;
    stream.openMemory(file.data(), file.size());
    CodecJob job;
    job.stream = &stream;
    int polls = 0;
    // The callback asks to stop from the fourth poll on; the reader must then end with Aborted and
    // no image.
    job.callbacks.abort = [&] { return ++polls > 3; };
    readBmp(job);
    EXPECT_EQ(job.resultCode, ResultCode::Aborted);
    EXPECT_FALSE(job.image);
}

} // namespace
} // namespace quill
