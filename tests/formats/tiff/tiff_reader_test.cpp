/*
 * Builds small TIFF files in memory with TiffBuilder and reads them with ReadTiff. Files that must
 * decode are checked for their pixels, bit depth and mask; files that must be refused are checked
 * for their result code, the message where one is named, and the lack of an image. Most checks
 * repeat at every size in kReadBufferSizes, so a reader that depends on where its input is split
 * shows up here. decodeCases feeds both the hand-made-files test and the damage test. Each refusal
 * case applies one change to the same valid 2 x 2 gray image.
 */
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "formats/tiff/tiff_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/formats/damaged_files.h"
#include "tests/formats/tiff/tiff_builder.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::kReadBufferSizes;
using testing::readBytesWith;
using testing::TiffBuilder;
constexpr uint16_t kShort = TiffBuilder::kShort;
constexpr uint16_t kLong = TiffBuilder::kLong;

// A hand-made file and the picture it must give.
struct DecodeCase {
    std::string name;
    // A factory rather than bytes, so each test that uses the case builds its own copy of the
    // file.
    std::function<std::vector<uint8_t>()> file;
    // The expected bitsPerPixel of the decoded image.
    int depth;
    int width;
    int height;
    // The expected colours, 3 bytes per pixel, row by row.
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> opacity; // empty: no mask
};

