/*
 * Tests the PNG reader on files built byte by byte with PngBytes, whose calls append header,
 * palette, transparency, animation, frame-control and image-data chunks in call order and keep
 * each chunk's start in chunkStarts. readPngBytes decodes such bytes, optionally fed through each
 * size in kReadBufferSizes, and reports result code, frames, frame count, screen size and loop
 * count. The checks cover bit depth, colours and masks per colour type, palette entries, frame
 * geometry, delays, disposal and blending, loop counts, damage part way through an animation, the
 * pixel budget, progress and abort.
 */
#include <gtest/gtest.h>

#include "core/host.h"
#include "formats/png/png_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/formats/png/png_test_support.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::PngBytes;
using testing::readPngBytes;
using testing::rowsOf;
using Bytes = std::vector<uint8_t>;

// Every colour type and depth into the image model: what it becomes, its
// colours and its opacities (none: no mask).
TEST(PngReader, ColourTypesAndDepths)
{
    // Four palette entries of three bytes each.
    const Bytes plte = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    Bytes plte16;
    // Entry i is (16i, 255 - i, i), so entry 15 is (240, 240, 15).
    for (int i = 0; i < 16; ++i)
        plte16.insert(plte16.end(), {uint8_t(i * 16), uint8_t(255 - i), uint8_t(i)});
    // Turns a list of gray levels into RGB triplets.
    auto gray = [](std::initializer_list<int> v) {
        Bytes rgb;
        for (int g : v)
            rgb.insert(rgb.end(), {uint8_t(g), uint8_t(g), uint8_t(g)});
        return rgb;
    };
    struct Case {
        const char* name;
        PngBytes file;
        int bits;
        Bytes rgb;     // as stored, transparent pixels included
        Bytes opacity; // empty: no mask
    };
    // header takes width, height, depth and colour type. Traces: 0xA0 packs indices 1,0,1,0 at one
    // bit; 0xF0 0x73 packs 15,0,7,3 at four bits; 0x05 0xAF packs gray 0,5,10,15, scaled by 17 to
    // 0,85,170,255. Sixteen-bit 0x80FF gives 128 and 0xFF7F gives 255. A tRNS of {128} makes entry
    // 0 half clear and leaves entry 1 opaque. For 16-bit gray the tRNS value is 0x0700: sample
    // 0x0700 is clear, 0x0701 opaque, though both round to 7.
    const Case cases[] = {
        {"palette 1",
         PngBytes().header(4, 1, 1, 3).palette({10, 20, 30, 40, 50, 60}).imageData({{0xA0}}).end(),
         1,
         {40, 50, 60, 10, 20, 30, 40, 50, 60, 10, 20, 30},
         {}},
        {"palette 2 widens to 4 bits",
         PngBytes().header(4, 1, 2, 3).palette(plte).imageData({{0x1B}}).end(),
         4,
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120},
         {}},
        {"palette 4",
         PngBytes().header(4, 1, 4, 3).palette(plte16).imageData({{0xF0, 0x73}}).end(),
         4,
         {240, 240, 15, 0, 255, 0, 112, 248, 7, 48, 252, 3},
         {}},
        {"palette 8, tRNS of 0 and 255: bit mask",
         PngBytes().header(4, 1, 8, 3).palette(plte).transparency({255, 0}).imageData({{0, 1, 2, 1}}).end(),
         8,
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 40, 50, 60},
         {255, 0, 255, 0}},
        {"palette 8, tRNS all 255: no mask",
         PngBytes().header(2, 1, 8, 3).palette(plte).transparency({255, 255}).imageData({{0, 1}}).end(),
         8,
         {10, 20, 30, 40, 50, 60},
         {}},
        {"palette 8, partial tRNS: 24-bit with opacities",
         PngBytes().header(3, 1, 8, 3).palette(plte).transparency({128}).imageData({{0, 1, 0}}).end(),
         24,
         {10, 20, 30, 40, 50, 60, 10, 20, 30},
         {128, 255, 128}},
        {"gray 1 stays 1-bit", PngBytes().header(4, 1, 1, 0).imageData({{0x90}}).end(), 1, gray({255, 0, 0, 255}), {}},
        {"gray 1 with tRNS",
         PngBytes().header(4, 1, 1, 0).transparency({0, 0}).imageData({{0x90}}).end(),
         1,
         gray({255, 0, 0, 255}),
         {255, 0, 0, 255}},
        {"gray 2 scales to 8", PngBytes().header(4, 1, 2, 0).imageData({{0x1B}}).end(), 8, gray({0, 85, 170, 255}), {}},
        {"gray 4 scales to 8",
         PngBytes().header(4, 1, 4, 0).imageData({{0x05, 0xAF}}).end(),
         8,
         gray({0, 85, 170, 255}),
         {}},
        {"gray 16 rounds to 8",
         PngBytes().header(4, 1, 16, 0).imageData({{0x12, 0x34, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x80}}).end(),
         8,
         gray({18, 128, 255, 0}),
         {}},
        {"gray 8 with tRNS: bit mask",
         PngBytes().header(2, 1, 8, 0).transparency({0, 7}).imageData({{7, 8}}).end(),
         8,
         gray({7, 8}),
         {0, 255}},
        {"gray 16 with tRNS compares all 16 bits",
         PngBytes().header(2, 1, 16, 0).transparency({7, 0}).imageData({{7, 0, 7, 1}}).end(),
         8,
         gray({7, 7}),
         {0, 255}},
        {"gray + alpha",
         PngBytes().header(3, 1, 8, 4).imageData({{10, 255, 20, 0, 30, 128}}).end(),
         24,
         gray({10, 20, 30}),
         {255, 0, 128}},
        {"RGB 8",
         PngBytes().header(2, 1, 8, 2).imageData({{1, 2, 3, 250, 251, 252}}).end(),
         24,
         {1, 2, 3, 250, 251, 252},
         {}},
        {"RGB 16 rounds to 8",
         PngBytes().header(1, 1, 16, 2).imageData({{0x12, 0x34, 0x80, 0xFF, 0x00, 0x80}}).end(),
         24,
         {18, 128, 0},
         {}},
        {"RGB with tRNS",
         PngBytes().header(2, 1, 8, 2).transparency({0, 1, 0, 2, 0, 3}).imageData({{1, 2, 3, 1, 2, 4}}).end(),
         24,
         {1, 2, 3, 1, 2, 4},
         {0, 255}},
        {"RGBA all opaque: no mask",
         PngBytes().header(1, 1, 8, 6).imageData({{9, 8, 7, 255}}).end(),
         24,
         {9, 8, 7},
         {}},
        {"RGBA",
         PngBytes().header(2, 1, 8, 6).imageData({{9, 8, 7, 255, 1, 2, 3, 64}}).end(),
         24,
         {9, 8, 7, 1, 2, 3},
         {255, 64}},
    };
    for (const Case& c : cases) {
        for (int buffer : testing::kReadBufferSizes) {
            const auto r = readPngBytes(c.file.bytes, buffer);
            ASSERT_EQ(r.result, ResultCode::Ok) << c.name;
            ASSERT_EQ(r.frames.size(), 1u) << c.name;
            const RasterImage& image = *r.frames[0].image;
            // A still file counts as one frame.
            EXPECT_EQ(r.counted, 1);
            EXPECT_EQ(image.bitsPerPixel(), c.bits) << c.name;
            EXPECT_EQ(testing::toRgb(image), c.rgb) << c.name;
            EXPECT_EQ(image.hasMask(), !c.opacity.empty()) << c.name;
            // The frame's control byte carries the transparent flag exactly when the image has a
            // mask.
            EXPECT_EQ(r.frames[0].controlByte, image.hasMask() ? control::kTransparent : 0) << c.name;
            if (image.hasMask()) {
                EXPECT_EQ(testing::toOpacity(image), c.opacity) << c.name;
            }
            // Byte 25 is the IHDR colour type (8 signature, 4 length, 4 type, 4 width, 4 height, 1
            // depth); type 0 is gray, so 8-bit results from gray files must be gray ramps.
            if (image.bitsPerPixel() == 8 && c.file.bytes[25] == 0) {
                EXPECT_TRUE(image.isGrayRamp()) << c.name;
            }
        }
    }
}

