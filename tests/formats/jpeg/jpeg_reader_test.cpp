/*
 * Runs the JPEG reader on files made directly with the JPEG library by encodeWithLibrary, mostly
 * once for each size in kReadBufferSizes. It checks gray and Adobe-style CMYK files, truncated and
 * empty input, the size and pixel-budget checks, the cap on progressive scans, damaged files and
 * aborts. It also checks that the row reader matches the whole reader row for row and fails with
 * the same code and cause. withSize and withRepeatedFirstScan edit a valid file at the segment
 * offsets that jpegSegments finds, so each test starts from bytes the library itself accepts.
 */
#include <gtest/gtest.h>
#include <vector>

#include "formats/jpeg/jpeg_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/formats/damaged_files.h"
#include "tests/formats/jpeg/jpeg_test_support.h"
#include "tests/formats/row_checks.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::encodeWithLibrary;
using testing::kReadBufferSizes;
using testing::readBytesWith;

// 16 x 16 pixels: the left half one colour, the right half another, so each
// 8 x 8 block is uniform and survives coding at quality 100 exactly.
std::vector<uint8_t> twoHalves(const std::vector<uint8_t>& left, const std::vector<uint8_t>& right)
{
    // Each pixel's samples are appended in order, so the sample vectors set the component count.
    // With {30} and {200} this gives 256 bytes, where row 3 holds 30 at x = 2 and 200 at x = 12.
    std::vector<uint8_t> samples;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            samples.insert(samples.end(), (x < 8 ? left : right).begin(), (x < 8 ? left : right).end());
    return samples;
}

TEST(JpegReader, GrayFileGivesGrayRampImage)
{
    // A one-component file must come back as an 8-bit image with a gray-ramp palette. (3, 2) and
    // (3, 12) fall in the left and right halves, which are uniform blocks and so exact at quality
    // 100.
    const auto file = encodeWithLibrary(twoHalves({30}, {200}), 16, 16, 1, JCS_GRAYSCALE);
    for (int bufferSize : kReadBufferSizes) {
        const auto read = readBytesWith(ReadJpeg, file, bufferSize);
        ASSERT_EQ(read.code, ResultCode::Ok);
        EXPECT_EQ(read.image->bitsPerPixel(), 8);
        EXPECT_TRUE(read.image->testGrayRamp());
        ConstImageLock lock(*read.image);
        EXPECT_EQ(lock.row(3)[2], 30);
        EXPECT_EQ(lock.row(3)[12], 200);
    }
}

TEST(JpegReader, CmykAsStoredByAdobe)
{
    // Stored inverted: (255, 255, 255, 255) is no ink at all; k = 0 is full black ink.
    const auto file = encodeWithLibrary(twoHalves({255, 255, 255, 255}, {200, 100, 50, 0}), 16, 16, 4, JCS_CMYK);
    const auto mixedFile = encodeWithLibrary(twoHalves({255, 235, 215, 245}, {0, 0, 0, 0}), 16, 16, 4, JCS_CMYK);
    for (int bufferSize : kReadBufferSizes) {
        const auto read = readBytesWith(ReadJpeg, file, bufferSize);
        ASSERT_EQ(read.code, ResultCode::Ok);
        ASSERT_EQ(read.image->bitsPerPixel(), 24);
        const std::vector<uint8_t> rgb = testing::toRgb(*read.image);
        // The left half has no ink, so the first pixel reads as white.
        EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3), (std::vector<uint8_t>{255, 255, 255}));
        // Pixel 12 is in the right half, where k = 0 is full black ink, so it reads black whatever
        // c, m and y are.
        EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 3 * 12, rgb.begin() + 3 * 13), (std::vector<uint8_t>{0, 0, 0}));
        // c + k - 255 per channel.
        const auto mixed = readBytesWith(ReadJpeg, mixedFile, bufferSize);
        ASSERT_EQ(mixed.code, ResultCode::Ok);
        const std::vector<uint8_t> m = testing::toRgb(*mixed.image);
        // With k = 245 the worked values are 255 + 245 - 255 = 245, 235 + 245 - 255 = 225 and 215
        // + 245 - 255 = 205.
        EXPECT_EQ(std::vector<uint8_t>(m.begin(), m.begin() + 3), (std::vector<uint8_t>{245, 225, 205}));
    }
}