std::vector<DecodeCase> decodeCases()
{
    return {
        {"big-endian file with single SHORT strip fields",
         [] {
             TiffBuilder b(true);
             // Six gray bytes for a 3 x 2 image. Each byte comes out as an RGB triple, as in the
             // expected rgb.
             const uint32_t at = b.data({10, 20, 30, 40, 50, 60});
             b.basicImage(3, 2, 8, 1, 1, 0, 0);
             b.set(273, kShort, 1, at); // the SHORT sits in the first two bytes of the field
             // A byte count of 6 = 3 x 2 pixels of one byte each.
             b.set(279, kShort, 1, 6);
             b.set(256, kShort, 1, 3);
             return b.build();
         },
         8,
         3,
         2,
         {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40, 50, 50, 50, 60, 60, 60},
         {}},
        {"no RowsPerStrip: one strip for the whole height",
         [] {
             TiffBuilder b;
             const uint32_t at = b.data({1, 2, 3});
             b.basicImage(1, 3, 8, 1, 1, at, 3);
             // With tag 278 removed, one strip covers all 3 rows: 3 bytes at at.
             b.remove(278);
             return b.build();
         },
         8,
         1,
         3,
         {1, 1, 1, 2, 2, 2, 3, 3, 3},
         {}},
        {"two strips with their SHORT offsets inside the entry",
         [] {
             TiffBuilder b;
             const uint32_t first = b.data({7});
             const uint32_t second = b.data({9});
             b.basicImage(1, 2, 8, 1, 1, 0, 0);
             // One row per strip over 2 rows needs two strips, so two offsets and two byte counts.
             b.set(278, kShort, 1, 1);
             b.remove(273);
             // Two SHORTs fill the 4-byte value field, so both offsets are stored inside the entry
             // rather than in an array elsewhere.
             b.entryShorts(273, uint16_t(first), uint16_t(second));
             b.remove(279);
             b.entryShorts(279, 1, 1);
             return b.build();
         },
         8,
         1,
         2,
         {7, 7, 7, 9, 9, 9},
         {}},
        {"WhiteIsZero 1-bit: 0 bits are white",
         [] {
             TiffBuilder b;
             // The first 10 bits are 0000 1111 01. With 0 as white, pixels 4..7 and 9 are black,
             // matching the bit list below.
             const uint32_t at = b.data({0x0F, 0x40});
             b.basicImage(10, 1, 1, 1, 0, at, 2);
             return b.build();
         },
         1,
         10,
         1,
         [] {
             std::vector<uint8_t> rgb;
             for (int bit : {0, 0, 0, 0, 1, 1, 1, 1, 0, 1})
                 rgb.insert(rgb.end(), 3, uint8_t(bit ? 0 : 255));
             return rgb;
         }(),
         {}},
        {"4-bit gray ramp in steps of 17",
         [] {
             TiffBuilder b;
             // The nibbles 0, 15 and 7 give 0, 255 and 119 (7 x 17). The low nibble of the second
             // byte is row padding.
             const uint32_t at = b.data({0x0F, 0x70});
             b.basicImage(3, 1, 4, 1, 1, at, 2);
             return b.build();
         },
         4,
         3,
         1,
         {0, 0, 0, 255, 255, 255, 119, 119, 119},
         {}},
        {"colour map keeps the high byte (0xFFFF red is 255)",
         [] {
             TiffBuilder b;
             // The byte 0x01 holds pixel 0 = index 0 (all zero in the map, so black) and pixel 1 =
             // index 1.
             const uint32_t at = b.data({0x01});
             // 48 = 3 x 16 entries for 4-bit samples: reds at 0..15, greens at 16..31, blues at
             // 32..47.
             std::vector<uint16_t> map(3 * 16, 0);
             map[1] = 0xFFFF;      // red of entry 1
             map[16 + 1] = 0x80FF; // green
             // The high bytes 0xFF, 0x80 and 0x01 give 255, 128 and 1, as the expected rgb shows.
             map[32 + 1] = 0x0100; // blue
             const uint32_t mapAt = b.shorts(map);
             b.basicImage(2, 1, 4, 1, 3, at, 1);
             b.entry(320, kShort, 48, mapAt);
             return b.build();
         },
         4,
         2,
         1,
         {0, 0, 0, 255, 128, 1},
         {}},
        {"CMYK: 255 - C - K per channel, floored at 0",
         [] {
             TiffBuilder b;
             // Four pixels of C, M, Y, K. The third, 10, 20, 30, 40, gives 205, 195, 185. The
             // fourth, 200, 0, 0, 100, floors red at 0 (255 - 300) and leaves green and blue at
             // 155.
             const uint32_t at = b.data({0, 0, 0, 0, 255, 0, 0, 0, 10, 20, 30, 40, 200, 0, 0, 100});
             b.basicImage(4, 1, 8, 4, 5, at, 16);
             return b.build();
         },
         24,
         4,
         1,
         {255, 255, 255, 0, 255, 255, 205, 195, 185, 0, 155, 155},
         {}},
        {"RGBA: the fourth sample becomes the opacity mask",
         [] {
             TiffBuilder b;
             // The fourth samples, 0 and 128, become the opacity mask; the expected colours drop
             // them.
             const uint32_t at = b.data({1, 2, 3, 0, 4, 5, 6, 128});
             b.basicImage(2, 1, 8, 4, 2, at, 8);
             return b.build();
         },
         24,
         2,
         1,
         {1, 2, 3, 4, 5, 6},
         {0, 128}},
        {"PackBits: a no-op, a run carried into the next row, a literal",
         [] {
             TiffBuilder b;
             // 0x80 (-128) is skipped. 0xFB (-5) repeats the next byte 6 times, so 7 fills row 0's
             // 4 pixels and the first 2 of row 1. 0x01 then copies 2 literal bytes, 8 and 9,
             // making 8 bytes for the 4 x 2 image.
             const uint32_t at = b.data({0x80, 0xFB, 0x07, 0x01, 0x08, 0x09});
             b.basicImage(4, 2, 8, 1, 1, at, 6);
             b.set(259, kShort, 1, 32773);
             return b.build();
         },
         8,
         4,
         2,
         {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 9, 9, 9},
         {}},
        {"PackBits cut short leaves the rest of the strip zero",
         [] {
             TiffBuilder b;
             // 0x02 announces 3 literal bytes, but only 5 and 6 follow inside the 3-byte strip.
             // The last 2 pixels stay 0.
             const uint32_t at = b.data({0x02, 5, 6});
             b.basicImage(4, 1, 8, 1, 1, at, 3);
             b.set(259, kShort, 1, 32773);
             return b.build();
         },
         8,
         4,
         1,
         {5, 5, 5, 6, 6, 6, 0, 0, 0, 0, 0, 0},
         {}},
        {"FillOrder 2: the first pixel is the lowest bit",
         [] {
             TiffBuilder b;
             // 0x01 read lowest bit first gives pixel 0 = 1 and pixel 1 = 0. Here a set bit is
             // white, as the expected output shows.
             const uint32_t at = b.data({0x01});
             b.basicImage(2, 1, 1, 1, 1, at, 1);
             b.entry(266, kShort, 1, 2);
             return b.build();
         },
         1,
         2,
         1,
         {255, 255, 255, 0, 0, 0},
         {}},
        {"modified Huffman rows are byte-aligned (compression 2)",
         [] {
             // Row 0: white 3 (1000), black 4 (011), white 3 (1000) -> 10000111 000(00000)
             // Row 1: white 10 (00111) -> 00111(000)
             TiffBuilder b;
             const uint32_t at = b.data({0x87, 0x00, 0x38});
             b.basicImage(10, 2, 1, 1, 0, at, 3);
             b.set(259, kShort, 1, 2);
             return b.build();
         },
         1,
         10,
         2,
         [] {
             std::vector<uint8_t> rgb;
             for (int i = 0; i < 20; ++i)
                 rgb.insert(rgb.end(), 3, uint8_t(i >= 3 && i < 7 ? 0 : 255));
             return rgb;
         }(),
         {}},
    };
}