TEST(PngReader, PaletteIndicesAndEntriesStayAsTheFileHasThem)
{
    // Entries the file does not give stay black; indices past them too.
    const auto r =
        readPngBytes(PngBytes().header(3, 1, 4, 3).palette({1, 2, 3, 4, 5, 6}).imageData({{0x15, 0x90}}).end().bytes);
    ASSERT_EQ(r.result, ResultCode::Ok);
    const RasterImage& image = *r.frames[0].image;
    EXPECT_EQ(testing::indicesOf(image), (std::vector<int>{1, 5, 9}));
    const auto palette = testing::paletteOf(image);
    EXPECT_EQ(palette[1], testing::rgb(4, 5, 6));
    EXPECT_EQ(palette[5], testing::rgb(0, 0, 0));
}

// An animation of three frames: frame 0 is the file's image.
PngBytes threeFrames(uint32_t plays)
{
    PngBytes p;
    // A 4 x 2 RGB canvas with three frames. As the checks below show, frameControl takes a
    // sequence number, size, offset, delay numerator and denominator, disposal and blend, and
    // frameData takes its sequence number.
    p.header(4, 2, 8, 2).animation(3, plays);
    // Frame 0 uses the file's own image data: two rows of four RGB pixels, 12 bytes each.
    p.frameControl(0, 4, 2, 0, 0, 1, 3, 2, 0).imageData({Bytes(12, 10), Bytes(12, 20)});
    p.frameControl(1, 2, 1, 1, 1, 7, 0, 1, 1).frameData(2, {{1, 2, 3, 4, 5, 6}});
    p.frameControl(3, 1, 2, 3, 0, 15, 1000, 2, 1).frameData(4, {{7, 7, 7}, {8, 8, 8}});
    return p.end();
}

