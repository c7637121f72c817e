// The row reader against the whole-image reader, on every file of the BMP
// suite and on files cut short.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "core/byte_order.h"
#include "formats/bmp/bmp_codec.h"
#include "tests/formats/bmp/bmp_test_files.h"
#include "tests/formats/codec_io.h"
#include "tests/formats/row_checks.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peers.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// A run-length file opens to no row reader; any other gives the whole
// reader's rows, or fails to open where the whole reader fails.
void checkFile(const std::vector<uint8_t>& bytes, int& compared, int& encoded)
{
    FileStream stream;
    stream.openMemory(bytes.data(), bytes.size());
    CodecJob job;
    job.stream = &stream;
    try {
        if (!openBmpRowReader(job)) {
            ++encoded;
            return;
        }
    } catch (const ErrorCode&) {
        EXPECT_NE(testing::readBytesWith(readBmp, bytes).code, ResultCode::Ok) << "refused by rows, read whole";
        return;
    }
    compared += testing::expectRowsOfWholeImage(readBmp, openBmpRowReader, bytes) ? 1 : 0;
}

TEST(BmpRows, RowsReadInBandsAreTheWholeImagesRows)
{
    int compared = 0;
    int encoded = 0;
    for (const char* folder : {"bmpsuite/g", "bmpsuite/q", "bmpsuite/b"})
        for (const auto& entry : fs::directory_iterator(testing::testDataPath(folder))) {
            SCOPED_TRACE(entry.path().filename().string());
            checkFile(testing::fileBytes(entry.path()), compared, encoded);
        }
    EXPECT_GE(compared, 40);
    EXPECT_GE(encoded, 4);
}

TEST(BmpRows, FilesCutShortGiveZeroRowsLikeTheWholeReader)
{
    for (int bits : {4, 24}) { // written uncompressed
        for (bool topDown : {false, true}) {
            std::vector<uint8_t> bytes = testing::writeBmpBytes(*testing::makePatternImage(9, 12, bits, 2));
            if (topDown) { // the same rows stored top first under a negative height
                const int32_t height = -12;
                std::memcpy(bytes.data() + 22, &height, 4);
            }
            // Nothing, part of the last row, several rows and a half, all the rows.
            const size_t rowsAt = getLE32(bytes.data() + 10);
            for (size_t cut : {size_t(0), size_t(1), size_t(3 * 28 + 5), bytes.size() - rowsAt}) {
                SCOPED_TRACE(std::to_string(bits) + "-bit, " + (topDown ? "top-down" : "bottom-up") + ", " +
                             std::to_string(cut) + " bytes cut");
                const std::vector<uint8_t> cutShort(bytes.begin(), bytes.end() - std::ptrdiff_t(cut));
                int compared = 0, encoded = 0;
                checkFile(cutShort, compared, encoded);
                EXPECT_EQ(compared, 1);
            }
        }
    }
}

TEST(BmpRows, RowsWrittenInBandsGiveTheWholeImagesBytes)
{
    for (int bits : {1, 4, 24}) {
        SCOPED_TRACE(std::to_string(bits) + "-bit");
        testing::expectBytesOfWholeImage(writeBmp, openBmpRowWriter, *testing::makePatternImage(13, 9, bits, 6));
    }
    // Rows taken in the file's own order: copied into padded file rows, or,
    // when a row needs no padding, written from where they are.
    for (int width : {13, 4}) {
        SCOPED_TRACE("blue-green-red rows " + std::to_string(width) + " wide");
        testing::expectBytesOfWholeImage(writeBmp, openBmpRowWriter, *testing::makePatternImage(width, 600, 24, 7),
                                         true);
    }
    RowPicture rle8; // its rows' lengths are known only as they are coded
    rle8.width = rle8.height = 4;
    rle8.bitsPerPixel = 8;
    CodecJob job;
    EXPECT_FALSE(openBmpRowWriter(job, rle8));
}

} // namespace
} // namespace quill
