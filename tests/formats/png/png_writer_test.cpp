/*
 * Tests the PNG writer: images and animations are written to bytes, their chunk layout is checked
 * with listChunks, and they are read back with readPngBytes and compared. samePicture compares
 * what shows rather than the exact bytes, because the writer may change depth, palette or
 * positions. withEveryIndex makes indexed images with no index to spare for transparency. Further
 * tests check compression level and row filters by unpacking IDAT, progress and abort callbacks,
 * and saving through the access layer with a ScriptedHost that answers the PNG options prompt.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include <zlib.h>

#include "core/frame_picture.h"
#include "formats/image_file.h"
#include "formats/png/png_codec.h"
#include "tests/formats/png/png_test_support.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_helpers.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

using testing::listChunks;
using testing::readPngBytes;
using testing::writePngBytes;
using Bytes = std::vector<uint8_t>;
using Chunks = std::vector<std::string>;

// Same size and opacities, and the same colours wherever a pixel shows.
::testing::AssertionResult samePicture(const RasterImage& have, const RasterImage& want)
{
    if (have.width() != want.width() || have.height() != want.height())
        return ::testing::AssertionFailure() << "size " << have.width() << "x" << have.height();
    // toOpacity gives one byte per pixel and toRgb three, so pixel i's colour starts at 3 * i.
    const Bytes ho = testing::toOpacity(have), wo = testing::toOpacity(want);
    const Bytes hc = testing::toRgb(have), wc = testing::toRgb(want);
    for (size_t i = 0; i < ho.size(); ++i) {
        if (ho[i] != wo[i])
            return ::testing::AssertionFailure()
                   << "pixel " << i << ": opacity " << int(ho[i]) << ", want " << int(wo[i]);
        // The colours are compared only where the wanted pixel is visible, since a hidden pixel's
        // colour may be anything after the round trip.
        for (size_t c = 0; c < 3 && wo[i]; ++c)
            if (hc[3 * i + c] != wc[3 * i + c])
                return ::testing::AssertionFailure() << "pixel " << i << ": colour differs";
    }
    return ::testing::AssertionSuccess();
}

std::unique_ptr<RasterImage> withEveryIndex(int bpp)
{
    // The image is 2^bpp pixels wide, so with bpp 4 it is 16 x 2 and row 0 holds indices 0 to 15.
    const int entries = 1 << bpp;
    auto image = testing::makePatternImage(entries, 2, bpp, 5, true);
    ImageLock lock(*image);
    uint8_t* const shown = lock.maskRow(0);
    uint8_t* const hidden = lock.maskRow(1);
    if (!shown || !hidden)
        throw std::logic_error("the pattern image has no mask");
    for (int x = 0; x < entries; ++x) {
        setIndex(lock.row(0), x, bpp, x);
        setBit(shown, x, 1); // every index shows in row 0
    }
    // Every index is visible in row 0 and one pixel of row 1 is hidden, so no index can be given
    // over to transparency. The cases then expect 1-bit to become 2-bit, 4-bit to become 8-bit,
    // and 8-bit to become RGBA.
    setBit(hidden, 0, 0); // and one pixel is hidden
    return image;
}

// What each kind of image is stored as, and that it reads back as it was.
TEST(PngWriter, StillImagesKeepWhatTheyHold)
{
    auto grayRamp = RasterImage::make(5, 3, 8);
    {
        ImageLock lock(*grayRamp);
        // This is a gray palette, and the pixels are 0, 17, ..., 238. Such an image is expected as
        // colour type 0, or as type 3 once it has a mask.
        for (int i = 0; i < 256; ++i)
            lock.palette()[i] = testing::rgb(i, i, i);
        for (int i = 0; i < 15; ++i)
            lock.pixels()[i] = uint8_t(i * 17);
    }
    auto maskedGray = std::make_unique<RasterImage>(*grayRamp);
    testing::setOpacity(*maskedGray, 1, 1, 0);
    auto opaqueMask = testing::makePatternImage(6, 2, 24);
    // The expected header is colour type 2 with no alpha for this image with a mask whose set
    // pixel is opaque.
    testing::setOpacity(*opaqueMask, 0, 0, 255);

    struct Case {
        const char* name;
        std::unique_ptr<RasterImage> image;
        std::string header; // the IHDR entry
        int readBits;       // depth read back
    };
    Case cases[] = {
        {"1-bit", testing::makePatternImage(9, 3, 1), "IHDR 9x3 d1 c3 i0", 1},
        {"4-bit", testing::makePatternImage(9, 3, 4), "IHDR 9x3 d4 c3 i0", 4},
        {"8-bit", testing::makePatternImage(9, 3, 8), "IHDR 9x3 d8 c3 i0", 8},
        {"gray ramp", std::move(grayRamp), "IHDR 5x3 d8 c0 i0", 8},
        {"24-bit", testing::makePatternImage(9, 3, 24), "IHDR 9x3 d8 c2 i0", 24},
        {"24-bit, opaque mask", std::move(opaqueMask), "IHDR 6x2 d8 c2 i0", 24},
        {"24-bit with opacities", testing::makePatternImage(9, 3, 24, 2, true), "IHDR 9x3 d8 c6 i0", 24},
        {"8-bit with a mask", testing::makePatternImage(9, 3, 8, 3, true), "IHDR 9x3 d8 c3 i0", 8},
        {"gray ramp with a mask", std::move(maskedGray), "IHDR 5x3 d8 c3 i0", 8},
        {"1-bit using both indices, masked: 2-bit", withEveryIndex(1), "IHDR 2x2 d2 c3 i0", 4},
        {"4-bit using all 16, masked: 8-bit", withEveryIndex(4), "IHDR 16x2 d8 c3 i0", 8},
        {"8-bit using all 256, masked: RGBA", withEveryIndex(8), "IHDR 256x2 d8 c6 i0", 24},
    };
    for (const Case& c : cases) {
        ResultCode result = ResultCode::Unknown;
        const Bytes file = writePngBytes(*c.image, {}, &result);
        ASSERT_EQ(result, ResultCode::Ok) << c.name;
        const Chunks chunks = listChunks(file);
        ASSERT_FALSE(chunks.empty()) << c.name;
        EXPECT_EQ(chunks.front(), c.header) << c.name;
        EXPECT_EQ(chunks.back(), "IEND") << c.name;
        const auto r = readPngBytes(file);
        ASSERT_EQ(r.result, ResultCode::Ok) << c.name;
        ASSERT_EQ(r.frames.size(), 1u);
        const RasterImage& back = *r.frames[0].image;
        EXPECT_EQ(back.bitsPerPixel(), c.readBits) << c.name;
        // The bytes are compared exactly only when the depth is kept and there is no mask;
        // otherwise the indices and palette may be remapped, so only the shown picture is
        // compared.
        if (c.image->bitsPerPixel() == c.readBits && !c.image->hasMask()) {
            EXPECT_TRUE(testing::sameImage(back, *c.image)) << c.name; // palettes and indices too
        } else {
            EXPECT_TRUE(samePicture(back, *c.image)) << c.name;
        }
    }
}

TEST(PngWriter, TheLeastUsedIndexBecomesTransparent)
{
    // Indices 0 x3, 1 x1, 2 x2, 3 x2 visible; 3 hidden pixels.
    auto image =
        testing::indexedImage(3, 3, 4, {testing::rgb(1, 1, 1), testing::rgb(2, 2, 2)}, {0, 0, 0, 1, 2, 2, 3, 3, 0});
    // In the bottom row, indices 3 and 3 show and the index-0 pixel at x = 2 is hidden.
    for (int x = 0; x < 3; ++x)
        testing::setOpacity(*image, x, 2, x == 2 ? 0 : 255);
    testing::setOpacity(*image, 1, 0, 0); // an index-0 pixel hidden: 0 shows twice
    const Bytes file = writePngBytes(*image);
    const Chunks chunks = listChunks(file);
    // With index 4 transparent, tRNS needs entries 0 to 4, so its length is 5.
    EXPECT_EQ(chunks, (Chunks{"IHDR 3x3 d4 c3 i0", "PLTE 16", "tRNS 5", "IDAT", "IEND"}))
        << "indices 4 .. 15 are unused: the lowest of them, 4";
}

// Frames of an animation (positions, cut to the screen, delays, disposal,
// loop) written and read back show the same pictures.
TEST(PngWriter, AnimationsShowTheSamePictures)
{
    FrameList frames(5);
    frames[0].image = testing::makePatternImage(4, 3, 24, 1);
    frames[0].left = 1;
    frames[0].top = 1;
    frames[0].delay = 10;
    frames[1].image = testing::makePatternImage(3, 2, 8, 2, true);
    frames[1].left = 2;
    frames[1].delay = 25;
    frames[1].controlByte = control::withDisposal(0, control::kRestoreBackground);
    frames[2].image = testing::makePatternImage(4, 4, 24, 3, true);
    // The 4 x 4 frame at (4, 2) on a 6 x 5 screen keeps 6 - 4 = 2 columns and 5 - 2 = 3 rows,
    // which is the 2x3 in its fcTL.
    frames[2].left = 4; // partly outside the screen: cut
    frames[2].top = 2;
    frames[2].controlByte = control::withDisposal(0, control::kRestorePrevious);
    frames[3].image = testing::makePatternImage(2, 2, 24, 4);
    // This frame is dropped, so acTL counts 4 frames.
    frames[3].left = 20; // wholly outside: left out
    frames[4].image = testing::makePatternImage(6, 5, 4, 5);
    frames[4].controlByte = control::withDisposal(0, control::kDoNotDispose);

    for (int16_t loop : {int16_t(-1), int16_t(0), int16_t(4)}) {
        ResultCode result = ResultCode::Unknown;
        const Bytes file = writePngBytes(frames, 6, 5, loop, {}, &result);
        ASSERT_EQ(result, ResultCode::Ok);
        const Chunks chunks = listChunks(file);
        // The plays count is derived from the loop value: loop -1 gives 0 plays, 0 gives 1, and 4
        // gives 5.
        const std::string plays = std::to_string(loop < 0 ? 0 : loop + 1);
        // The first frame is the IDAT image and is written over the whole screen at 0,0. fcTL and
        // fdAT share one sequence counter from 0 to 6, so the IDAT takes no number. A delay of 10
        // is written as 10/100.
        EXPECT_EQ(chunks, (Chunks{"IHDR 6x5 d8 c6 i0", "acTL 4 " + plays, "fcTL 0 6x5+0+0 10/100 d0 b0", "IDAT",
                                  "fcTL 1 3x2+2+0 25/100 d2 b1", "fdAT 2", "fcTL 3 2x3+4+2 0/100 d2 b1", "fdAT 4",
                                  "fcTL 5 6x5+0+0 0/100 d0 b1", "fdAT 6", "IEND"}));

        const auto r = readPngBytes(file);
        ASSERT_EQ(r.result, ResultCode::Ok);
        EXPECT_EQ(r.loopCount, loop);
        ASSERT_EQ(r.frames.size(), 4u);
        FrameList kept = {frames[0], frames[1], frames[2], frames[4]};
        // What is expected back for frame 2 is its part on the screen, the crop to 2 x 3.
        kept[2].image = frames[2].image->crop(Rect{0, 0, 2, 3}); // the part on the screen
        FrameList want, have;
        // Both lists are composed onto the 6 x 5 screen before comparing, because the writer
        // changes frame positions and sizes.
        ASSERT_EQ(composeFrames(kept, 6, 5, {}, want), ResultCode::Ok);
        ASSERT_EQ(composeFrames(r.frames, 6, 5, {}, have), ResultCode::Ok);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(have[i].left, want[i].left) << i;
            EXPECT_EQ(have[i].top, want[i].top) << i;
            EXPECT_EQ(r.frames[i].delay, kept[i].delay) << i;
            EXPECT_TRUE(samePicture(*have[i].image, *want[i].image)) << "frame " << i;
        }
    }
}

TEST(PngWriter, AnimationFramesSharingAPaletteStayIndexed)
{
    auto a = testing::makePatternImage(4, 2, 8, 7, true);
    auto b = std::make_unique<RasterImage>(*a);
    FrameList frames(2);
    frames[0].image = std::move(a);
    frames[1].image = std::move(b);
    Bytes file = writePngBytes(frames, 4, 2, 0);
    EXPECT_EQ(listChunks(file).front(), "IHDR 4x2 d8 c3 i0");
    const auto r = readPngBytes(file);
    ASSERT_EQ(r.result, ResultCode::Ok);
    EXPECT_TRUE(samePicture(*r.frames[1].image, *frames[1].image));

    // Once the frames' palettes differ, the animation is no longer written indexed but as RGBA
    // (colour type 6).
    auto other = testing::makePatternImage(4, 2, 8, 8); // another palette
    frames[1].image = std::move(other);
    file = writePngBytes(frames, 4, 2, 0);
    EXPECT_EQ(listChunks(file).front(), "IHDR 4x2 d8 c6 i0");
}

// The filter byte in front of every row of the first image data.
std::vector<int> rowFilters(const Bytes& file, int rows, int rowBytes)
{
    size_t at = 8;
    Bytes compressed;
    while (at + 12 <= file.size()) {
        // The 32-bit big-endian chunk length is read.
        const uint32_t length = uint32_t(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
        if (std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8) == "IDAT")
            compressed.insert(compressed.end(), file.begin() + long(at) + 8, file.begin() + long(at) + 8 + length);
        at += 12 + length;
    }
    // Each row unpacks to rowBytes data bytes plus its leading filter byte.
    Bytes raw(size_t(rows) * size_t(rowBytes + 1));
    uLongf size = uLongf(raw.size());
    uncompress(raw.data(), &size, compressed.data(), uLong(compressed.size()));
    std::vector<int> filters;
    for (int y = 0; y < rows; ++y)
        filters.push_back(raw[size_t(y) * size_t(rowBytes + 1)]);
    return filters;
}

TEST(PngWriter, CompressionLevelAndFilter)
{
    const auto image = testing::makePatternImage(64, 8, 24);
    PngExportOptions stored;
    stored.compressionLevel = 0;
    PngExportOptions best;
    best.compressionLevel = 9;
    // The image holds 64 x 8 x 3 = 1536 raw bytes, and stored data (level 0) must exceed level 9
    // by over 1000 bytes.
    EXPECT_GT(writePngBytes(*image, stored).size(), writePngBytes(*image, best).size() + 1000);

    for (auto [filter, byte] :
         {std::pair{PngFilter::None, 0}, std::pair{PngFilter::Sub, 1}, std::pair{PngFilter::Up, 2},
          std::pair{PngFilter::Average, 3}, std::pair{PngFilter::Paeth, 4}}) {
        PngExportOptions options;
        // Each filter setting must put the same byte before all 8 rows of 192 bytes, from None = 0
        // to Paeth = 4.
        options.filter = int16_t(filter);
        EXPECT_EQ(rowFilters(writePngBytes(*image, options), 8, 64 * 3), std::vector<int>(8, byte)) << byte;
    }
}

TEST(PngWriter, AbortAndProgress)
{
    const auto image = testing::makePatternImage(8, 4, 24);
    FrameList one(1);
    one[0].image = std::make_shared<RasterImage>(*image);
    std::vector<int> reported;
    Callbacks callbacks;
    // Each report is packed as done * 10 + total, so 14 means 1 of 4.
    callbacks.progress = [&](int32_t done, int32_t total) { reported.push_back(done * 10 + total); };
    ResultCode result = ResultCode::Unknown;
    writePngBytes(one, 8, 4, 0, {}, &result, callbacks);
    EXPECT_EQ(result, ResultCode::Ok);
    // A still image of 4 rows reports once per row.
    EXPECT_EQ(reported, (std::vector<int>{14, 24, 34, 44}));

    FrameList two = {one[0], one[0]};
    reported.clear();
    writePngBytes(two, 8, 4, 0, {}, &result, callbacks);
    // Two frames report 1 of 2 and 2 of 2.
    EXPECT_EQ(reported, (std::vector<int>{12, 22})) << "an animation counts frames";

    callbacks.abort = [] { return true; };
    writePngBytes(two, 8, 4, 0, {}, &result, callbacks);
    // An abort callback that always answers true ends the write with Aborted.
    EXPECT_EQ(result, ResultCode::Aborted);
}

// Saving through the access layer: the PNG options are asked once, and
// "Save Single Image" writes one file per frame.
TEST(PngWriter, SavingAsksTheOptionsOnce)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    testing::TempDir dir;
    ImageFileRequest request;
    request.fileName = dir / "anim.png";
    request.screenWidth = 4;
    request.screenHeight = 2;
    request.frames.resize(2);
    request.frames[0].image = testing::makePatternImage(4, 2, 24, 1);
    request.frames[1].image = testing::makePatternImage(4, 2, 24, 2);
    ASSERT_EQ(writeImageFile(request, OverwriteMode::Refuse), ResultCode::Ok);
    // Two frames are saved, yet the PNG options prompt is shown once.
    EXPECT_EQ(host.optionPromptsShown, (std::vector<std::string>{"PNG"}));
    EXPECT_EQ(testing::folderListing(dir.path()), (std::vector<std::string>{"anim.png"}));

    host.optionAnswers = {true};
    // The answer accepts the prompt and sets saveSingleImage before it returns.
    host.editOptionsWith = [](OptionsPrompt& prompt) {
        dynamic_cast<PngExportPrompt&>(prompt).options.saveSingleImage = 1;
    };
    ASSERT_EQ(writeImageFile(request, OverwriteMode::Replace), ResultCode::Ok);
    // Afterwards the folder holds exactly these two names, and the numbered file reads back as the
    // second frame.
    EXPECT_EQ(testing::folderListing(dir.path()), (std::vector<std::string>{"anim   1.png", "anim.png"}));
    ImageFileRequest open;
    open.fileName = dir / "anim   1.png";
    ASSERT_EQ(readImageFile(open), ResultCode::Ok);
    ASSERT_EQ(open.frames.size(), 1u);
    EXPECT_TRUE(testing::sameImage(*open.frames[0].image, *request.frames[1].image));

    host.optionAnswers = {false};
    request.fileName = dir / "cancelled.png";
    // Declining the prompt gives Aborted and writes no file.
    EXPECT_EQ(writeImageFile(request, OverwriteMode::Refuse), ResultCode::Aborted);
    EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.png"));
}

} // namespace
} // namespace quill
