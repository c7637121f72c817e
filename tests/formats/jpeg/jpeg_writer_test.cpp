/*
 * Checks the JPEG writer under stored options set by JpegOptionsHost, mostly by comparing its
 * output byte for byte with encodeWithLibrary at the same quality, progression and library
 * sampling. The cases cover quality and progressive frames, gray and indexed input with and
 * without colour conversion, 1-bit images, the APP6 icon segment after JFIF, a cancelled options
 * prompt, aborts, and row writers matching the whole writer. write saves through WriteJpeg into a
 * temporary directory and reads the file back before the directory goes out of scope. componentsOf
 * reads the frame header.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "formats/icon_record.h"
#include "formats/jpeg/jpeg_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/formats/row_checks.h"
#include "tests/formats/jpeg/jpeg_test_support.h"
#include "tests/support/image_helpers.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

using testing::JpegOptionsHost;
using testing::jpegSegments;

struct Written {
    ResultCode code;
    std::vector<uint8_t> bytes;
};

Written write(const RasterImage& image, Callbacks callbacks = {})
{
    testing::TempDir dir;
    const ResultCode code = testing::writeFileWith(WriteJpeg, image, dir / "out.jpg", std::move(callbacks));
    return {code, testing::fileBytes(dir / "out.jpg")};
}

// After the marker (2), length (2), precision (1), height (2) and width (2) comes the component
// count at byte 9. If no SOF0 or SOF2 is found, the result is 0.
int componentsOf(const std::vector<uint8_t>& file)
{
    for (const auto& s : jpegSegments(file))
        if (s.marker == 0xC0 || s.marker == 0xC2)
            return file[s.offset + 9];
    return 0;
}

// An 8-bit pattern with an identity gray palette, so the image is a gray ramp.
std::unique_ptr<RasterImage> grayRampImage()
{
    auto image = testing::makePatternImage(20, 12, 8, 4);
    ImageLock lock(*image);
    for (int i = 0; i < 256; ++i)
        lock.palette()[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return image;
}

TEST(JpegWriter, QualityAndProgressionReachTheLibrary)
{
    auto image = testing::makePatternImage(33, 17, 24, 2);
    struct Case {
        int quality;
        bool progressive;
        int frameMarker;
        int firstLuminanceStep; // the standard table's 16 scaled by the quality
    };
    // The expected steps follow the library's quality scaling of the base table's first entry, 16.
    // Quality 50 scales by 100% to give 16. Quality 75 scales by 200 - 150 = 50% to give 8.
    // Quality 100 scales by 0%, which is clamped up to 1.
    for (const Case& c : {Case{50, false, 0xC0, 16}, Case{75, true, 0xC2, 8}, Case{100, false, 0xC0, 1}}) {
        JpegOptionsHost options(c.quality, c.progressive);
        const Written w = write(*image);
        ASSERT_EQ(w.code, ResultCode::Ok);
        const auto segments = jpegSegments(w.bytes);
        bool sawFrame = false, sawTable = false;
        for (const auto& s : segments) {
            sawFrame |= s.marker == c.frameMarker;
            if (s.marker == 0xDB && !sawTable) {
                sawTable = true;
                // In a DQT segment the marker and length take 4 bytes and the precision/table byte
                // 1, so the first step is at +5.
                EXPECT_EQ(w.bytes[s.offset + 5], c.firstLuminanceStep) << c.quality;
            }
        }
        EXPECT_TRUE(sawFrame) << c.quality;
        // Byte for byte what the library makes of the same rows.
        EXPECT_EQ(w.bytes, testing::encodeWithLibrary(testing::toRgb(*image), 33, 17, 3, JCS_RGB, c.progressive,
                                                      c.quality, true))
            << c.quality;
    }
}

TEST(JpegWriter, GrayReadIsWrittenBackAsGrayWithoutConversion)
{
    JpegOptionsHost options(90, false, false);
    auto gray = grayRampImage();
    const Written w = write(*gray);
    ASSERT_EQ(w.code, ResultCode::Ok);
    EXPECT_EQ(componentsOf(w.bytes), 1);
    ConstImageLock lock(*gray);
    // The gray pixels are encoded as one component with no palette lookup, and the bytes must
    // match exactly.
    EXPECT_EQ(w.bytes, testing::encodeWithLibrary(std::vector<uint8_t>(lock.pixels(), lock.pixels() + 20 * 12), 20, 12,
                                                  1, JCS_GRAYSCALE, false, 90, true));
    const auto read = testing::readBytesWith(ReadJpeg, w.bytes);
    ASSERT_EQ(read.code, ResultCode::Ok);
    EXPECT_TRUE(read.image->testGrayRamp());
}

TEST(JpegWriter, IndexedImagesNeedColourConversion)
{
    auto image = testing::makePatternImage(16, 16, 4, 9);
    {
        JpegOptionsHost options(100, false, false);
        const Written refused = write(*image);
        // A 4-bit indexed image with conversion off is refused with Format, and the file must be
        // empty.
        EXPECT_EQ(refused.code, ResultCode::Format);
        EXPECT_TRUE(refused.bytes.empty());
    }
    JpegOptionsHost options(100, false, true);
    const Written w = write(*image);
    ASSERT_EQ(w.code, ResultCode::Ok);
    // The palette colours of the pixels, coded as the library codes RGB rows.
    EXPECT_EQ(w.bytes, testing::encodeWithLibrary(testing::toRgb(*image), 16, 16, 3, JCS_RGB, false, 100, true));
}

TEST(JpegWriter, OneBitImageBecomesGrayLuminance)
{
    auto image = RasterImage::make(16, 8, 1);
    {
        ImageLock lock(*image);
        lock.palette()[0] = PaletteEntry{255, 255, 255, 0}; // white
        lock.palette()[1] = PaletteEntry{0, 0, 0, 0};       // black
        // In a 1-bit row, byte 1 holds pixels 8 to 15, so 0xFF makes them palette index 1, which
        // is black.
        for (int y = 0; y < 8; ++y)
            lock.row(y)[1] = 0xFF; // right half black
    }
    JpegOptionsHost options(100, false, true);
    const Written w = write(*image);
    ASSERT_EQ(w.code, ResultCode::Ok);
    EXPECT_EQ(componentsOf(w.bytes), 1);
    const auto read = testing::readBytesWith(ReadJpeg, w.bytes);
    ASSERT_EQ(read.code, ResultCode::Ok);
    ConstImageLock lock(*read.image);
    // At quality 100 the uniform blocks come back exactly: 255 on the white half and 0 on the
    // black half.
    EXPECT_EQ(lock.row(4)[2], 255);
    EXPECT_EQ(lock.row(4)[12], 0);
}

TEST(JpegWriter, IconSegmentFollowsTheJfifHeader)
{
    auto image = testing::makePatternImage(100, 50, 24, 6);
    JpegOptionsHost options(75, false, false, true);
    const Written w = write(*image);
    ASSERT_EQ(w.code, ResultCode::Ok);
    const auto segments = jpegSegments(w.bytes);
    ASSERT_GE(segments.size(), 3u);
    EXPECT_EQ(segments[0].marker, 0xD8);
    EXPECT_EQ(segments[1].marker, 0xE0); // JFIF
    ASSERT_EQ(segments[2].marker, 0xE6);
    const IconRecord icon = BuildIconRecord(*image, kStandardIconSide);
    // The segment length counts its own 2 bytes, and the icon bytes start at offset + 4.
    EXPECT_EQ(segments[2].length, icon.bytes.size() + 2);
    const auto data = w.bytes.begin() + long(segments[2].offset + 4);
    EXPECT_EQ(std::vector<uint8_t>(data, data + long(icon.bytes.size())), icon.bytes);
    EXPECT_EQ(testing::readBytesWith(ReadJpeg, w.bytes).code, ResultCode::Ok);

    // With createIcon off, no segment of the new file may be APP6.
    JpegOptionsHost noIcon(75, false, false, false);
    for (const auto& s : jpegSegments(write(*image).bytes))
        EXPECT_NE(s.marker, 0xE6);
}

TEST(JpegWriter, CancelledOptionsWriteNothing)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    // The host answers the options prompt with false, so the write ends Aborted. The file is
    // empty, and exactly one prompt, named "JPEG", was shown.
    host.optionAnswers.push_back(false);
    const Written w = write(*testing::makePatternImage(8, 8, 24, 1));
    EXPECT_EQ(w.code, ResultCode::Aborted);
    EXPECT_TRUE(w.bytes.empty());
    EXPECT_EQ(host.optionPromptsShown, (std::vector<std::string>{"JPEG"}));
}

TEST(JpegWriter, AbortGivesCode8)
{
    JpegOptionsHost options;
    int rows = 0;
    Callbacks callbacks;
    callbacks.abort = [&] { return ++rows == 10; };
    EXPECT_EQ(write(*testing::makePatternImage(40, 40, 24, 1), callbacks).code, ResultCode::Aborted);
    // rows must stay at 10, so the writer must not poll again after the abort answer.
    EXPECT_EQ(rows, 10);
}

TEST(JpegRows, RowsWrittenInBandsGiveTheWholeImagesBytes)
{
    // The three pictures are 24-bit, 8-bit gray ramp and 4-bit indexed, which is written only
    // because conversion is on.
    JpegOptionsHost options(75, true, true);
    testing::expectBytesOfWholeImage(WriteJpeg, OpenJpegRowWriter, *testing::makePatternImage(40, 19, 24, 3));
    testing::expectBytesOfWholeImage(WriteJpeg, OpenJpegRowWriter, *grayRampImage());
    testing::expectBytesOfWholeImage(WriteJpeg, OpenJpegRowWriter, *testing::makePatternImage(21, 9, 4, 3));
}

TEST(JpegRows, PicturesTheOptionsNeedWholeGetNoRowWriter)
{
    RowPicture picture;
    picture.width = picture.height = 8;
    picture.bitsPerPixel = 8;
    testing::TempDir dir;
    FileStream stream;
    ASSERT_TRUE(stream.open(dir / "out.jpg", FileStream::Mode::Write));
    CodecJob job;
    job.stream = &stream;
    {
        JpegOptionsHost withIcon(75, false, true, true); // the icon is made from the whole picture
        // The first case is refused because of the icon, the second because an 8-bit picture needs
        // conversion that is off.
        EXPECT_FALSE(OpenJpegRowWriter(job, picture));
    }
    {
        JpegOptionsHost noConversion(75, false, false); // refused: the whole writer says why
        EXPECT_FALSE(OpenJpegRowWriter(job, picture));
    }
    stream.close();
    // Neither refusal may leave bytes in the stream.
    EXPECT_TRUE(testing::fileBytes(dir / "out.jpg").empty()) << "nothing written";
}

} // namespace
} // namespace quill
