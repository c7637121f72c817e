/*
 * Builds GIF files byte by byte with GifBytes, decodes them through readGifBytes or by calling
 * ReadGif on a memory stream, and checks frames, palette indices, transparency masks, loop counts,
 * screen size and result codes. Most tests run a small table of cases through the same
 * build-and-read steps, with a message naming the failing case. The budget, abort and progress
 * checks drive CodecJob directly and reopen the stream before each read. The last test compares
 * the first frame of each GIF test suite file with a reference PNG converted through Python with
 * PIL, and skips when no such Python is found.
 */
#include <gtest/gtest.h>

#include "core/pixel_access.h"
#include "formats/gif/gif_codec.h"
#include "tests/formats/gif/gif_test_support.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peers.h"

namespace quill {
namespace {

using testing::GifBytes;
using testing::indicesOf;
using testing::readGifBytes;

// Counts 0, 1, 2 ... and wraps at modulo, so ramp(9, 2) gives 0,1,0,1,0,1,0,1,0, which fits a
// two-entry colour table.
std::vector<uint8_t> ramp(int n, int modulo = 256)
{
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = uint8_t(i % modulo);
    return v;
}

// Opacity bits of an indexed image's mask, row by row ("" without mask).
std::string maskBits(const RasterImage& image)
{
    if (!image.hasMask())
        return "";
    std::string s;
    ConstImageLock lock(image);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            s += getBit(lock.maskRow(y), x) ? '1' : '0';
    return s;
}

TEST(GifReader, AnimationWithExtensionsInBothVersions)
{
    // Both signatures must decode the same way, extensions included.
    for (const char* signature : {"GIF87a", "GIF89a"}) {
        GifBytes g;
        // Packed 0x81 sets the global table flag with size field 1, so the table holds 2 << 1 = 4
        // entries and the image gets 4 bits per pixel.
        g.header(signature).screen(4, 2, 0x81).table(4);
        g.loop(5).comment("hello");
        // Control byte 0x09 has bit 0 set, making index 2 transparent; in 0, 1, 2, 3, 3, 2, 1, 0
        // that hits the third and sixth pixels, hence mask 11011011.
        g.graphicControl(0x09, 25, 2).image(0, 0, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, 2);
        // 0x08 keeps the disposal bits of 0x09 but clears bit 0, so transparent index 1 must be
        // ignored.
        g.graphicControl(0x08, 7, 1).image(1, 1, 2, 1, {1, 3}, 2);
        g.trailer();
        // Buffer size 0 reads the stream directly; 5 forces many small refills, so reads cross
        // buffer boundaries.
        for (int buffer : {0, 5}) {
            const auto r = readGifBytes(g.bytes, buffer);
            ASSERT_EQ(r.result, ResultCode::Ok) << signature;
            ASSERT_EQ(r.frames.size(), 2u);
            EXPECT_EQ(r.loopCount, 5);
            EXPECT_EQ(r.screenWidth, 4);
            EXPECT_EQ(r.screenHeight, 2);
            const Frame& a = r.frames[0];
            EXPECT_EQ(a.image->bitsPerPixel(), 4);
            EXPECT_EQ(indicesOf(*a.image), (std::vector<uint8_t>{0, 1, 2, 3, 3, 2, 1, 0}));
            EXPECT_EQ(a.delay, 25);
            EXPECT_EQ(a.controlByte, 0x09);
            EXPECT_EQ(maskBits(*a.image), "11011011");
            const Frame& b = r.frames[1];
            EXPECT_EQ(b.left, 1);
            EXPECT_EQ(b.top, 1);
            EXPECT_EQ(b.delay, 7);
            EXPECT_EQ(control::disposal(b.controlByte), control::kRestoreBackground);
            EXPECT_FALSE(b.image->hasMask()) << "bit 0 clear: no mask, whatever an earlier extension said";
            ConstImageLock l(*b.image);
            // tableEntry(3) gives red 3, green 255 - 120 = 135, blue 120.
            EXPECT_EQ(l.palette()[3], (PaletteEntry{3, 135, 120, 0})) << "palette from the global table";
        }
    }
}

TEST(GifReader, LoopCounts)
{
    struct Case {
        int stored; // -1: no extension
        int16_t want;
    };
    // No extension yields 0, a stored 0 yields -1, and 65535 is clamped to 32767, the largest
    // int16_t.
    for (const Case c : {Case{-1, 0}, Case{0, -1}, Case{5, 5}, Case{65535, 32767}}) {
        GifBytes g;
        g.header().screen(1, 1, 0x80).table(2);
        if (c.stored >= 0)
            g.loop(c.stored);
        g.image(0, 0, 1, 1, {1}, 2).image(0, 0, 1, 1, {0}, 2).trailer();
        EXPECT_EQ(readGifBytes(g.bytes).loopCount, c.want) << "stored " << c.stored;
    }
}

TEST(GifReader, ExtensionsAreReadByTheirSubBlockLengths)
{
    GifBytes g;
    g.header().screen(2, 1, 0x81).table(4);
    // A loop block with two extra bytes, then a control block of 6 bytes
    // followed by a second sub-block: both are read by their lengths.
    g.raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 5, 1, 7, 0, 0xAA, 0xBB, 0});
    // Control sub-block of 6: packed 0x09, delay 5, transparent index 2 and two extra bytes; then
    // a one-byte sub-block holding 0x21, which a reader not following lengths would take for an
    // extension introducer.
    g.raw({0x21, 0xF9, 6, 0x09, 5, 0, 2, 0xAA, 0xBB, 1, 0x21, 0});
    g.image(0, 0, 2, 1, {2, 3}, 2);
    // A control block too short to hold its fields is passed over.
    g.raw({0x21, 0xF9, 2, 0x09, 5, 0});
    g.image(0, 0, 2, 1, {2, 3}, 2).trailer();
    const auto r = readGifBytes(g.bytes);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.loopCount, 7);
    EXPECT_EQ(r.frames[0].delay, 5);
    EXPECT_EQ(r.frames[0].controlByte, 0x09);
    // Pixels 2, 3 with transparent index 2 give mask 01.
    EXPECT_EQ(maskBits(*r.frames[0].image), "01");
    // The short block set nothing, so the second frame has control byte 0 and no mask.
    EXPECT_EQ(r.frames[1].controlByte, 0);
    EXPECT_FALSE(r.frames[1].image->hasMask());
}

