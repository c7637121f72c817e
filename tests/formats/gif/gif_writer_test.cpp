/*
 * Tests of the GIF writer. Frames are built from indexed or full-colour images and turned into
 * bytes with writeGifBytes. The results are checked in three ways: as exact bytes, as the block
 * list from listBlocks, or by reading them back with readGifBytes and comparing pixels, masks,
 * timing and placement. Some tests call ChooseTransparentIndex, WriteGifImage and WriteGif
 * directly to check the transparent index, aborting and progress. The tests share no state; one
 * installs a ScriptedHost through ScopedHost for its own scope only.
 */
#include <gtest/gtest.h>

#include "core/pixel_access.h"
#include "formats/gif/gif_codec.h"
#include "tests/formats/gif/gif_test_support.h"
#include "tests/support/image_helpers.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

using testing::indexedImage;
using testing::indicesOf;
using testing::listBlocks;
using testing::readGifBytes;
using testing::writeGifBytes;

// subType 0 gives a GIF87a file and 1 a GIF89a file, as the block lists below show. Every other
// field keeps its default, and the full-colour tests rely on that default allowing colour
// conversion.
GifExportOptions plainOptions(int subType = 1, bool icon = false, bool interlace = false)
{
    GifExportOptions o;
    o.subType = int16_t(subType);
    o.createIcon = icon;
    o.interlace = interlace;
    return o;
}

// Position and delay are narrowed to the Frame field types. control uses the GIF graphic-control
// packed layout: withDisposal(0, 2) gives 8, because disposal sits at bit 2 and up.
Frame frameOf(std::unique_ptr<RasterImage> image, int left = 0, int top = 0, int delay = 0, uint8_t control = 0)
{
    Frame f;
    f.image = std::move(image);
    f.left = int16_t(left);
    f.top = int16_t(top);
    f.delay = uint16_t(delay);
    f.controlByte = control;
    return f;
}

// Replaces palette entries 0 and 1 of the shared test palette with black and white, so the 1-bit
// image has known colours.
std::unique_ptr<RasterImage> blackAndWhite(int width, int height, const std::vector<uint8_t>& pixels)
{
    auto image = indexedImage(width, height, 1, pixels);
    ImageLock l(*image);
    l.palette()[0] = PaletteEntry{0, 0, 0, 0};
    l.palette()[1] = PaletteEntry{255, 255, 255, 0};
    return image;
}

TEST(GifWriter, ExactBytesOfATinyFile)
{
    // The file NOTES.md walks through byte by byte.
    FrameList frames{frameOf(blackAndWhite(3, 2, {0, 1, 0, 1, 1, 1}))};
    // Screen bytes: width 3 and height 2, little-endian. Packed 0x80 means a global table with
    // size field 0, which is 2 entries. The descriptor's packed 0x00 means no local table. Minimum
    // code size 1 is raised to 2, so clear is 4 and end is 5. One 3-byte sub-block holds the
    // codes, followed by the 0x00 terminator. The first four codes take 3 bits each. After code 6
    // the decoder's next free code reaches 8, so the last three codes take 4 bits: 12 + 12 bits
    // fill the 3 bytes.
    const std::vector<uint8_t> want = {
        'G',  'I',  'F',  '8',  '9',  'a',                          // header
        0x03, 0x00, 0x02, 0x00, 0x80, 0x00, 0x00,                   // logical screen 3 x 2, 2-entry global table
        0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,                         // global table: black, white
        0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,             // graphic control: no transparency, delay 0
        0x2C, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, // image 3 x 2 at 0,0, global table
        0x02,                                                       // minimum code size
        0x03, 0x44, 0x1C, 0x51, 0x00,                               // codes 4 0 1 6 | 1 1 5
        0x3B};                                                      // trailer
    // With one frame and loop count 0, no application or loop block appears, so the gce follows
    // the table directly.
    EXPECT_EQ(writeGifBytes(frames, 3, 2, 0, plainOptions()), want);
}

