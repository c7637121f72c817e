// Hostile and damaged PNG files: every one ends in a result code (and, for
// animations damaged after their first frame, the frames before the damage),
// never a crash, a hang or an allocation the file's numbers ask for.
#include <gtest/gtest.h>

#include "core/host.h"
#include "formats/png/png_codec.h"
#include "tests/formats/png/png_test_support.h"

namespace quill {
namespace {

using testing::PngBytes;
using testing::readPngBytes;
using Bytes = std::vector<uint8_t>;

// Three frames: frame 0 is the image data, then two frame data runs.
PngBytes animation(uint32_t announced = 3)
{
    // A 6x4 palette image at 4 bits per pixel with four palette entries and two transparency
    // entries, so each full row is 3 bytes.
    PngBytes p;
    p.header(6, 4, 4, 3).palette({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}).transparency({255, 0});
    // A text chunk after acTL puts an ancillary chunk among the animation chunks.
    p.animation(announced, 0).chunk("tEXt", {'a', 0, 'b'});
    // Frame 0 covers the whole 6x4 canvas and takes its pixels from the image data; sequence
    // numbers then run 1 to 4 across the later fcTL and fdAT chunks.
    p.frameControl(0, 6, 4, 0, 0, 1, 10, 0, 0)
        .imageData({{0x12, 0x30, 0x12}, {0x21, 0x03, 0x21}, {1, 2, 3}, {0, 0, 0}});
    // Frame 1 is 2x2 at (1, 1), one byte per row at 4 bits; frame 2 is 3x1 at (3, 3), reaching
    // exactly to the canvas's right and bottom edges.
    p.frameControl(1, 2, 2, 1, 1, 1, 10, 0, 1).frameData(2, {{0x23}, {0x32}});
    p.frameControl(3, 3, 1, 3, 3, 1, 10, 1, 0).frameData(4, {{0x12, 0x30}});
    return p.end();
}

// A failed read keeps nothing; a successful one has frames with images.
::testing::AssertionResult clean(const testing::PngRead& r)
{
    // A failed read must hand back no frames at all, even when earlier frames decoded.
    if (!succeeded(r.result))
        return r.frames.empty() ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure() << "result " << toInt(r.result) << " with frames";
    // Success needs at least one frame, and every frame must carry an image.
    if (r.frames.empty())
        return ::testing::AssertionFailure() << "success without frames";
    for (const Frame& f : r.frames)
        if (!f.image)
            return ::testing::AssertionFailure() << "a frame without image";
    return ::testing::AssertionSuccess();
}

TEST(PngHostile, AnimationCutAtEveryChunkAndEveryByte)
{
    HeadlessHost host;
    ScopedHost scope(host);
    const PngBytes full = animation();
    // Chunks: IHDR PLTE tRNS acTL tEXt fcTL IDAT fcTL fdAT fcTL fdAT IEND.
    // Frames complete once the chunk after their data has begun.
    const size_t frameEnds[] = {7, 9, 11};
    // Cutting before chunk c keeps chunks 0 to c-1 whole. Frame 0's data is chunk 6, so cuts
    // before chunk 7 or later keep it and read Ok without IEND, while earlier cuts have no
    // complete frame and must be Corrupt.
    for (size_t c = 0; c < full.chunkStarts.size(); ++c) {
        const Bytes cut(full.bytes.begin(), full.bytes.begin() + long(full.chunkStarts[c]));
        size_t complete = 0;
        for (size_t end : frameEnds)
            complete += c >= end ? 1 : 0;
        for (int buffer : {0, 3}) {
            const auto r = readPngBytes(cut, buffer);
            EXPECT_EQ(r.result, complete ? ResultCode::Ok : ResultCode::Corrupt) << "cut before chunk " << c;
            EXPECT_EQ(r.frames.size(), complete) << "cut before chunk " << c;
        }
    }
    // Every prefix, the empty one included, must end cleanly; the exact result is left open
    // because these cuts land inside chunks.
    for (size_t n = 0; n < full.bytes.size(); ++n)
        for (int buffer : {0, 3})
            ASSERT_TRUE(clean(readPngBytes(Bytes(full.bytes.begin(), full.bytes.begin() + long(n)), buffer)))
                << "cut to " << n;
}

TEST(PngHostile, EveryByteDamaged)
{
    HeadlessHost host;
    ScopedHost scope(host);
    const Bytes full = animation().bytes;
    for (size_t at = 0; at < full.size(); ++at)
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(full[at] ^ 0x10)}) {
            Bytes damaged = full;
            damaged[at] = value;
            // Only cleanliness is required, since some damage may still leave a readable file.
            ASSERT_TRUE(clean(readPngBytes(damaged))) << "byte " << at << " set to " << int(value);
        }