TEST(TiffReader, HandMadeFiles)
{
    for (const DecodeCase& c : decodeCases()) {
        // The bytes are built once per case and reused at every buffer size.
        const std::vector<uint8_t> bytes = c.file();
        for (int bufferSize : kReadBufferSizes) {
            SCOPED_TRACE(c.name + ", buffer " + std::to_string(bufferSize));
            const auto read = readBytesWith(ReadTiff, bytes, bufferSize);
            // ASSERT ends the whole test at the first failing case, including any cases after it.
            ASSERT_EQ(read.code, ResultCode::Ok);
            ASSERT_TRUE(read.image);
            EXPECT_EQ(read.image->bitsPerPixel(), c.depth);
            EXPECT_TRUE(testing::sameRgb(testing::toRgb(*read.image), c.rgb, c.width, c.height));
            // A mask must exist exactly when the case lists opacities.
            EXPECT_EQ(read.image->hasMask(), !c.opacity.empty());
            if (!c.opacity.empty()) {
                EXPECT_EQ(testing::toOpacity(*read.image), c.opacity);
            }
        }
    }
}

TEST(TiffReader, GrayFilesGiveTheAscendingRamp)
{
    TiffBuilder b;
    const uint32_t at = b.data({0, 255});
    b.basicImage(2, 1, 8, 1, 1, at, 2);
    const auto read = readBytesWith(ReadTiff, b.build());
    ASSERT_EQ(read.code, ResultCode::Ok);
    EXPECT_TRUE(read.image->testGrayRamp());
}

// Files that must be refused, each a small change to a valid 2 x 2 gray image.
struct RefusalCase {
    std::string name;
    // The change also receives the pixel data's offset, though none of the cases here use it.
    std::function<void(TiffBuilder&, uint32_t dataAt)> change;
    ResultCode want;
    std::string cause = {}; // what the message adds, where the variant is named
};