TEST(GifWriter, BlockOrderOfAnAnimationWithIconAndLoop)
{
    FrameList frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(
            frameOf(testing::makePatternImage(20, 10, 8, uint32_t(i + 1)), i, i, 10 * i, control::withDisposal(0, 2)));
    // Passing icon = true adds the application block. Loop count 3 with three frames adds the loop
    // block.
    const auto file = writeGifBytes(frames, 30, 20, 3, plainOptions(1, true));
    const auto blocks = listBlocks(file);
    // The expected count of 12 is: header, screen, global table, app block, loop block, three
    // gce/image pairs, and the trailer. Blocks 8 and 10 are the later images.
    ASSERT_GE(blocks.size(), 12u);
    EXPECT_EQ(blocks[0], "GIF89a");
    EXPECT_EQ(blocks[1], "screen");
    // rfind(prefix, 0) == 0 is a prefix test, used because the word also carries the entry count.
    EXPECT_EQ(blocks[2].rfind("global:", 0), 0u);
    EXPECT_EQ(blocks[3], "app:Quillonaire");
    EXPECT_EQ(blocks[4], "loop:3");
    // 8 is disposal 2 with no transparency flag. The delays 0, 10 and 20 come from 10 * i.
    EXPECT_EQ(blocks[5], "gce:8,0,0");
    EXPECT_EQ(blocks[6].rfind("image:0,0,20x10", 0), 0u);
    EXPECT_EQ(blocks[7], "gce:8,10,0");
    EXPECT_EQ(blocks[9], "gce:8,20,0");
    EXPECT_EQ(blocks[11], "trailer");
    EXPECT_EQ(blocks.size(), 12u);
}

TEST(GifWriter, Gif87aCarriesNoExtensions)
{
    // The first frame carries a mask and both frames carry delays and control bits. A GIF87a file
    // has no room for any of these.
    FrameList frames{frameOf(testing::makePatternImage(8, 8, 4, 1, true), 0, 0, 50, 0x08),
                     frameOf(testing::makePatternImage(8, 8, 4, 2), 0, 0, 70, 0x04)};
    const auto file = writeGifBytes(frames, 8, 8, -1, plainOptions(0, true));
    const auto blocks = listBlocks(file);
    EXPECT_EQ(blocks[0], "GIF87a");
    for (const auto& b : blocks)
        EXPECT_TRUE(b.rfind("gce", 0) && b.rfind("app", 0) && b.rfind("loop", 0)) << b;
    const auto r = readGifBytes(file);
    ASSERT_EQ(r.frames.size(), 2u);
    // With no loop block the reader reports 0, even though −1 was asked for.
    EXPECT_EQ(r.loopCount, 0);
    EXPECT_EQ(r.frames[0].delay, 0);
    EXPECT_EQ(r.frames[0].controlByte, 0);
    EXPECT_FALSE(r.frames[0].image->hasMask()) << "transparency needs the control extension";
}

TEST(GifWriter, LoopExtensionOnlyForAnimationsWithACount)
{
    struct Case {
        int16_t loopCount;
        int frames;
        const char* want; // the loop block, or "" for none
    };
    // Per the cases below: −1 is written as "loop:0" and read back as −1. 0 writes nothing. A
    // single frame never gets a loop block, whatever its count.
    for (const Case c : {Case{-1, 2, "loop:0"}, Case{0, 2, ""}, Case{5, 1, ""}, Case{7, 2, "loop:7"}}) {
        FrameList frames;
        for (int i = 0; i < c.frames; ++i)
            frames.push_back(frameOf(testing::makePatternImage(4, 4, 4, uint32_t(i))));
        const auto blocks = listBlocks(writeGifBytes(frames, 4, 4, c.loopCount, plainOptions()));
        const auto it = std::find_if(blocks.begin(), blocks.end(), [](auto& b) { return b.rfind("loop", 0) == 0; });
        EXPECT_EQ(it == blocks.end() ? "" : *it, c.want) << "loop " << c.loopCount << ", frames " << c.frames;
        const auto r = readGifBytes(writeGifBytes(frames, 4, 4, c.loopCount, plainOptions()));
        // The reader returns the requested count only where a loop block was written, that is,
        // only for animations.
        EXPECT_EQ(r.loopCount, c.frames > 1 ? c.loopCount : 0);
    }
}