TEST(GifReader, InterlacedRowOrder)
{
    // Each row of the file holds its own position in file order; the image's
    // rows then read the order back.
    struct Case {
        int height;
        std::vector<uint8_t> fileOrder; // image row of each file row
    };
    // For height 10 the four interlace passes take rows 0 and 8 (every eighth from 0), 4 (every
    // eighth from 4), 2 and 6 (every fourth from 2), then the odd rows, giving 0, 8, 4, 2, 6, 1,
    // 3, 5, 7, 9.
    const Case cases[] = {{1, {0}}, {2, {0, 1}}, {5, {0, 4, 2, 1, 3}}, {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}};
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < c.height; ++i)
            pixels.insert(pixels.end(), {uint8_t(i), uint8_t(i)});
        GifBytes g;
        // 0x83 gives a 16-entry global table, so indices up to 9 fit with minimum code size 4; the
        // last argument sets the interlace flag.
        g.header().screen(2, c.height, 0x83).table(16).image(0, 0, 2, c.height, pixels, 4, 0, true).trailer();
        const auto r = readGifBytes(g.bytes);
        ASSERT_EQ(r.frames.size(), 1u);
        const auto have = indicesOf(*r.frames[0].image);
        for (int i = 0; i < c.height; ++i)
            EXPECT_EQ(have[size_t(2 * c.fileOrder[size_t(i)])], i) << "height " << c.height << " file row " << i;
    }
}

TEST(GifReader, DepthFromTheColourTableSize)
{
    struct Case {
        uint8_t screenPacked;
        int localEntries;
        int wantDepth;
    };
    // Size field 0 gives 1 bit per pixel, 1 to 3 give 4, and 4 to 7 give 8; a local table
    // overrides the global one, so 0x87 with two local entries still gives 1.
    const Case cases[] = {
        {0x80, 0, 1}, {0x81, 0, 4},  {0x83, 0, 4},
        {0x84, 0, 8}, {0x87, 0, 8},  {0x02, 0, 4}, // no global table: the size field still gives the depth
        {0x87, 2, 1}, {0x80, 16, 4}, {0x80, 256, 8},
    };
    for (const Case& c : cases) {
        GifBytes g;
        g.header().screen(3, 1, c.screenPacked);
        // The table is written only when the global flag is set, with 2 << size field entries,
        // e.g. 16 for 0x83.
        if (c.screenPacked & 0x80)
            g.table(2 << (c.screenPacked & 7));
        g.image(0, 0, 3, 1, {1, 0, 1}, 2, c.localEntries).trailer();
        const auto r = readGifBytes(g.bytes);
        ASSERT_EQ(r.result, ResultCode::Ok);
        EXPECT_EQ(r.frames[0].image->bitsPerPixel(), c.wantDepth)
            << "packed " << int(c.screenPacked) << " local " << c.localEntries;
        EXPECT_EQ(indicesOf(*r.frames[0].image), (std::vector<uint8_t>{1, 0, 1}));
    }
}

