// The row reader and row writer against the whole-image reader and writer:
// same rows, same bytes, for every compression, depth and strip layout, in
// bands that start and end inside strips.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "formats/tiff/tiff_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/formats/row_checks.h"
#include "tests/formats/tiff/tiff_builder.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peers.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::TiffBuilder;
constexpr uint16_t kShort = TiffBuilder::kShort;
constexpr uint16_t kLong = TiffBuilder::kLong;

struct NamedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// 24-bit rows in strips of 3 rows, uncompressed or PackBits (one literal run per row).
std::vector<uint8_t> stripedRgb(bool packBits)
{
    constexpr uint32_t kWidth = 5, kHeight = 10, kRowsPerStrip = 3;
    TiffBuilder b;
    std::vector<uint32_t> offsets, counts;
    for (uint32_t y0 = 0; y0 < kHeight; y0 += kRowsPerStrip) {
        std::vector<uint8_t> strip;
        for (uint32_t y = y0; y < std::min(kHeight, y0 + kRowsPerStrip); ++y) {
            if (packBits)
                strip.push_back(uint8_t(3 * kWidth - 1));
            for (uint32_t i = 0; i < 3 * kWidth; ++i)
                strip.push_back(uint8_t(y * 31 + i * 7));
        }
        offsets.push_back(b.data(strip));
        counts.push_back(uint32_t(strip.size()));
    }
    std::vector<uint32_t> arrays = offsets;
    arrays.insert(arrays.end(), counts.begin(), counts.end());
    const uint32_t arraysAt = b.longs(arrays);
    b.basicImage(kWidth, kHeight, 8, 3, 2, 0, 0);
    b.set(273, kLong, uint32_t(offsets.size()), arraysAt);
    b.set(278, kLong, 1, kRowsPerStrip);
    b.set(279, kLong, uint32_t(counts.size()), arraysAt + 4 * uint32_t(offsets.size()));
    if (packBits)
        b.set(259, kShort, 1, 32773);
    return b.build();
}

std::vector<NamedFile> filesToRead(const fs::path& scratch)
{
    std::vector<NamedFile> files{{"uncompressed strips", stripedRgb(false)}, {"PackBits strips", stripedRgb(true)}};
    {
        TiffBuilder b; // 1-bit, least significant bit first, white is zero
        const uint32_t at = b.data({0x0F, 0x40, 0xF0, 0x02, 0x55, 0xAA});
        b.basicImage(10, 3, 1, 1, 0, at, 6);
        b.entry(266, kShort, 1, 2);
        files.push_back({"1-bit fill order 2", b.build()});
    }
    {
        TiffBuilder b; // CMYK, one strip
        const uint32_t at = b.data({0, 0, 0, 0, 255, 0, 0, 0, 10, 20, 30, 40, 200, 0, 0, 100});
        b.basicImage(2, 2, 8, 4, 5, at, 16);
        files.push_back({"CMYK", b.build()});
    }
    for (const char* name : {"minisblack-1c-8b.tiff", "miniswhite-1c-1b.tiff", "palette-1c-1b.tiff",
                             "palette-1c-4b.tiff", "palette-1c-8b.tiff", "rgb-3c-8b.tiff", "quad-lzw-compat.tiff"})
        files.push_back({name, testing::fileBytes(testing::testDataPath(std::string("libtiff-images/") + name))});
    // What another program writes with each compression it offers, strips of a few rows.
    if (testing::hasTool("tiffcp")) {
        const fs::path rgb = testing::testDataPath("libtiff-images/rgb-3c-8b.tiff");
        const fs::path bilevel = testing::testDataPath("libtiff-images/miniswhite-1c-1b.tiff");
        const std::vector<std::pair<std::string, fs::path>> made{
            {"lzw:2", rgb}, {"zip:2", rgb}, {"packbits", rgb}, {"g3", bilevel}, {"g3:2d", bilevel}};
        for (const auto& [compression, source] : made) {
            const fs::path out = scratch / ("made-" + std::to_string(files.size()) + ".tif");
            if (testing::runTool({"tiffcp", "-c", compression, "-r", "5", source.string(), out.string()}) == 0)
                files.push_back({"tiffcp -c " + compression, testing::fileBytes(out)});
        }
    }
    return files;
}

TEST(TiffRows, RowsReadInBandsAreTheWholeImagesRows)
{
    testing::TempDir dir;
    int compared = 0;
    for (const NamedFile& file : filesToRead(dir.path())) {
        SCOPED_TRACE(file.name);
        // Variants the whole reader refuses (2-D G3) are its to report.
        compared += testing::expectRowsOfWholeImage(ReadTiff, OpenTiffRowReader, file.bytes) ? 1 : 0;
    }
    EXPECT_GE(compared, 11) << "every hand-made and test-suite file is read";
}

TEST(TiffRows, PicturesWithAMaskAreNotReadByRows)
{
    for (int bits : {8, 24}) { // a mask subfile; a fourth sample
        SCOPED_TRACE(std::to_string(bits) + "-bit");
        testing::TempDir dir;
        const auto image = testing::makePatternImage(6, 4, bits, 3, true);
        ASSERT_EQ(testing::writeFileWith(WriteTiff, *image, dir / "masked.tif"), ResultCode::Ok);
        const std::vector<uint8_t> bytes = testing::fileBytes(dir / "masked.tif");
        FileStream stream;
        stream.openMemory(bytes.data(), bytes.size());
        CodecJob job;
        job.stream = &stream;
        EXPECT_FALSE(OpenTiffRowReader(job));
    }
}

TEST(TiffRows, RowsWrittenInBandsGiveTheWholeImagesBytes)
{
    // Tall enough for several 8000-byte strips; a gray ramp and a black and
    // white palette change the photometric interpretation.
    const struct {
        int bits;
        int width;
        int height;
    } kinds[] = {{1, 70, 9}, {4, 33, 7}, {8, 2100, 11}, {24, 900, 13}};
    for (const auto& kind : kinds) {
        for (bool gray : {false, true}) {
            SCOPED_TRACE(std::to_string(kind.bits) + "-bit" + (gray ? ", gray" : ""));
            auto image = testing::makePatternImage(kind.width, kind.height, kind.bits, 5);
            if (gray && kind.bits <= 8) {
                ImageLock lock(*image);
                const int n = image->paletteSize();
                for (int i = 0; i < n; ++i) {
                    const auto v = uint8_t(i * 255 / (n - 1));
                    lock.palette()[i] = PaletteEntry{v, v, v, 0};
                }
            }
            testing::expectBytesOfWholeImage(WriteTiff, OpenTiffRowWriter, *image);
        }
    }
}

} // namespace
} // namespace quill