TEST(GifWriter, RoundTripKeepsPixelsMasksTimingAndPlacement)
{
    // Six frames cover depths 1, 4 and 8, each with and without a mask. Frame i sits at (i, 2i),
    // waits 5i, and has disposal i % 4. Its bit 1 is set where i & 2 is set.
    for (bool interlace : {false, true}) {
        FrameList frames;
        int i = 0;
        for (int bits : {1, 4, 8}) {
            for (bool mask : {false, true}) {
                ++i;
                frames.push_back(frameOf(testing::makePatternImage(37, 23, bits, uint32_t(i), mask), i, 2 * i, 5 * i,
                                         control::withDisposal(uint8_t(i & 2), i % 4)));
            }
        }
        const auto file = writeGifBytes(frames, 60, 40, 4, plainOptions(1, true, interlace));
        // A 7-byte stream buffer makes the reader refill often, in the middle of blocks and codes.
        for (int buffer : {0, 7}) {
            const auto r = readGifBytes(file, buffer);
            ASSERT_EQ(r.result, ResultCode::Ok);
            ASSERT_EQ(r.frames.size(), frames.size());
            EXPECT_EQ(r.loopCount, 4);
            EXPECT_EQ(r.screenWidth, 60);
            for (size_t k = 0; k < frames.size(); ++k) {
                SCOPED_TRACE(::testing::Message() << "frame " << k << (interlace ? " interlaced" : ""));
                const Frame& want = frames[k];
                const Frame& have = r.frames[k];
                EXPECT_EQ(have.left, want.left);
                EXPECT_EQ(have.top, want.top);
                EXPECT_EQ(have.delay, want.delay);
                // The reader sets bit 0, the transparency flag, for every masked frame. The rest
                // of the control byte must come back as written.
                EXPECT_EQ(have.controlByte, uint8_t(want.controlByte | (want.image->hasMask() ? 1 : 0)));
                EXPECT_EQ(testing::toOpacity(*have.image), testing::toOpacity(*want.image));
                // Colours of visible pixels (transparent ones may take any index).
                auto haveRgb = testing::toRgb(*have.image);
                auto wantRgb = testing::toRgb(*want.image);
                const auto opacity = testing::toOpacity(*want.image);
                for (size_t p = 0; p < opacity.size(); ++p) {
                    if (!opacity[p]) {
                        std::fill_n(haveRgb.begin() + long(3 * p), 3, 0);
                        std::fill_n(wantRgb.begin() + long(3 * p), 3, 0);
                    }
                }
                EXPECT_TRUE(testing::sameRgb(haveRgb, wantRgb, 37, 23));
            }
        }
    }
}

TEST(GifWriter, InterlacedRowsInPassOrder)
{
    // Row y holds the value y: the file's rows then come out in pass order.
    for (const auto& [height, order] :
         std::vector<std::pair<int, std::vector<uint8_t>>>{{2, {0, 1}}, {5, {0, 4, 2, 1, 3}}}) {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < height; ++y)
            pixels.push_back(uint8_t(y));
        FrameList frames{frameOf(indexedImage(1, height, 8, pixels))};
        const auto file = writeGifBytes(frames, 1, height, 0, plainOptions(1, false, true));
        // Clearing the interlace flag makes the reader show the rows in file order.
        auto flat = file;
        // The GIF89a header and screen take 13 bytes. The global table takes 3 * 2^(N+1) bytes,
        // where N is the low 3 bits of the screen's packed byte; 2 << N gives that entry count.
        // The graphic control extension takes 8 bytes. Example: with size field 0 the table has 2
        // entries and 6 bytes, so the separator sits at 13 + 6 + 8 = 27.
        const size_t separator = 13 + 3 * size_t(2 << (file[10] & 7)) + 8;
        ASSERT_EQ(flat[separator], 0x2C);
        // Byte 9 after the separator is the descriptor's packed field, after 1 separator byte and
        // four 16-bit fields. 0x40 is its interlace flag.
        ASSERT_TRUE(flat[separator + 9] & 0x40);
        flat[separator + 9] &= uint8_t(~0x40);
        const auto r = readGifBytes(flat);
        ASSERT_EQ(r.frames.size(), 1u);
        // The pass order for 5 rows is 0 (pass 1), 4 (pass 2), 2 (pass 3), then 1 and 3 (pass 4).
        EXPECT_EQ(indicesOf(*r.frames[0].image), order) << "height " << height;
        EXPECT_EQ(indicesOf(*readGifBytes(file).frames[0].image), pixels);
    }
}