TEST(GifReader, ScreenGrowsStrayBytesAreSkippedAndRangesSelectImages)
{
    GifBytes g;
    g.header().screen(2, 2, 0x80).table(2);
    // Bytes that start no block, here before the first image and again between images, are skipped
    // without ending the read.
    g.raw({0x00, 0x17, 0xFF});
    g.image(0, 0, 1, 1, {1}, 2);
    g.raw({0x42});
    // This image at 5, 1 sized 2x3 reaches 7 across and 4 down, past the 2x2 screen.
    g.graphicControl(0x00, 3, 0).image(5, 1, 2, 3, {0, 1, 1, 0, 0, 0}, 2);
    g.image(0, 0, 1, 1, {0}, 2).trailer();
    const auto all = readGifBytes(g.bytes);
    ASSERT_EQ(all.result, ResultCode::Ok);
    // The stray bytes hide none of the three images from the count.
    EXPECT_EQ(all.counted, 3);
    EXPECT_EQ(all.frames.size(), 3u);
    EXPECT_EQ(all.screenWidth, 7);
    EXPECT_EQ(all.screenHeight, 4);

    // No buffering, first image 1, count 1: only the middle image is decoded, with the delay from
    // its own control block.
    const auto middle = readGifBytes(g.bytes, 0, 1, 1);
    ASSERT_EQ(middle.frames.size(), 1u);
    EXPECT_EQ(middle.frames[0].left, 5);
    EXPECT_EQ(middle.frames[0].delay, 3);
    EXPECT_EQ(middle.screenWidth, 7) << "only decoded images grow the screen";
}

TEST(GifReader, FileEndingEarlyKeepsWhatWasRead)
{
    GifBytes g;
    g.header().screen(3, 3, 0x80).table(2);
    g.image(0, 0, 3, 3, ramp(9, 2), 2);
    const size_t secondImage = g.bytes.size();
    g.image(0, 0, 3, 3, ramp(9, 2), 2).trailer();
    // Cut inside the second image: one image counts and is kept.
    std::vector<uint8_t> cut(g.bytes.begin(), g.bytes.begin() + long(secondImage) + 12);
    const auto r = readGifBytes(cut);
    // A cut file is not an error: the count stops at one and the complete image decodes.
    EXPECT_EQ(r.result, ResultCode::Ok);
    EXPECT_EQ(r.counted, 1);
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(indicesOf(*r.frames[0].image), ramp(9, 2));

    // Asked for more images than the file holds: the frames are trimmed.
    const auto more = readGifBytes(g.bytes, 0, 0, 5);
    EXPECT_EQ(more.result, ResultCode::Ok);
    EXPECT_EQ(more.frames.size(), 2u);
}

