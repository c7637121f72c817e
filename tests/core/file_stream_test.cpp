/*
 * Tests FileStream reading and writing against temp files and memory, with no buffer, a tiny one
 * and larger ones, so the same checks cross buffer refills. Reading past the end yields zeros and
 * sets an end flag that stays until clearEnd. Seeks and positions count the bytes the caller has
 * consumed, whatever the buffer fetched. Files past kMapThreshold are read in place and must stay
 * readable when cut short underneath. Mixed-size, gathered and header-rewriting writes must
 * produce exactly the bytes written, and a failing device leaves hasError set.
 */
#include "core/file_stream.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

using testing::fileBytes;
using testing::saveBytes;

// Buffer sizes every reading test runs with: none, tiny (refills land inside
// multi-byte reads), and the default.
const int kBufferSizes[] = {0, 3, FileStream::kDefaultBufferSize};

// Buffering starts only after a successful open, and size 0 leaves the stream unbuffered. A failed
// ASSERT here returns from this helper only, not from the calling test.
void openForReading(FileStream& s, const std::filesystem::path& path, int bufferSize)
{
    ASSERT_TRUE(s.open(path, FileStream::Mode::Read));
    if (bufferSize)
        s.startBuffering(bufferSize);
}

TEST(FileStream, ReadingPastTheEnd)
{
    testing::TempDir dir;
    saveBytes(dir / "two", {0x11, 0x22});
    for (int size : kBufferSizes) {
        FileStream s;
        openForReading(s, dir / "two", size);
        uint8_t buf[3] = {};
        // Asking for 3 bytes of a 2-byte file gives 2 and sets the end flag.
        EXPECT_EQ(s.read(buf, 3), 2u) << size;
        EXPECT_TRUE(s.isAtEnd());
        EXPECT_EQ(s.readByte(), 0);
        s.clearEnd();
        EXPECT_FALSE(s.isAtEnd());
        // Once cleared, the flag is set again by the next read at the end, and the short value
        // reads as 0.
        EXPECT_EQ(s.read16(), 0);
        EXPECT_TRUE(s.isAtEnd());
    }
}

TEST(FileStream, LittleEndianValuesAndSeekAccounting)
{
    testing::TempDir dir;
    std::vector<uint8_t> bytes(100);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    saveBytes(dir / "seq", bytes);
    for (int size : kBufferSizes) {
        FileStream s;
        openForReading(s, dir / "seq", size);
        EXPECT_EQ(s.readByte(), 0);
        // Values are little-endian: bytes 1 and 2 give 0x0201.
        EXPECT_EQ(s.read16(), 0x0201);
        EXPECT_EQ(s.read16(), 0x0403);
        EXPECT_EQ(s.seek(0, FileStream::Origin::Current), 5) << size; // not what was fetched
        EXPECT_EQ(s.read32(), 0x08070605u);
        // 100 - 10 = 90, and byte i of the file holds i.
        EXPECT_EQ(s.seek(-10, FileStream::Origin::End), 90);
        EXPECT_EQ(s.readByte(), 90);
        EXPECT_EQ(s.seek(20, static_cast<FileStream::Origin>(0)), 20); // 0 means the start too
        EXPECT_EQ(s.readByte(), 20);
        EXPECT_EQ(s.seek(3, FileStream::Origin::Current), 24);
        EXPECT_EQ(s.readByte(), 24);
        EXPECT_EQ(s.length(), 100);
        // A seek before the start returns -1.
        EXPECT_EQ(s.seek(-1000, FileStream::Origin::Current), -1);
    }
}