TEST(GifWriter, TableSizeFollowsTheHighestVisibleIndex)
{
    FrameList frames{frameOf(indexedImage(5, 5, 8, std::vector<uint8_t>(25, 0)))};
    // Only index 0 is used, yet the table still has 2 entries and the minimum code size is 2.
    EXPECT_EQ(
        listBlocks(writeGifBytes(frames, 5, 5, 0, plainOptions())),
        (std::vector<std::string>{"GIF89a", "screen", "global:2", "gce:0,0,0", "image:0,0,5x5,code:2", "trailer"}));
    std::vector<uint8_t> pixels(25, 3);
    pixels[7] = 5;
    frames = {frameOf(indexedImage(5, 5, 8, pixels))};
    // Highest index 5 needs 6 entries, which rounds up to the power of two 8.
    EXPECT_EQ(listBlocks(writeGifBytes(frames, 5, 5, 0, plainOptions()))[2], "global:8");
}

TEST(GifWriter, LocalTableOnlyWhereThePaletteDiffers)
{
    // Every indexedImage starts with the same palette. Frame a's highest index 3 sets a 4-entry
    // global table from the first frame.
    auto a = indexedImage(4, 4, 8, std::vector<uint8_t>(16, 3));
    auto same = indexedImage(4, 4, 8, std::vector<uint8_t>(16, 2));
    auto differs = indexedImage(4, 4, 8, std::vector<uint8_t>(16, 1));
    {
        ImageLock l(*differs);
        l.palette()[1].green ^= 1;
    }
    auto beyond = indexedImage(4, 4, 8, std::vector<uint8_t>(16, 1));
    {
        ImageLock l(*beyond);
        l.palette()[200].red ^= 1; // past the 4 entries that are written
    }
    FrameList frames{frameOf(std::move(a)), frameOf(std::move(same)), frameOf(std::move(differs)),
                     frameOf(std::move(beyond))};
    // "same" fits within the global entries. "differs" changed entry 1, so it gets a local table
    // sized by its own highest index, 1, which gives 2 entries. "beyond" changed only entry 200,
    // which is never compared, so it reuses the global table.
    const auto blocks = listBlocks(writeGifBytes(frames, 4, 4, 0, plainOptions(0)));
    EXPECT_EQ(blocks,
              (std::vector<std::string>{"GIF87a", "screen", "global:4", "image:0,0,4x4,code:2", "image:0,0,4x4,code:2",
                                        "image:0,0,4x4,local:2,code:2", "image:0,0,4x4,code:2", "trailer"}));
}