TEST(PngReader, AnimationFramesDelaysDisposalAndLoops)
{
    const auto r = readPngBytes(threeFrames(5).bytes);
    ASSERT_EQ(r.result, ResultCode::Ok);
    EXPECT_EQ(r.counted, 3);
    EXPECT_EQ(r.screenWidth, 4);
    EXPECT_EQ(r.screenHeight, 2);
    EXPECT_EQ(r.loopCount, 4); // 5 plays: the first and 4 repetitions
    ASSERT_EQ(r.frames.size(), 3u);
    struct Want {
        int left, top, width, height, delay, disposal;
    };
    // Delays: 1/3 s is 33 hundredths, a zero denominator means hundredths,
    // 15/1000 rounds up to 2. "Previous" on the first frame is "background".
    const Want want[] = {{0, 0, 4, 2, 33, 2}, {1, 1, 2, 1, 7, 2}, {3, 0, 1, 2, 2, 3}};
    for (size_t i = 0; i < 3; ++i) {
        const Frame& f = r.frames[i];
        EXPECT_EQ(f.left, want[i].left) << i;
        EXPECT_EQ(f.top, want[i].top) << i;
        EXPECT_EQ(f.image->width(), want[i].width) << i;
        EXPECT_EQ(f.image->height(), want[i].height) << i;
        EXPECT_EQ(f.delay, want[i].delay) << i;
        EXPECT_EQ(control::disposal(f.controlByte), want[i].disposal) << i;
    }
    EXPECT_EQ(testing::toRgb(*r.frames[1].image), (Bytes{1, 2, 3, 4, 5, 6}));

    // 0 plays means forever (-1), one play means no repetition, and a count past the range stops
    // at 32767.
    for (auto [plays, loop] : {std::pair{0u, -1}, std::pair{1u, 0}, std::pair{2u, 1}, std::pair{70000u, 32767}})
        EXPECT_EQ(readPngBytes(threeFrames(plays).bytes).loopCount, loop) << plays;
}

TEST(PngReader, AnImageBeforeAnyFrameControlIsNotAFrame)
{
    PngBytes p;
    // This image data comes before any frame control, so the two frames come only from the frame
    // data chunks.
    p.header(2, 1, 8, 0).animation(2, 0).imageData({{99, 99}});
    p.frameControl(0, 2, 1, 0, 0, 10, 100, 0, 0).frameData(1, {{1, 2}});
    p.frameControl(2, 1, 1, 1, 0, 10, 100, 0, 1).frameData(3, {{3}});
    const auto r = readPngBytes(p.end().bytes);
    ASSERT_EQ(r.result, ResultCode::Ok);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(testing::toRgb(*r.frames[0].image), (Bytes{1, 1, 1, 2, 2, 2}));
    // The file gives disposal 0 for this frame.
    EXPECT_EQ(control::disposal(r.frames[0].controlByte), control::kDoNotDispose);
}