TEST(JpegReader, TruncatedFileKeepsItsImageAndEmptyFilesEnd)
{
    auto image = testing::makePatternImage(64, 64, 24, 3);
    std::vector<uint8_t> samples = testing::toRgb(*image);
    const auto file = encodeWithLibrary(samples, 64, 64, 3, JCS_RGB);
    // Half the bytes keeps the headers and roughly the first part of the scan data. topRows is one
    // 8-row band of 64 pixels at 3 bytes, so 1536 bytes.
    const std::vector<uint8_t> half(file.begin(), file.begin() + long(file.size() / 2));
    const size_t topRows = 64 * 8 * 3;
    samples.resize(topRows);
    for (int bufferSize : kReadBufferSizes) {
        const auto read = readBytesWith(ReadJpeg, half, bufferSize);
        ASSERT_EQ(read.code, ResultCode::Ok);
        // The image keeps the full height from the frame header even though its lower rows have no
        // data behind them.
        EXPECT_EQ(read.image->height(), 64);
        // The top rows come from the data that is there.
        std::vector<uint8_t> rgb = testing::toRgb(*read.image);
        rgb.resize(topRows);
        EXPECT_TRUE(testing::sameRgb(rgb, samples, 64, 8, 3));
        // No bytes, and a bare SOI marker, both end as Unknown rather than Corrupt.
        EXPECT_EQ(readBytesWith(ReadJpeg, {}, bufferSize).code, ResultCode::Unknown);
        EXPECT_EQ(readBytesWith(ReadJpeg, {0xFF, 0xD8}, bufferSize).code, ResultCode::Unknown);
    }
}

// The file with its frame header's height and width set.
std::vector<uint8_t> withSize(std::vector<uint8_t> file, int width, int height)
{
    // In an SOF0 or SOF2 segment, bytes +2 and +3 are the length and +4 is the precision. Height
    // and width follow big-endian at +5..+6 and +7..+8. jpegSegments stops at the first SOS, so
    // only frame headers before the scan are edited.
    for (const auto& s : testing::jpegSegments(file))
        if (s.marker == 0xC0 || s.marker == 0xC2) {
            file[s.offset + 5] = uint8_t(height >> 8);
            file[s.offset + 6] = uint8_t(height);
            file[s.offset + 7] = uint8_t(width >> 8);
            file[s.offset + 8] = uint8_t(width);
        }
    return file;
}

TEST(JpegReader, SizeIsCheckedBeforeAnythingIsAllocated)
{
    const auto file = encodeWithLibrary(std::vector<uint8_t>(16 * 16, 9), 16, 16, 1, JCS_GRAYSCALE);
    // The file still holds only 16 x 16 pixels of data, but the edited header alone must be
    // refused with Memory.
    EXPECT_EQ(readBytesWith(ReadJpeg, withSize(file, 40000, 10)).code, ResultCode::Memory);
    // Within the side limit but beyond the file's pixel budget: refused before
    // the library sets up its buffers.
    EXPECT_EQ(readBytesWith(ReadJpeg, withSize(file, 30000, 30000)).code, ResultCode::Memory);
    PixelBudget budget;
    // The budget is 255 pixels, one below 16 x 16 = 256, so even the unedited file is refused.
    budget.limit = 255;
    EXPECT_EQ(readBytesWith(ReadJpeg, file, 0, {}, budget).code, ResultCode::Memory);
}

// A progressive file whose first scan is repeated `copies` times before the
// end: each copy is one more scan for the library to take in.
std::vector<uint8_t> withRepeatedFirstScan(const std::vector<uint8_t>& file, int copies)
{
    const auto segments = testing::jpegSegments(file);
    // jpegSegments stops at the first SOS, so the last segment is the first scan. end starts after
    // its header: 2 marker bytes plus the length field's count.
    const size_t sos = segments.back().offset;
    size_t end = sos + 2 + segments.back().length;
    // On to the next marker: 0xFF followed by neither a stuffed 0 nor a restart marker.
    auto isMarker = [&](size_t i) { return file[i] == 0xFF && file[i + 1] != 0 && (file[i + 1] & 0xF8) != 0xD0; };
    // The end + 1 bound keeps file[i + 1] inside the vector. The scan data runs until the next
    // real marker.
    while (end + 1 < file.size() && !isMarker(end))
        ++end;
    std::vector<uint8_t> out(file.begin(), file.begin() + long(end));
    for (int i = 0; i < copies; ++i)
        out.insert(out.end(), file.begin() + long(sos), file.begin() + long(end));
    out.insert(out.end(), file.begin() + long(end), file.end());
    return out;
}