TEST(GifWriter, TransparentIndexChoice)
{
    // Gray palette; indices 0..255 visible once, 0..15 a second time, the
    // second 15 masked out: 15 is the least used and its nearest other
    // colours 14 and 16 tie, so 14 replaces it.
    std::vector<uint8_t> pixels(272);
    for (int i = 0; i < 272; ++i)
        pixels[size_t(i)] = uint8_t(i % 256);
    auto image = indexedImage(16, 17, 8, pixels);
    // Only pixel 271 is masked out. Pixel 271 holds index 15, so 0..14 stay visible twice and 15
    // only once, at pixel 15.
    image->createMask();
    {
        ImageLock l(*image);
        for (int i = 0; i < 256; ++i)
            l.palette()[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 16; ++x)
                setBit(l.maskRow(y), x, y * 16 + x != 271);
    }
    const auto choice = ChooseTransparentIndex(*image);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->index, 15);
    EXPECT_TRUE(choice->remap);
    EXPECT_EQ(choice->replacement, 14);

    FrameList frames{frameOf(std::move(image))};
    const auto file = writeGifBytes(frames, 16, 17, 0, plainOptions());
    // The list has no app or loop block, so block 3 is the gce: flag 1 with transparent index 15.
    EXPECT_EQ(listBlocks(file)[3], "gce:1,0,15");
    const auto r = readGifBytes(file);
    const auto have = indicesOf(*r.frames[0].image);
    // The one visible pixel that used index 15 was remapped to 14 before writing.
    EXPECT_EQ(have[15], 14) << "the visible pixel of the transparent index";
    EXPECT_EQ(testing::toOpacity(*r.frames[0].image)[271], 0);
    EXPECT_EQ(testing::toOpacity(*r.frames[0].image)[15], 255);

    // Other images: none without a mask; the lowest unused index; and a
    // 1-bit image using both its colours gets index 2 of a 4-entry table.
    auto plain = indexedImage(2, 1, 4, {3, 0});
    // An image without a mask gets no transparent index.
    EXPECT_FALSE(ChooseTransparentIndex(*plain));
    plain->createMask();
    {
        ImageLock l(*plain);
        setBit(l.maskRow(0), 1, 1);
    }
    // After pixel 0, which holds index 3, is masked, only index 0 is visible. The lowest unused
    // index, 1, needs no remapping.
    EXPECT_EQ(ChooseTransparentIndex(*plain)->index, 1);
    EXPECT_FALSE(ChooseTransparentIndex(*plain)->remap);

    auto bilevel = blackAndWhite(3, 1, {0, 1, 1});
    bilevel->createMask();
    {
        ImageLock l(*bilevel);
        // Mask bits run from the most significant bit: 0xC0 keeps pixels 0 and 1 and hides pixel
        // 2.
        l.maskRow(0)[0] = 0xC0; // the third pixel is transparent
    }
    // Indices 0 and 1 are both visible, so the transparent index has to be 2. The written table
    // therefore grows to 4 entries.
    EXPECT_EQ(ChooseTransparentIndex(*bilevel)->index, 2);
    FrameList bw{frameOf(std::move(bilevel))};
    const auto bwFile = writeGifBytes(bw, 3, 1, 0, plainOptions());
    EXPECT_EQ(listBlocks(bwFile)[3], "gce:1,0,2");
    const auto back = readGifBytes(bwFile);
    // The hidden pixel reads back as black, the colour of entry 2 in the written table.
    EXPECT_EQ(testing::toRgb(*back.frames[0].image), (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 0, 0, 0}));
    EXPECT_EQ(testing::toOpacity(*back.frames[0].image), (std::vector<uint8_t>{255, 255, 0}));
}