    // A still image never survives damage to a chunk it uses.
    const PngBytes still = PngBytes().header(3, 2, 8, 2).imageData({Bytes(9, 7), Bytes(9, 8)}).end();
    // Starts past the 8-byte PNG signature. Every later byte belongs to IHDR, IDAT or IEND, all
    // needed by the image, and a flipped bit in a length, type, data or CRC must never read Ok.
    for (size_t at = 8; at < still.bytes.size(); ++at) {
        Bytes damaged = still.bytes;
        damaged[at] ^= 0x01;
        EXPECT_NE(readPngBytes(damaged).result, ResultCode::Ok) << "byte " << at;
    }
}

TEST(PngHostile, NamedCases)
{
    HeadlessHost host;
    ScopedHost scope(host);
    const Bytes pixel = {0, 0, 0};
    // One 3-byte row, matching a 1x1 RGB 8-bit header; the huge headers get the same single row,
    // so their results must come from the header alone.
    auto still = [&](const PngBytes& header) { return PngBytes(header).imageData({pixel}).end(); };
    // A 4x4 grey 8-bit animation whose frame 0 is the full image data, then whatever two frames
    // the case supplies; announced is cast to uint32_t, so -1 announces 2^32 - 1 frames.
    auto frames = [](int announced, auto&& frame1, auto&& frame2) {
        PngBytes p;
        p.header(4, 4, 8, 0).animation(uint32_t(announced), 0);
        p.frameControl(0, 4, 4, 0, 0, 1, 10, 0, 0).imageData({Bytes(4), Bytes(4), Bytes(4), Bytes(4)});
        frame1(p);
        frame2(p);
        return p.end();
    };
    // Valid frames with sequence numbers 1, 2 and 3, 4: a 2x2 at (1, 1) and a 1x1 at (3, 3).
    auto good1 = [](PngBytes& p) { p.frameControl(1, 2, 2, 1, 1, 1, 10, 0, 1).frameData(2, {{1, 2}, {3, 4}}); };
    auto good2 = [](PngBytes& p) { p.frameControl(3, 1, 1, 3, 3, 1, 10, 0, 1).frameData(4, {{5}}); };

    struct Case {
        const char* name;
        Bytes file;
        ResultCode result;
        size_t frames;
        const char* cause = nullptr; // how the failure's message ends: checked when given
    };
    // Malformed later frames are dropped, with earlier frames kept and the result Ok. Problems in
    // the header, the image data or frame 0 fail the whole file with no frames. Unlike the cut
    // animations, a still image without IEND fails. The announced count caps the frames read, but
    // announcing more than are present does not fail.
    const Case cases[] = {
        {"no signature", Bytes{'P', 'N', 'G'}, ResultCode::Corrupt, 0},
        {"IHDR of 2^31 - 1 squared", still(PngBytes().header(0x7FFFFFFF, 0x7FFFFFFF, 8, 2)).bytes, ResultCode::Memory,
         0, "The picture is 2147483647 x 2147483647 pixels: a side may be 1 to 32767."},
        {"IHDR width 2^31", still(PngBytes().header(0x80000000u, 1, 8, 2)).bytes, ResultCode::Corrupt, 0},
        {"IHDR width 0", still(PngBytes().header(0, 1, 8, 2)).bytes, ResultCode::Corrupt, 0},
        {"IHDR depth 3", still(PngBytes().header(1, 1, 3, 0)).bytes, ResultCode::Corrupt, 0},
        {"IHDR colour type 5", still(PngBytes().header(1, 1, 8, 5)).bytes, ResultCode::Corrupt, 0},
        {"IHDR not first",
         PngBytes().signature().chunk("tEXt", {'a', 0}).header(1, 1, 8, 2).imageData({pixel}).end().bytes,
         ResultCode::Corrupt, 0},
        {"bad CRC in IHDR",
         [&] {
             Bytes b = still(PngBytes().header(1, 1, 8, 2)).bytes;
             // Byte 29 is the first CRC byte of IHDR: 8 signature bytes, then 4 of length, 4 of
             // type and 13 of data.
             b[29] ^= 1;
             return b;
         }(),
         ResultCode::Corrupt, 0, "The IHDR chunk fails its CRC check."},
        {"palette image without PLTE", PngBytes().header(1, 1, 8, 3).imageData({{0}}).end().bytes, ResultCode::Corrupt,
         0, "The palette image has no PLTE chunk before its image data."},
        {"PLTE of 1.5 GB declared in a colour image",
         [&] {
             PngBytes p = PngBytes().header(1, 1, 8, 2);
             // A PLTE chunk header claiming 0x5E000000 (1,577,058,304) bytes, followed by just 3;
             // the read must end as Corrupt without reserving that much.
             p.bytes.insert(p.bytes.end(), {0x5E, 0, 0, 0, 'P', 'L', 'T', 'E', 1, 2, 3});
             return p.imageData({pixel}).end().bytes;
         }(),
         ResultCode::Corrupt, 0},
        {"PLTE of 1.5 GB declared in a palette image",
         [&] {
             // The same chunk in a palette image, where PLTE is required rather than optional.
             PngBytes p = PngBytes().header(1, 1, 8, 3);
             p.bytes.insert(p.bytes.end(), {0x5E, 0, 0, 0, 'P', 'L', 'T', 'E', 1, 2, 3});
             return p.imageData({{0}}).end().bytes;
         }(),
         ResultCode::Corrupt, 0},
        {"unknown critical chunk", still(PngBytes().header(1, 1, 8, 2).chunk("ABCD", {})).bytes, ResultCode::Format, 0,
         "The file holds a chunk of type ABCD, which readers must understand and this one does not."},
        {"image data not zlib", PngBytes().header(1, 1, 8, 2).chunk("IDAT", {1, 2, 3, 4}).end().bytes,
         ResultCode::Corrupt, 0, "The PNG library reports: "},
        {"image data too short", PngBytes().header(1, 2, 8, 2).imageData({pixel}).end().bytes, ResultCode::Corrupt, 0},
        {"more image data than rows", PngBytes().header(1, 1, 8, 2).imageData({pixel, pixel}).end().bytes,
         ResultCode::Ok, 1},
        {"no IEND", PngBytes().header(1, 1, 8, 2).imageData({pixel}).bytes, ResultCode::Corrupt, 0,
         "The file ends without its IEND chunk."},
        {"no image data", PngBytes().header(1, 1, 8, 2).end().bytes, ResultCode::Corrupt, 0},
        {"good animation", frames(3, good1, good2).bytes, ResultCode::Ok, 3},
        {"acTL announcing 2^32 - 1 frames", frames(-1, good1, good2).bytes, ResultCode::Ok, 3},
        {"acTL announcing fewer frames than there are", frames(2, good1, good2).bytes, ResultCode::Ok, 2},
        {"acTL announcing no frame: a still image", frames(0, good1, good2).bytes, ResultCode::Ok, 1},
        {"fcTL rectangle outside the canvas",
         frames(3, good1,
                [](PngBytes& p) {
                    // 2x2 at (3, 3) runs one pixel past the 4x4 canvas on both axes, so only this
                    // frame is dropped.
                    p.frameControl(3, 2, 2, 3, 3, 1, 10, 0, 1).frameData(4, {{5, 5}, {5, 5}});
                })
             .bytes,
         ResultCode::Ok, 2},
        {"fcTL offset near 2^32",
         frames(3, good1, [](PngBytes& p) { p.frameControl(3, 1, 1, 0xFFFFFFFF, 0, 1, 10, 0, 1).frameData(4, {{5}}); })
             .bytes,
         ResultCode::Ok, 2},
        {"fcTL of width 0",
         frames(3, good1, [](PngBytes& p) { p.frameControl(3, 0, 1, 0, 0, 1, 10, 0, 1).frameData(4, {{5}}); }).bytes,
         ResultCode::Ok, 2},
        {"fcTL with dispose op 3",
         frames(3, good1, [](PngBytes& p) { p.frameControl(3, 1, 1, 0, 0, 1, 10, 3, 1).frameData(4, {{5}}); }).bytes,
         ResultCode::Ok, 2},
        {"fdAT sequence out of order",
         frames(3, good1, [](PngBytes& p) { p.frameControl(3, 1, 1, 0, 0, 1, 10, 0, 1).frameData(5, {{5}}); }).bytes,
         ResultCode::Ok, 2},
        {"fcTL sequence out of order",
         frames(
             3,
             [](PngBytes& p) {
                 // Sequence 2 where 1 is due; every frame after frame 0 is dropped, good2
                 // included.
                 p.frameControl(2, 2, 2, 1, 1, 1, 10, 0, 1).frameData(3, {{1, 2}, {3, 4}});
             },
             good2)
             .bytes,
         ResultCode::Ok, 1},
        {"fdAT without fcTL", frames(3, good1, [](PngBytes& p) { p.frameData(3, {{5}}); }).bytes, ResultCode::Ok, 2},
        {"fcTL without fdAT", frames(3, good1, [](PngBytes& p) { p.frameControl(3, 1, 1, 0, 0, 1, 10, 0, 1); }).bytes,
         ResultCode::Ok, 2},
        {"first frame not covering the canvas",
         [] {
             PngBytes p;
             // Frame 0 is 1x1 on a 2x1 canvas; because frame 0 is the image data, the whole read
             // fails instead of one frame being dropped.
             p.header(2, 1, 8, 0).animation(1, 0).frameControl(0, 1, 1, 0, 0, 1, 10, 0, 0).imageData({{1, 2}});
             return p.end().bytes;
         }(),
         ResultCode::Corrupt, 0},
    };
    for (const Case& c : cases) {
        for (int buffer : {0, 3}) {
            const auto r = readPngBytes(c.file, buffer);
            EXPECT_EQ(r.result, c.result) << c.name;
            EXPECT_EQ(r.frames.size(), c.frames) << c.name;
            EXPECT_TRUE(clean(r)) << c.name;
            if (c.cause) { // the library's own words are checked only as far as the prefix
                // Messages are compared only over the expected length, so "The PNG library
                // reports: " accepts any library text after it, while full sentences must match
                // exactly.
                EXPECT_EQ(r.cause.substr(0, std::string(c.cause).size()), c.cause) << c.name;
            }
        }
    }
}

} // namespace
} // namespace quill