// Seeks landing inside the buffered bytes move within the buffer; every mix
// of seeks and reads must still give the file's bytes, from a file or memory.
// The same walk of seeks and reads over a small file (read with read()), the
// bytes in memory, and a file large enough to be mapped (the bytes at its
// end); every fifth step looks at the bytes in place where the stream can.
TEST(FileStream, SeeksAndReadsAgreeWithTheFile)
{
    testing::TempDir dir;
    std::vector<uint8_t> bytes(3000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 13 + i / 256);
    saveBytes(dir / "data", bytes);
    // "large" is kMapThreshold bytes of 0x5A followed by the 3000 pattern bytes. In the mapped
    // case every position is therefore offset by largeBase.
    std::vector<uint8_t> large(size_t(FileStream::kMapThreshold), 0x5A);
    large.insert(large.end(), bytes.begin(), bytes.end());
    saveBytes(dir / "large", large);
    const int64_t largeBase = FileStream::kMapThreshold;
    enum class Source { File, Memory, Mapped };
    for (int size : {0, 3, 64, 1000, FileStream::kBulkBufferSize}) {
        for (Source source : {Source::File, Source::Memory, Source::Mapped}) {
            FileStream s;
            int64_t base = 0;
            if (source == Source::Memory) {
                s.openMemory(bytes.data(), bytes.size());
                if (size)
                    s.startBuffering(size);
            } else if (source == Source::File) {
                openForReading(s, dir / "data", size);
                EXPECT_FALSE(s.readsInPlace());
            } else {
                openForReading(s, dir / "large", size);
                EXPECT_TRUE(s.readsInPlace());
                base = largeBase;
            }
            const auto where = [&] { return ::testing::Message() << size << " " << int(source); };
            int64_t at = 0;
            uint32_t random = 12345;
            for (int step = 0; step < 400; ++step) {
                // A linear congruential step with a fixed seed makes the walk repeatable. The jump
                // lies in [-300, 299] and the target is clamped into [0, 3000].
                random = random * 1103515245u + 12345u;
                const int64_t jump = int64_t(random >> 16) % 600 - 300;
                int64_t target = std::clamp<int64_t>(at + jump, 0, int64_t(bytes.size()));
                // Odd steps seek relative to the current position and even steps seek absolute,
                // and both must land on base + target.
                if (step % 2 && step > 0) {
                    ASSERT_EQ(s.seek(target - at, FileStream::Origin::Current), base + target) << where() << step;
                } else {
                    ASSERT_EQ(s.seek(base + target, FileStream::Origin::Start), base + target) << where() << step;
                }
                at = target;
                // Every seventh step asks for up to 2499 bytes, more than most buffer sizes. The
                // other steps ask for under 40.
                const size_t want = (random >> 8) % (step % 7 == 0 ? 2500 : 40);
                std::vector<uint8_t> got(want);
                size_t n;
                // view returns a span of up to want bytes without copying, so it is used only
                // where the stream reads in place.
                if (step % 5 == 0 && s.readsInPlace()) {
                    const std::span<const uint8_t> inPlace = s.view(want);
                    n = inPlace.size();
                    std::copy(inPlace.begin(), inPlace.end(), got.begin());
                } else {
                    n = s.read(got.data(), want);
                }
                // Reads stop at the end of the data: at 2990, asking for 30 gives 10, and the end
                // flag is set exactly when a read comes up short.
                ASSERT_EQ(n, std::min(want, bytes.size() - size_t(at))) << where() << step;
                ASSERT_TRUE(std::equal(got.begin(), got.begin() + std::ptrdiff_t(n), bytes.begin() + at))
                    << where() << step;
                ASSERT_EQ(s.isAtEnd(), n < want) << where() << step;
                at += int64_t(n);
                ASSERT_EQ(s.position(), base + at);
                // The end flag sticks until cleared, so it is reset before the next step's seek.
                s.clearEnd();
            }
        }
    }
}

// Another program cuts a file short while it is mapped: the reads go on,
// the missing bytes read as zeros, and the stream reports the end instead of
// the process dying of a bus error. Streams over other files are not marked.
TEST(FileStream, AMappedFileCutShortWhileReadIsReportedNotFatal)
{
    testing::TempDir dir;
    // Twice the threshold makes the file mapped. The bytes are never 0, so any zero read later can
    // only come from the cut.
    const size_t size = size_t(FileStream::kMapThreshold) * 2;
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(1 + i % 251); // never 0
    saveBytes(dir / "cut", bytes);
    saveBytes(dir / "whole", bytes);
    for (bool inPlace : {false, true}) {
        // Each pass rewrites the whole file because the previous pass cut it.
        saveBytes(dir / "cut", bytes);
        FileStream s, other;
        openForReading(s, dir / "cut", FileStream::kBulkBufferSize);
        openForReading(other, dir / "whole", FileStream::kBulkBufferSize);
        ASSERT_TRUE(s.readsInPlace());
        std::vector<uint8_t> got(size);
        const size_t head = 100000;
        ASSERT_EQ(s.read(got.data(), head), head);
        // Cutting to 70000, below the 100000 already read, puts every remaining byte past the new
        // end.
        std::filesystem::resize_file(dir / "cut", 70000);
        if (inPlace) {
            const std::span<const uint8_t> rest = s.view(size - head);
            ASSERT_EQ(rest.size(), size - head);
            std::copy(rest.begin(), rest.end(), got.begin() + head);
        } else {
            // The read still reports the full count. The lost part comes back as zeros, and
            // isAtEnd signals the cut.
            ASSERT_EQ(s.read(got.data() + head, size - head), size - head);
        }
        EXPECT_TRUE(s.isAtEnd()) << inPlace;
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + head, bytes.begin()));
        EXPECT_EQ(std::count(got.begin() + head, got.end(), 0), std::ptrdiff_t(size - head)) << inPlace;
        // The stream over the untouched file gives every byte with no end flag, so the cut is
        // reported only on the stream whose file shrank.
        EXPECT_EQ(other.read(got.data(), size), size);
        EXPECT_FALSE(other.isAtEnd());
        EXPECT_EQ(got, bytes);
    }
}