TEST(GifWriter, FramesCroppedToTheScreenOrLeftOut)
{
    FrameList frames{frameOf(indexedImage(2, 2, 8, {1, 1, 1, 1}), 50, 50), // wholly outside: left out
                     frameOf(indexedImage(5, 4, 8, std::vector<uint8_t>(20, 2)), -2, 3),
                     frameOf(indexedImage(2, 2, 8, {1, 1, 1, 1}), 6, 0)}; // at the right edge: outside
    // The screen is 6 x 5. The frame at (−2, 3) of size 5 x 4 keeps columns 0..2 and rows 3..4,
    // which gives 3x2 at (0, 3). Its highest index, 2, sets the 4-entry global table. A frame at x
    // = 6 starts past the last column.
    const auto blocks = listBlocks(writeGifBytes(frames, 6, 5, 0, plainOptions(0)));
    EXPECT_EQ(blocks, (std::vector<std::string>{"GIF87a", "screen", "global:4", "image:0,3,3x2,code:2", "trailer"}))
        << "the first frame on the screen gives the global table";

    // In 89a files a frame with nothing to show (off the screen, or empty)
    // keeps its time as one transparent pixel; restoring it to the
    // background would clear (0, 0), so it stays in place.
    frames.push_back(Frame{});
    frames.back().delay = 30;
    frames.back().controlByte = control::withDisposal(0, control::kRestoreBackground);
    // The off-screen first frame still writes nothing. The later off-screen frame becomes a 1x1
    // image with gce flag 1 and index 0. The empty frame becomes gce 5: disposal 1 (4) plus the
    // transparency flag (1), with its delay of 30 kept.
    EXPECT_EQ(
        listBlocks(writeGifBytes(frames, 6, 5, 0, plainOptions())),
        (std::vector<std::string>{"GIF89a", "screen", "global:4", "gce:0,0,0", "image:0,3,3x2,code:2", "gce:1,0,0",
                                  "image:0,0,1x1,code:2", "gce:5,30,0", "image:0,0,1x1,code:2", "trailer"}));

    ResultCode result = ResultCode::Ok;
    FrameList offScreen{frameOf(indexedImage(2, 2, 8, {1, 1, 1, 1}), -5, 0)};
    // Columns −5..−4 lie wholly off the 6-wide screen. With no frame left to write, the output is
    // empty and the result is Corrupt.
    EXPECT_TRUE(writeGifBytes(offScreen, 6, 5, 0, plainOptions(), &result).empty());
    EXPECT_EQ(result, ResultCode::Corrupt);
}

TEST(GifWriter, FloatingSelectionIsMergedAndMovesThePosition)
{
    Frame f = frameOf(indexedImage(3, 3, 8, std::vector<uint8_t>(9, 1)), 4, 4);
    f.floating = indexedImage(2, 2, 8, {2, 2, 2, 2});
    f.floatRect = Rect{-1, -1, 1, 1};
    // The floating image covers −1..0 and the base image covers 0..2 in both axes. The merged
    // frame is therefore 4 wide, starting one pixel up and left of (4, 4).
    const auto r = readGifBytes(writeGifBytes(FrameList{f}, 10, 10, 0, plainOptions()));
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0].left, 3);
    EXPECT_EQ(r.frames[0].top, 3);
    EXPECT_EQ(r.frames[0].image->width(), 4);
    // Pixel 3 is (3, 0) of the merged image, which is right of the floating image and above the
    // base image.
    EXPECT_EQ(testing::toOpacity(*r.frames[0].image)[3], 0) << "the corner neither image covers";
}

