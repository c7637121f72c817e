// Differential tests: JPEG files made by the library's own tools and by
// imagemagick decode as djpeg decodes them, and the tools read what we write.
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <vector>

#include "formats/jpeg/jpeg_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/formats/jpeg/jpeg_test_support.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peers.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

using testing::peerPixels;
using testing::RgbPixels;

// A photo-like source: smooth gradients with a little texture.
RgbPixels writeSource(const std::filesystem::path& ppm, int width, int height)
{
    // rgb is filled row by row: red rises with x and green with y. Blue is 128 + ((x*7 + y*13) %
    // 31) - 15, which stays within 113..143. For x = 10, y = 3 that is 109 % 31 = 16, so blue is
    // 129.
    RgbPixels px{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px.rgb.insert(px.rgb.end(), {uint8_t(x * 255 / width), uint8_t(y * 255 / height),
                                         uint8_t(128 + ((x * 7 + y * 13) % 31) - 15)});
    // The PPM is what cjpeg and convert take as input.
    testing::writePpm(ppm, px);
    return px;
}

TEST(JpegInterop, DecodesCjpegAndImagemagickFilesAsDjpegDoes)
{
    QUILL_REQUIRE_TOOL("cjpeg");
    QUILL_REQUIRE_TOOL("djpeg");
    QUILL_REQUIRE_TOOL("convert");
    testing::TempDir dir;
    const auto ppm = dir / "src.ppm";
    writeSource(ppm, 203, 97); // sizes that are not multiples of the block size
    const std::vector<std::vector<std::string>> makers = {
        {"cjpeg"},
        {"cjpeg", "-grayscale"},
        {"cjpeg", "-progressive"},
        {"cjpeg", "-quality", "95", "-sample", "1x1"},
        {"cjpeg", "-optimize", "-restart", "2"},
        {"cjpeg", "-arithmetic", "-sample", "2x1"},
        {"convert", ppm.string(), "-quality", "80", "jpg:-"},
        {"convert", ppm.string(), "-interlace", "Plane", "-sampling-factor", "4:2:2", "jpg:-"},
    };
    // This is the largest difference over every maker and buffer size. It is recorded as a test
    // property, so a failure also shows how far off the pixels were.
    int largest = 0;
    for (const auto& maker : makers) {
        std::string made;
        std::vector<std::string> command = maker;
        // cjpeg takes its input file last, while the convert commands already name the PPM and
        // write to standard output through "jpg:-".
        if (command[0] == "cjpeg")
            command.push_back(ppm.string());
        ASSERT_EQ(testing::runTool(command, &made), 0) << command[0] << " " << command[1];
        const std::vector<uint8_t> file(made.begin(), made.end());
        const auto jpg = dir / "made.jpg";
        // The tool's output is saved so that djpeg can read it from disk, while ReadJpeg reads the
        // same bytes from memory.
        testing::saveBytes(jpg, file);
        const auto want = peerPixels({"djpeg", "-pnm", jpg.string()});
        ASSERT_TRUE(want);
        for (int bufferSize : testing::kReadBufferSizes) {
            const auto read = testing::readBytesWith(ReadJpeg, file, bufferSize);
            ASSERT_EQ(read.code, ResultCode::Ok);
            int difference = 0;
            // A tolerance of 0 means every sample must equal djpeg's for every buffer size.
            EXPECT_TRUE(
                testing::sameRgb(testing::toRgb(*read.image), want->rgb, want->width, want->height, 0, &difference))
                << maker[0] << " " << maker[1];
            largest = std::max(largest, difference);
        }
    }
    RecordProperty("largest_difference_vs_djpeg", largest);
    std::cout << "largest difference against djpeg: " << largest << "\n";
}

TEST(JpegInterop, ToolsReadWhatWeWrite)
{
    QUILL_REQUIRE_TOOL("djpeg");
    QUILL_REQUIRE_TOOL("identify");
    testing::TempDir dir;
    const RgbPixels src = writeSource(dir / "src.ppm", 150, 90);
    auto image = RasterImage::make(150, 90, 24);
    {
        ImageLock lock(*image);
        // The inner braces end the lock before the image is written.
        std::copy(src.rgb.begin(), src.rgb.end(), lock.pixels());
    }
    struct Case {
        int quality;
        bool progressive;
        bool icon;
    };
    for (const Case& c : {Case{75, false, false}, Case{92, true, true}, Case{30, false, true}}) {
        testing::JpegOptionsHost options(c.quality, c.progressive, false, c.icon);
        const auto jpg = dir / "ours.jpg";
        ASSERT_EQ(testing::writeFileWith(WriteJpeg, *image, jpg), ResultCode::Ok);
        // The library's own decoder sees what we see, and the picture is the source's.
        const auto theirs = peerPixels({"djpeg", "-pnm", jpg.string()});
        ASSERT_TRUE(theirs) << c.quality;
        const auto ours = testing::readFileWith(ReadJpeg, jpg);
        ASSERT_EQ(ours.code, ResultCode::Ok);
        EXPECT_TRUE(testing::sameRgb(testing::toRgb(*ours.image), theirs->rgb, 150, 90));
        // Quality 30 is allowed a looser tolerance of 64 against the source, while quality 75 and
        // 92 are allowed 24.
        EXPECT_TRUE(testing::sameRgb(theirs->rgb, src.rgb, 150, 90, c.quality >= 75 ? 24 : 64));
        std::string info;
        ASSERT_EQ(testing::runTool({"identify", "-format", "%w %h %[interlace]", jpg.string()}, &info), 0);
        // identify reports interlace as JPEG for a progressive file and None for a baseline one,
        // so this checks that the progressive option reached the file.
        EXPECT_EQ(info, std::string("150 90 ") + (c.progressive ? "JPEG" : "None"));
    }
}

} // namespace
} // namespace quill