TEST(JpegReader, ProgressiveFileWithTooManyScansIsRefused)
{
    auto image = testing::makePatternImage(32, 32, 24, 5);
    const auto file = encodeWithLibrary(testing::toRgb(*image), 32, 32, 3, JCS_RGB, true);
    // 50 extra scans are taken in, while 600 must be refused as Corrupt.
    EXPECT_EQ(readBytesWith(ReadJpeg, withRepeatedFirstScan(file, 50)).code, ResultCode::Ok);
    EXPECT_EQ(readBytesWith(ReadJpeg, withRepeatedFirstScan(file, 600)).code, ResultCode::Corrupt);
}

TEST(JpegReader, DamagedFilesEndWithACode)
{
    auto image = testing::makePatternImage(16, 8, 24, 8);
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        // Quality 75 with the library's own sampling matches how the writer encodes, for both
        // baseline and progressive files.
        testing::expectDamageEndsCleanly(
            ReadJpeg, encodeWithLibrary(testing::toRgb(*image), 16, 8, 3, JCS_RGB, progressive, 75, true));
    }
}

TEST(JpegReader, AbortLeavesNoImage)
{
    auto image = testing::makePatternImage(40, 40, 24, 7);
    for (bool progressive : {false, true}) {
        const auto file = encodeWithLibrary(testing::toRgb(*image), 40, 40, 3, JCS_RGB, progressive);
        for (int abortAfter : {1, 5}) {
            int polls = 0;
            Callbacks callbacks;
            // The abort callback answers true at the first or the fifth poll. Either way the read
            // must end Aborted and hand back no image.
            callbacks.abort = [&] { return ++polls == abortAfter; };
            const auto read = readBytesWith(ReadJpeg, file, 0, callbacks);
            EXPECT_EQ(read.code, ResultCode::Aborted) << progressive << " " << abortAfter;
            EXPECT_FALSE(read.image);
        }
    }
}

TEST(JpegRows, RowsReadInBandsAreTheWholeImagesRows)
{
    const auto image = testing::makePatternImage(40, 23, 24, 5);
    const auto colour = encodeWithLibrary(testing::toRgb(*image), 40, 23, 3, JCS_RGB, false, 75, true);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files{
        {"colour", colour},
        {"progressive", encodeWithLibrary(testing::toRgb(*image), 40, 23, 3, JCS_RGB, true)},
        {"gray", encodeWithLibrary(twoHalves({30}, {200}), 16, 16, 1, JCS_GRAYSCALE)},
        {"CMYK", encodeWithLibrary(twoHalves({255, 235, 215, 245}, {200, 100, 50, 0}), 16, 16, 4, JCS_CMYK)},
        {"cut short", [] {
             const auto file = encodeWithLibrary(testing::toRgb(*testing::makePatternImage(64, 64, 24, 3)), 64, 64, 3,
                                                 JCS_RGB);
             // The same half-file cut as the truncation test, so the row reader also sees a file
             // whose data stops partway.
             return std::vector<uint8_t>(file.begin(), file.begin() + std::ptrdiff_t(file.size() / 2));
         }()},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(testing::expectRowsOfWholeImage(ReadJpeg, OpenJpegRowReader, bytes));
    }
    EXPECT_TRUE(testing::expectRowsOfWholeImage(ReadJpeg, OpenJpegRowReader, colour, true)) << "blue, green, red";
}

TEST(JpegRows, ARefusedFileThrowsTheWholeReadersCodeAndCause)
{
    // These are a frame header whose length field of 2 ends the input, and empty input. The whole
    // reader refuses both, and opening a row reader must throw an ErrorCode with the same code and
    // cause.
    for (const auto& bytes : {std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xC0, 0, 2}, std::vector<uint8_t>{}}) {
        const auto whole = readBytesWith(ReadJpeg, bytes);
        ASSERT_NE(whole.code, ResultCode::Ok);
        FileStream stream;
        stream.openMemory(bytes.data(), bytes.size());
        CodecJob job;
        job.stream = &stream;
        try {
            OpenJpegRowReader(job);
            ADD_FAILURE() << "opened";
        } catch (const ErrorCode& e) {
            EXPECT_EQ(e.code, whole.code);
            EXPECT_EQ(e.cause, whole.cause);
        }
    }
}

} // namespace
} // namespace quill