TEST(GifWriter, FullColourFramesAreReducedToAdaptiveColours)
{
    // ScriptedHost records the progress messages, and ScopedHost installs it for this test only.
    testing::ScriptedHost host;
    ScopedHost scope(host);
    // Five colours and a byte mask: the adaptive palette holds them exactly.
    const uint8_t colours[5][3] = {{255, 0, 0}, {0, 128, 0}, {10, 20, 30}, {255, 255, 255}, {7, 7, 200}};
    auto few = RasterImage::make(10, 6, 24);
    few->createMask();
    {
        ImageLock l(*few);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x) {
                std::copy_n(colours[(x + y) % 5], 3, l.row(y) + 3 * x);
                // This 24-bit image has one mask byte per pixel. Pixels where (x * y) % 7 == 3 are
                // hidden.
                l.maskRow(y)[x] = (x * y) % 7 == 3 ? 0 : 255;
            }
    }
    auto wholly = RasterImage::make(3, 3, 24);
    // This mask is left as created, and the frame reads back with every pixel hidden.
    wholly->createMask();
    FrameList frames{frameOf(few->clone()), frameOf(testing::makePatternImage(64, 48, 24)), frameOf(std::move(wholly))};
    const auto r = readGifBytes(writeGifBytes(frames, 64, 48, 0, plainOptions()));
    ASSERT_EQ(r.frames.size(), 3u);
    EXPECT_EQ(testing::toOpacity(*r.frames[0].image), testing::toOpacity(*few));
    auto have = testing::toRgb(*r.frames[0].image);
    auto want = testing::toRgb(*few);
    const auto opacity = testing::toOpacity(*few);
    for (size_t p = 0; p < opacity.size(); ++p) {
        if (opacity[p]) {
            ASSERT_TRUE(
                std::equal(have.begin() + long(3 * p), have.begin() + long(3 * p + 3), want.begin() + long(3 * p)))
                << "pixel " << p;
        }
    }
    EXPECT_EQ(r.frames[1].image->bitsPerPixel(), 8);
    EXPECT_EQ(testing::toOpacity(*r.frames[2].image), std::vector<uint8_t>(9, 0));
    // All three frames are 24-bit, so each one shows the conversion message once.
    EXPECT_EQ(
        std::count(host.progressEvents.begin(), host.progressEvents.end(), "show:Convert to GIF indexed colors..."), 3);
}

TEST(GifWriter, FullColourRefusedWithoutColourConversion)
{
    FrameList frames{frameOf(indexedImage(2, 2, 8, {1, 1, 1, 1})), frameOf(testing::makePatternImage(2, 2, 24))};
    GifExportOptions options = plainOptions();
    options.colorConversion = 0;
    ResultCode result = ResultCode::Ok;
    // The first frame is indexed, but it is not written either: a full-colour frame anywhere
    // refuses the whole file.
    EXPECT_TRUE(writeGifBytes(frames, 2, 2, 0, options, &result).empty()) << "nothing written";
    EXPECT_EQ(result, ResultCode::ColorMode);
}

TEST(GifWriter, AbortAndProgress)
{
    FileStream s;
    testing::TempDir dir;
    ASSERT_TRUE(s.open(dir / "a.gif", FileStream::Mode::Write));
    auto image = testing::makePatternImage(10, 10, 8);
    std::vector<int> rows;
    int polls = 0;
    // The abort poll returns true on its fourth call. Each progress report is packed as done * 100
    // + total.
    Callbacks cb{[&] { return ++polls == 4; }, [&](int done, int total) { rows.push_back(done * 100 + total); }};
    EXPECT_EQ(WriteGifImage(s, *image, 0, 0, nullptr, 0, false, true, 0, 0, cb), ResultCode::Aborted);
    // Three rows of 10 report before the fourth poll aborts.
    EXPECT_EQ(rows, (std::vector<int>{110, 210, 310}));
    // A 24-bit image passed straight to WriteGifImage is refused with ColorMode; no conversion
    // happens at this level.
    EXPECT_EQ(WriteGifImage(s, *testing::makePatternImage(2, 2, 24), 0, 0, nullptr, 0, false, true, 0, 0, {}),
              ResultCode::ColorMode);

    // Several frames: one report per frame, none from inside the frames.
    FileStream many;
    ASSERT_TRUE(many.open(dir / "b.gif", FileStream::Mode::Write));
    CodecJob job;
    job.stream = &many;
    job.screenWidth = 10;
    job.screenHeight = 10;
    for (int i = 0; i < 3; ++i)
        job.frames.push_back(frameOf(testing::makePatternImage(10, 10, i == 1 ? 24 : 8)));
    rows.clear();
    job.callbacks.progress = [&](int done, int total) { rows.push_back(done * 100 + total); };
    WriteGif(job, 0, 3, plainOptions());
    EXPECT_EQ(job.resultCode, ResultCode::Ok);
    // The total is the number of frames. The 24-bit middle frame is converted and reports nothing
    // of its own.
    EXPECT_EQ(rows, (std::vector<int>{103, 203, 303}));
}

} // namespace
} // namespace quill