TEST(GifReader, RefusalsAndTheirCodes)
{
    // Each case file has a 4x4 screen with a two-entry global table, the blocks the case adds, and
    // a trailer.
    auto file = [](auto&& edit) {
        GifBytes g;
        g.header().screen(4, 4, 0x80).table(2);
        edit(g);
        return g.trailer().bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ResultCode want;
    };
    const Case cases[] = {
        {"lower-case signature",
         [] {
             GifBytes g;
             // With no image counted, readGifBytes gives Corrupt without calling ReadGif.
             g.header("gif89a").screen(1, 1, 0).image(0, 0, 1, 1, {0}, 2).trailer();
             return g.bytes;
         }(),
         ResultCode::Corrupt}, // CountGifImages answers 0
        {"minimum code size 12", file([](GifBytes& g) { g.image(0, 0, 1, 1, {0}, 2).bytes[g.bytes.size() - 5] = 12; }),
         ResultCode::Corrupt},
        {"zero width", file([](GifBytes& g) { g.image(0, 0, 0, 1, {0}, 2); }), ResultCode::Memory},
        {"width beyond 32767", file([](GifBytes& g) { g.image(0, 0, 40000, 1, {0}, 2); }), ResultCode::Memory},
        {"frame reaching past 32767", file([](GifBytes& g) { g.image(32000, 0, 1000, 1, {0}, 2); }),
         ResultCode::Corrupt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readGifBytes(c.bytes).result, c.want) << c.name;
}

TEST(GifReader, PixelBudgetAndAbort)
{
    GifBytes g;
    g.header().screen(100, 100, 0x80).table(2);
    for (int i = 0; i < 3; ++i)
        g.image(0, 0, 100, 100, ramp(10000, 2), 2);
    g.trailer();

    FileStream stream;
    stream.openMemory(g.bytes.data(), g.bytes.size());
    CodecJob job;
    job.stream = &stream;
    job.budget.limit = 25000; // two and a half images
    // The third image brings the total to 30000 pixels, over the limit.
    ReadGif(job, 0, 3);
    EXPECT_EQ(job.resultCode, ResultCode::Memory);
    for (const Frame& f : job.frames)
        EXPECT_FALSE(f.image) << "frames of a failed read are dropped";

    stream.openMemory(g.bytes.data(), g.bytes.size());
    CodecJob aborted;
    aborted.stream = &stream;
    int rows = 0;
    // The callback counts its calls and asks to stop on the 150th.
    aborted.callbacks.abort = [&] { return ++rows == 150; };
    std::vector<std::pair<int, int>> progress;
    aborted.callbacks.progress = [&](int done, int total) { progress.emplace_back(done, total); };
    ReadGif(aborted, 0, 3);
    EXPECT_EQ(aborted.resultCode, ResultCode::Aborted);
    EXPECT_FALSE(aborted.frames[0].image);
    // The single report, 1 of 3, shows the first image finished before the abort.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}})) << "one report per image for several";

    // Reopening rewinds the memory stream for the next read.
    stream.openMemory(g.bytes.data(), g.bytes.size());
    CodecJob one;
    one.stream = &stream;
    progress.clear();
    one.callbacks.progress = [&](int done, int total) { progress.emplace_back(done, total); };
    // First 2, count 1 decodes only the third image.
    ReadGif(one, 2, 1);
    EXPECT_EQ(progress.size(), 25u) << "every fourth row for a single image";
    // Reports at rows 0, 4, ... 96 make 25, the last being 96 of 100.
    EXPECT_EQ(progress.back(), (std::pair<int, int>{96, 100}));
}

TEST(GifReader, TestSuiteFilesMatchTheirFirstRenderedFrame)
{
    // The first frame of each file, drawn at its position on the screen,
    // equals the suite's rendering where the frame covers it.
    const std::string py = testing::pythonWithPil();
    if (py.empty())
        GTEST_SKIP() << "no Python with PIL";
    for (const char* name : {"static_nontransparent", "static_transparent", "animated_loop", "animated_loop_interlaced",
                             "animated_transparent_loop"}) {
        SCOPED_TRACE(name);
        const auto gif = testing::testDataPath(std::string("gif-test-suite/") + name + ".gif");
        const std::string stem = name;
        const auto png =
            testing::testDataPath("gif-test-suite/frames/" + stem + (stem.rfind("static", 0) == 0 ? ".png" : "-0.png"));
        std::string ppm;
        // PIL converts the reference to RGB and writes it to stdout as binary PPM, which parsePnm
        // reads back.
        ASSERT_EQ(testing::runTool({py, "-c",
                                    "import sys;from PIL import Image;im=Image.open(sys.argv[1]).convert('RGB');"
                                    "sys.stdout.buffer.write(b'P6 %d %d 255\\n'%im.size+im.tobytes())",
                                    png.string()},
                                   &ppm),
                  0);
        const auto want = testing::parsePnm(ppm);
        ASSERT_TRUE(want);
        FileStream stream;
        ASSERT_TRUE(stream.open(gif, FileStream::Mode::Read));
        CodecJob job;
        job.stream = &stream;
        readGifFile(job);
        ASSERT_EQ(job.resultCode, ResultCode::Ok);
        ASSERT_FALSE(job.frames.empty());
        const Frame& f = job.frames[0];
        const auto rgb = testing::toRgb(*f.image);
        const auto opacity = testing::toOpacity(*f.image);
        for (int y = 0; y < f.image->height(); ++y)
            for (int x = 0; x < f.image->width(); ++x) {
                const size_t i = size_t(y * f.image->width() + x);
                // Transparent pixels show whatever the rendering has beneath them, so they are not
                // compared.
                if (!opacity[i])
                    continue;
                // The frame's offset on the screen locates the reference pixel, 3 bytes per pixel.
                const size_t j = size_t((y + f.top) * want->width + x + f.left) * 3;
                ASSERT_EQ(std::vector<uint8_t>(rgb.begin() + long(3 * i), rgb.begin() + long(3 * i + 3)),
                          std::vector<uint8_t>(want->rgb.begin() + long(j), want->rgb.begin() + long(j + 3)))
                    << "pixel " << x << "," << y;
            }
    }
}

} // namespace
} // namespace quill
