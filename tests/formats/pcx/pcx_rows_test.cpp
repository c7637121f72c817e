// The row reader and row writer against the whole-image reader and writer.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "formats/pcx/pcx_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/formats/row_checks.h"
#include "tests/support/image_helpers.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

// Files of every depth with widths that leave odd planes and part bytes.
std::vector<uint8_t> pcxOf(int bits, int width, int height)
{
    testing::TempDir dir;
    const auto image = testing::makePatternImage(width, height, bits, 7);
    EXPECT_EQ(testing::writeFileWith(WritePcx, *image, dir / "made.pcx"), ResultCode::Ok);
    return testing::fileBytes(dir / "made.pcx");
}

TEST(PcxRows, RowsReadInBandsAreTheWholeImagesRows)
{
    for (int bits : {1, 4, 24}) {
        SCOPED_TRACE(std::to_string(bits) + "-bit");
        EXPECT_TRUE(testing::expectRowsOfWholeImage(ReadPcx, OpenPcxRowReader, pcxOf(bits, 13, 9)));
    }
    // A run carried from one row into the next, and past a band's end.
    std::vector<uint8_t> runs(128, 0); // the header, then the rows
    runs[0] = 10, runs[1] = 5, runs[2] = 1, runs[3] = 8, runs[8] = 2, runs[10] = 2, runs[65] = 3, runs[66] = 3,
    runs[68] = 1;
    for (uint8_t byte : {0xC8, 0x11, 0xCF, 0x22, 0xC5, 0x33, 0x01, 0x02, 0x03, 0x04})
        runs.push_back(byte);
    EXPECT_TRUE(testing::expectRowsOfWholeImage(ReadPcx, OpenPcxRowReader, runs));
}

TEST(PcxRows, EightBitFilesAreReadWhole)
{
    // Their palette follows the rows.
    const std::vector<uint8_t> bytes = pcxOf(8, 5, 3);
    FileStream stream;
    stream.openMemory(bytes.data(), bytes.size());
    CodecJob job;
    job.stream = &stream;
    EXPECT_FALSE(OpenPcxRowReader(job));
}

TEST(PcxRows, RowsWrittenInBandsGiveTheWholeImagesBytes)
{
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(std::to_string(bits) + "-bit");
        testing::expectBytesOfWholeImage(WritePcx, OpenPcxRowWriter, *testing::makePatternImage(13, 9, bits, 4));
    }
}

} // namespace
} // namespace quill
