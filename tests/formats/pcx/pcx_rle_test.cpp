// The row coders against plain one-piece-at-a-time coders, on rows made to
// put runs, escapes and row ends at every position of the coders' windows.
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "formats/pcx/pcx_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::hex;

// The longest run of equal bytes (at most 63) from each position.
Bytes referenceEncode(const Bytes& row)
{
    Bytes out;
    for (size_t i = 0; i < row.size();) {
        size_t run = 1;
        while (run < 63 && i + run < row.size() && row[i + run] == row[i])
            ++run;
        if (run > 1 || row[i] >= 0xC0)
            out.push_back(uint8_t(0xC0 | run));
        out.push_back(row[i]);
        i += run;
    }
    return out;
}

// `total` bytes decoded from data followed by endless zeros (what the
// decoder gives past the end); `used` is how far into data it read.
Bytes referenceDecode(const Bytes& data, size_t total, size_t& used)
{
    auto byteAt = [&](size_t i) { return i < data.size() ? data[i] : uint8_t(0); };
    Bytes out;
    size_t i = 0;
    while (out.size() < total) {
        const uint8_t b = byteAt(i++);
        if ((b & 0xC0) == 0xC0)
            out.insert(out.end(), b & 0x3F, byteAt(i++));
        else
            out.push_back(b);
    }
    out.resize(total);
    used = i;
    return out;
}

Bytes ramp(size_t n, uint8_t from, uint8_t step)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(from + i * step);
    return b;
}

// Photograph-like rows: mostly single bytes, some short runs, some high bytes.
Bytes randomRow(std::mt19937& random, size_t n, int runPercent)
{
    Bytes b;
    while (b.size() < n) {
        const uint8_t value = uint8_t(random());
        const size_t run = int(random() % 100) < runPercent ? 2 + random() % 20 : 1;
        b.insert(b.end(), std::min(run, n - b.size()), value);
    }
    return b;
}

std::vector<std::pair<std::string, Bytes>> rowCases()
{
    std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"one high byte", {0xC7}},
        {"short literals", ramp(15, 1, 7)},
        {"short run", Bytes(15, 0xC3)},
        {"all single bytes below 0xC0", ramp(300, 0, 1)},
        {"all high bytes, none repeated", ramp(300, 0xC0, 1)},
        {"alternating high and low", ramp(301, 0x3F, 0x81)},
    };
    // Every byte coded as two: the most output there can be, with the coder's
    // steps lined up in different ways against its output blocks.
    for (size_t lead : {0, 31, 40}) {
        Bytes escapes(5000, 0x20);
        for (size_t i = lead; i < escapes.size(); ++i)
            escapes[i] = uint8_t(0xC0 + i % 64);
        cases.push_back({"escapes after a run of " + std::to_string(lead), escapes});
    }
    // Runs of each length at every offset of a 16-byte window, between
    // single bytes and at the row's end.
    for (size_t run : {1, 2, 15, 16, 17, 63, 64, 200})
        for (size_t offset = 0; offset < 17; ++offset) {
            const uint8_t value = offset % 2 ? 0x42 : 0xD5;
            Bytes row = ramp(offset, 0xB8, 3);
            row.insert(row.end(), run, value);
            cases.push_back({"run " + std::to_string(run) + " at row end after " + std::to_string(offset), row});
            const Bytes after = ramp(40, 0x10, 5);
            row.insert(row.end(), after.begin(), after.end());
            cases.push_back({"run " + std::to_string(run) + " after " + std::to_string(offset), row});
        }
    std::mt19937 random(16);
    for (int runPercent : {0, 6, 30, 90})
        for (size_t n : {5, 17, 33, 1000, 5000})
            cases.push_back({"random " + std::to_string(n) + " bytes, runs " + std::to_string(runPercent) + " %",
                             randomRow(random, n, runPercent)});
    return cases;
}

TEST(PcxRowCoding, EncodesAsOnePieceAtATime)
{
    testing::TempDir dir;
    for (const auto& [name, row] : rowCases()) {
        FileStream out;
        ASSERT_TRUE(out.open(dir / "row", FileStream::Mode::Write));
        const size_t written = EncodePcxRow(out, row.data(), row.size());
        out.close();
        const Bytes want = referenceEncode(row);
        EXPECT_EQ(hex(testing::fileBytes(dir / "row")), hex(want)) << name;
        EXPECT_EQ(written, want.size()) << name;
    }
}

// Every case coded as one stream, read back in rows of other lengths (runs
// cross row ends), whole and cut short, through buffers of several sizes.
TEST(PcxRowCoding, DecodesAcrossRowEndsAndPastTheEnd)
{
    Bytes all;
    for (const auto& [name, row] : rowCases())
        all.insert(all.end(), row.begin(), row.end());
    const Bytes data = referenceEncode(all);
    for (size_t rowLength : {7, 100, 250, 4000})
        for (size_t keep : {data.size(), data.size() - 1, data.size() / 2, size_t(100)}) {
            SCOPED_TRACE("rows of " + std::to_string(rowLength) + ", " + std::to_string(keep) + " bytes of data");
            const Bytes cut(data.begin(), data.begin() + keep);
            const size_t rows = all.size() / rowLength;
            size_t used = 0;
            const Bytes want = referenceDecode(cut, rows * rowLength, used);
            for (int bufferSize : {0, 3, 37, 4096}) {
                FileStream in;
                in.openMemory(cut.data(), cut.size());
                if (bufferSize)
                    in.startBuffering(bufferSize);
                PcxRunState run;
                Bytes have(rows * rowLength, 0xEE);
                for (size_t y = 0; y < rows; ++y)
                    DecodePcxRow(in, run, have.data() + y * rowLength, rowLength);
                EXPECT_TRUE(have == want) << "buffer " << bufferSize;
                EXPECT_EQ(in.isAtEnd(), used > cut.size()) << "buffer " << bufferSize;
            }
        }
}

// The decoder's farthest look: 16 single bytes from the 48th byte of its
// 64-byte block, and the byte after them. Buffers exactly as long as the data
// put that byte just past the memory (caught by the address sanitizer).
TEST(PcxRowCoding, ReadsNoFurtherThanTheBufferedBytes)
{
    for (size_t size : {64, 65, 66}) {
        Bytes data{0x01};
        for (int k = 0; k < 23; ++k)
            data.insert(data.end(), {0xC1, 0x05});
        data.resize(size, 0x30);
        FileStream in;
        in.openMemory(data.data(), data.size());
        in.startBuffering(int(size));
        PcxRunState run;
        Bytes have(1000, 0xEE);
        DecodePcxRow(in, run, have.data(), have.size());
        size_t used = 0;
        EXPECT_TRUE(have == referenceDecode(data, have.size(), used)) << size << " bytes";
    }
}

} // namespace
} // namespace quill