// Blend "source" replaces what lies beneath, transparent pixels included.
TEST(PngReader, SourceFramesOverEarlierContent)
{
    // An opaque first frame wholly covered by a second one with a clear
    // pixel: the first leaves when its time is over, the second stays as it is.
    PngBytes covered;
    covered.header(2, 1, 8, 6).animation(2, 0);
    covered.frameControl(0, 2, 1, 0, 0, 1, 10, 0, 0).imageData({{1, 1, 1, 255, 2, 2, 2, 255}});
    covered.frameControl(1, 2, 1, 0, 0, 1, 10, 0, 0).frameData(2, {{5, 5, 5, 255, 0, 0, 0, 0}});
    auto r = readPngBytes(covered.end().bytes);
    ASSERT_EQ(r.result, ResultCode::Ok);
    ASSERT_EQ(r.frames.size(), 2u);
    // The file says no disposal, but the second frame covers it wholly, so it is reported as
    // restoring the background.
    EXPECT_EQ(control::disposal(r.frames[0].controlByte), control::kRestoreBackground);
    EXPECT_EQ(testing::toOpacity(*r.frames[1].image), (Bytes{255, 0}));

    // A smaller source frame over a larger opaque one: its clear pixel would
    // show the first frame, so it is composed against white.
    PngBytes inside;
    inside.header(3, 1, 8, 6).animation(2, 0);
    inside.frameControl(0, 3, 1, 0, 0, 1, 10, 0, 0).imageData({{1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255}});
    inside.frameControl(1, 2, 1, 1, 0, 1, 10, 0, 0).frameData(2, {{100, 0, 0, 128, 0, 0, 0, 0}});
    r = readPngBytes(inside.end().bytes);
    ASSERT_EQ(r.result, ResultCode::Ok);
    EXPECT_EQ(control::disposal(r.frames[0].controlByte), control::kDoNotDispose);
    const RasterImage& second = *r.frames[1].image;
    EXPECT_FALSE(second.hasMask());
    // (100,0,0) at opacity 128 over white: 100 * 128/255 + 255 * 127/255 is about 177, and 255 *
    // 127/255 is 127; the clear pixel becomes white, so no mask remains.
    EXPECT_EQ(testing::toRgb(second), (Bytes{177, 127, 127, 255, 255, 255}));
    EXPECT_EQ(r.frames[1].controlByte & control::kTransparent, 0);

    // "Over" frames are kept as they are.
    const Bytes fixed = PngBytes()
                            .header(3, 1, 8, 6)
                            .animation(2, 0)
                            .frameControl(0, 3, 1, 0, 0, 1, 10, 0, 0)
                            .imageData({{1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255}})
                            .frameControl(1, 2, 1, 1, 0, 1, 10, 0, 1)
                            .frameData(2, {{100, 0, 0, 128, 0, 0, 0, 0}})
                            .end()
                            .bytes;
    r = readPngBytes(fixed);
    ASSERT_EQ(r.result, ResultCode::Ok);
    EXPECT_EQ(testing::toOpacity(*r.frames[1].image), (Bytes{128, 0}));
}

TEST(PngReader, DamageAfterTheFirstFrameKeepsTheFramesBeforeIt)
{
    HeadlessHost host;
    ScopedHost scope(host);
    PngBytes p = threeFrames(0);
    // Chunk 7 is the third frame's data; byte 12 lies past its 8-byte chunk head and 4-byte
    // sequence number.
    p.bytes[p.chunkStarts[7] + 12] ^= 1; // inside the last frame's data: its CRC no longer matches
    const auto r = readPngBytes(p.bytes);
    ASSERT_EQ(r.result, ResultCode::Ok);
    EXPECT_EQ(r.frames.size(), 2u);
    ASSERT_EQ(host.messages().size(), 1u);
    // The host set by ScopedHost collects the message, which the reader sends once.
    EXPECT_EQ(host.messages()[0], "1The animation is damaged after frame 1: the frames up to it were kept.");

    // Damage in the first frame: nothing to show.
    PngBytes first = threeFrames(0);
    // Chunk 3 is the first frame's image data, after header, animation and frame control.
    first.bytes[first.chunkStarts[3] + 9] ^= 1;
    const auto none = readPngBytes(first.bytes);
    EXPECT_EQ(none.result, ResultCode::Corrupt);
    EXPECT_TRUE(none.frames.empty());
}

TEST(PngReader, PixelBudgetIsCheckedBeforeDecoding)
{
    // 20000 x 20000 is far over a limit of 1000, and the single data byte could not decode, so
    // Memory shows the budget is checked first.
    const auto big = PngBytes().header(20000, 20000, 8, 2).imageData({{0}}).end();
    PixelBudget small;
    small.limit = 1000;
    EXPECT_EQ(readPngBytes(big.bytes, 0, {}, small).result, ResultCode::Memory);
    // Wider than a logical screen may be.
    EXPECT_EQ(readPngBytes(PngBytes().header(40000, 1, 8, 0).imageData({Bytes(40000)}).end().bytes).result,
              ResultCode::Memory);
}

TEST(PngReader, AbortAndProgress)
{
    const auto file = PngBytes().header(1, 5, 8, 0).imageData({{1}, {2}, {3}, {4}, {5}}).end();
    std::vector<int> reported;
    Callbacks progress;
    // Each report is stored as done * 10 + total, so 15 means row 1 of 5; one report per row of
    // the 1 x 5 image.
    progress.progress = [&](int32_t done, int32_t total) { reported.push_back(done * 10 + total); };
    ASSERT_EQ(readPngBytes(file.bytes, 0, progress).result, ResultCode::Ok);
    EXPECT_EQ(reported, (std::vector<int>{15, 25, 35, 45, 55}));

    int polls = 0;
    Callbacks abort;
    // Abort is asked for on the second poll, and no frames are returned.
    abort.abort = [&] { return ++polls == 2; };
    const auto r = readPngBytes(file.bytes, 0, abort);
    EXPECT_EQ(r.result, ResultCode::Aborted);
    EXPECT_TRUE(r.frames.empty());
}

} // namespace
} // namespace quill