TEST(FileStream, WritesOfEverySizeKeepTheirOrder)
{
    testing::TempDir dir;
    std::vector<uint8_t> bytes(200000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    saveBytes(dir / "out", std::vector<uint8_t>(300000, 0xEE)); // longer: opening cuts it
    for (int size : {0, 3, 1000, FileStream::kBulkBufferSize}) {
        FileStream s;
        ASSERT_TRUE(s.open(dir / "out", FileStream::Mode::Write));
        if (size)
            s.startBuffering(size);
        // Small pieces, then blocks larger than the buffer with bytes waiting.
        size_t at = 0;
        // These pieces sum to 175721, all within the 200000 bytes. The large ones exceed every
        // buffer size while smaller bytes are still waiting in it.
        for (size_t piece : {1, 5, 700, 9, 4000, 2, 70000, 1, 1000, 3, 100000})
            if (at + piece <= bytes.size()) {
                s.write(bytes.data() + at, piece);
                at += piece;
            }
        // Then pieces from anywhere, gathered: more than one system call takes.
        std::vector<const uint8_t*> pieces;
        // Up to 1000 pointers, each to 17 bytes in file order. This adds 17000 bytes, and the
        // remaining 7279 are written plainly after.
        for (; at + 17 <= bytes.size() && pieces.size() < 1000; at += 17)
            pieces.push_back(bytes.data() + at);
        s.writeGathered(pieces.data(), pieces.size(), 17);
        s.write(bytes.data() + at, bytes.size() - at);
        s.close();
        EXPECT_FALSE(s.hasError());
        EXPECT_EQ(fileBytes(dir / "out"), bytes) << size;
    }
}

TEST(FileStream, BufferedWriteOf20000Bytes)
{
    testing::TempDir dir;
    std::vector<uint8_t> bytes(20000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    FileStream s;
    ASSERT_TRUE(s.open(dir / "out", FileStream::Mode::Write));
    s.startBuffering();
    for (size_t i = 0; i < 1000; ++i)
        s.writeByte(bytes[i]);
    s.write(bytes.data() + 1000, 19000);
    s.close();
    EXPECT_FALSE(s.hasError());
    EXPECT_EQ(fileBytes(dir / "out"), bytes);
}

TEST(FileStream, RewritingAHeaderKeepsTheBody)
{
    testing::TempDir dir;
    for (int size : kBufferSizes) {
        FileStream s;
        ASSERT_TRUE(s.open(dir / "hdr", FileStream::Mode::Write));
        if (size)
            s.startBuffering(size);
        // 14 header bytes plus 300 body bytes make 314. Seeking back to 0 and writing 0x4D42
        // little-endian ("BM") and the size overwrites only the header.
        for (int i = 0; i < 14; ++i)
            s.writeByte(0);
        std::vector<uint8_t> body(300, 0xAB);
        s.write(body.data(), body.size());
        EXPECT_EQ(s.seek(0, FileStream::Origin::Start), 0);
        s.write16(0x4D42);
        s.write32(314);
        // endBuffering flushes the rewritten header before close.
        s.endBuffering();
        s.close();
        const auto got = fileBytes(dir / "hdr");
        ASSERT_EQ(got.size(), 314u);
        EXPECT_EQ(got[0], 'B');
        EXPECT_EQ(got[1], 'M');
        EXPECT_EQ(got[2], 314 & 0xFF);
        EXPECT_EQ(got[3], 314 >> 8);
        EXPECT_EQ(got[14], 0xAB);
        EXPECT_EQ(got[313], 0xAB);
    }
}

TEST(FileStream, WriteErrorsAreRemembered)
{
    // /dev/full accepts the open and fails every write with ENOSPC.
    FileStream s;
    ASSERT_TRUE(s.open("/dev/full", FileStream::Mode::Write));
    s.startBuffering();
    std::vector<uint8_t> block(30000, 1);
    s.write(block.data(), block.size());
    s.close();
    EXPECT_TRUE(s.hasError());

    FileStream unbuffered;
    ASSERT_TRUE(unbuffered.open("/dev/full", FileStream::Mode::Write));
    // Without a buffer the write reaches the device at once, so the error shows before any close.
    unbuffered.writeByte(1);
    EXPECT_TRUE(unbuffered.hasError());
}

TEST(FileStream, OpenFailuresAndMemoryStreams)
{
    FileStream missing;
    EXPECT_FALSE(missing.open("/nonexistent/file", FileStream::Mode::Read));
    // After a failed open, reads give 0 and report the end.
    EXPECT_EQ(missing.readByte(), 0);
    EXPECT_TRUE(missing.isAtEnd());

    const uint8_t data[] = {1, 2, 3, 4, 5};
    FileStream m;
    m.openMemory(data, sizeof data);
    // A 2-byte buffer over 5 bytes of memory, so read32 spans a refill.
    m.startBuffering(2);
    EXPECT_EQ(m.read32(), 0x04030201u);
    EXPECT_EQ(m.position(), 4);
    EXPECT_EQ(m.readByte(), 5);
    EXPECT_EQ(m.readByte(), 0);
    EXPECT_TRUE(m.isAtEnd());
    EXPECT_EQ(m.length(), 5);
}

} // namespace
} // namespace quill