TEST(TiffReader, RefusesWhatItCannotReadWithACode)
{
    const std::vector<RefusalCase> cases = {
        {"compression 7 (JPEG)", [](TiffBuilder& b, uint32_t) { b.set(259, kShort, 1, 7); }, ResultCode::Compression,
         "TIFF compression 7 (JPEG) cannot be read."},
        {"Group 3 with 2-D rows",
         [](TiffBuilder& b, uint32_t) {
             b.set(258, kShort, 1, 1);
             b.set(259, kShort, 1, 3);
             b.entry(292, kLong, 1, 1);
         },
         ResultCode::Compression, "CCITT Group 3 fax with 2-D coded rows cannot be read."},
        {"16 bits per sample", [](TiffBuilder& b, uint32_t) { b.set(258, kShort, 1, 16); }, ResultCode::Format,
         "TIFF files with 16-bit samples cannot be read."},
        {"2 bits per sample", [](TiffBuilder& b, uint32_t) { b.set(258, kShort, 1, 2); }, ResultCode::Format},
        {"gray with alpha (2 samples)", [](TiffBuilder& b, uint32_t) { b.set(277, kShort, 1, 2); }, ResultCode::Format,
         "TIFF files with 2 samples of 8 bits per gray pixel cannot be read."},
        {"RGB with unequal sample sizes",
         [](TiffBuilder& b, uint32_t) {
             b.set(262, kShort, 1, 2);
             b.set(277, kShort, 1, 3);
             b.set(258, kShort, 3, b.shorts({8, 8, 16}));
         },
         ResultCode::Format, "TIFF files whose samples differ in size cannot be read."},
        {"RGB in separate planes",
         [](TiffBuilder& b, uint32_t) {
             b.set(262, kShort, 1, 2);
             b.set(277, kShort, 1, 3);
             b.set(258, kShort, 3, b.shorts({8, 8, 8}));
             b.entry(284, kShort, 1, 2);
         },
         ResultCode::Format, "TIFF files with each sample in a plane of its own cannot be read."},
        {"tiles", [](TiffBuilder& b, uint32_t) { b.entry(322, kShort, 1, 16); }, ResultCode::Format,
         "Tiled TIFF files cannot be read, only files in strips."},
        {"photometric 8 (CIE L*a*b* of another kind)", [](TiffBuilder& b, uint32_t) { b.set(262, kShort, 1, 8); },
         ResultCode::Format},
        {"width 0", [](TiffBuilder& b, uint32_t) { b.set(256, kLong, 1, 0); }, ResultCode::Corrupt},
        {"width above 32767", [](TiffBuilder& b, uint32_t) { b.set(256, kLong, 1, 40000); }, ResultCode::Memory},
        {"no StripOffsets", [](TiffBuilder& b, uint32_t) { b.remove(273); }, ResultCode::Corrupt},
        {"strip beyond the end of the file", [](TiffBuilder& b, uint32_t) { b.set(273, kLong, 1, 100000); },
         ResultCode::Corrupt},
        {"fewer strip offsets than strips", [](TiffBuilder& b, uint32_t) { b.set(278, kLong, 1, 1); },
         ResultCode::Corrupt},
        {"RowsPerStrip 0", [](TiffBuilder& b, uint32_t) { b.set(278, kLong, 1, 0); }, ResultCode::Corrupt},
        {"colour map beyond the end of the file",
         [](TiffBuilder& b, uint32_t) {
             b.set(262, kShort, 1, 3);
             // The offset sits near the top of the 32-bit range, and 768 = 3 x 256 entries.
             b.entry(320, kShort, 768, 0xFFFFFF00u);
         },
         ResultCode::Corrupt},
        {"BitsPerSample array beyond the end of the file",
         [](TiffBuilder& b, uint32_t) { b.set(258, kShort, 3, 0x7FFFFFFFu); }, ResultCode::Corrupt},
        {"Group 3 data that is not an end-of-line code",
         [](TiffBuilder& b, uint32_t) {
             b.set(258, kShort, 1, 1);
             // The pixel bytes 1, 2, 3, 4 are then read as fax code, which does not start with an
             // end-of-line code.
             b.set(259, kShort, 1, 3);
         },
         ResultCode::Corrupt},
    };
    for (const RefusalCase& c : cases) {
        TiffBuilder b;
        // Base file: 2 x 2 at 8 bits, four pixel bytes at at. Each case changes it before it is
        // built.
        const uint32_t at = b.data({1, 2, 3, 4});
        b.basicImage(2, 2, 8, 1, 1, at, 4);
        c.change(b, at);
        const std::vector<uint8_t> bytes = b.build();
        for (int bufferSize : kReadBufferSizes) {
            const auto read = readBytesWith(ReadTiff, bytes, bufferSize);
            EXPECT_EQ(read.code, c.want) << c.name << ", buffer " << bufferSize;
            // The message is compared only where the case names a cause.
            if (!c.cause.empty()) {
                EXPECT_EQ(read.cause, c.cause) << c.name;
            }
            EXPECT_FALSE(read.image) << c.name;
        }
    }
}

TEST(TiffReader, RefusesBrokenHeadersAndDirectories)
{
    TiffBuilder good;
    good.basicImage(1, 1, 8, 1, 1, good.data({1}), 1);
    // Each variant is a fresh build of the same good file, with one spot changed.
    std::vector<uint8_t> badMark = good.build();
    badMark[0] = 'X';
    std::vector<uint8_t> badMagic = good.build();
    // Byte 2 begins the header's version field, whose value 42 is changed here.
    badMagic[2] = 43;
    std::vector<uint8_t> ifdBeyondEnd = good.build();
    // Setting bytes 4 and 5 of the directory offset to 0xFF makes it at least 65535 in either byte
    // order, far past the end of this small file.
    ifdBeyondEnd[4] = 0xFF;
    ifdBeyondEnd[5] = 0xFF;
    std::vector<uint8_t> entriesBeyondEnd = good.build();
    // Drops the last 30 bytes of the file.
    entriesBeyondEnd.erase(entriesBeyondEnd.end() - 30, entriesBeyondEnd.end());
    for (const auto& bytes : {badMark, badMagic, ifdBeyondEnd, entriesBeyondEnd, std::vector<uint8_t>{},
                              std::vector<uint8_t>{'I', 'I', 42}}) {
        EXPECT_EQ(readBytesWith(ReadTiff, bytes).code, ResultCode::Corrupt);
        // Buffer size 3 also splits the header across reads.
        EXPECT_EQ(readBytesWith(ReadTiff, bytes, 3).code, ResultCode::Corrupt);
    }
}

TEST(TiffReader, PixelBudgetIsChargedBeforeAllocating)
{
    TiffBuilder b;
    b.basicImage(1000, 1000, 8, 1, 1, b.data({0}), 1);
    PixelBudget small;
    // 1000 x 1000 = 1,000,000 pixels, one more than the limit.
    small.limit = 999'999;
    // The file holds a single data byte, yet the result must be Memory rather than Corrupt.
    EXPECT_EQ(readBytesWith(ReadTiff, b.build(), 0, {}, small).code, ResultCode::Memory);
}

TEST(TiffReader, DamagedFilesEndWithACode)
{
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        // Each valid decode case also feeds the damage checks.
        testing::expectDamageEndsCleanly(ReadTiff, c.file());
    }
}

TEST(TiffReader, AbortLeavesNoImage)
{
    TiffBuilder b;
    // A 4 x 8 image: 32 bytes of 1 in one strip.
    b.basicImage(4, 8, 8, 1, 1, b.data(std::vector<uint8_t>(32, 1)), 32);
    int rows = 0;
    Callbacks callbacks;
    // The callback counts its calls and asks to stop on the third one, before all 8 rows have been
    // read.
    callbacks.abort = [&] { return ++rows == 3; };
    const auto read = readBytesWith(ReadTiff, b.build(), 0, callbacks);
    EXPECT_EQ(read.code, ResultCode::Aborted);
    EXPECT_FALSE(read.image);
}

} // namespace
} // namespace quill
