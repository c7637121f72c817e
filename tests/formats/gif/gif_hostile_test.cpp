// Hostile and damaged GIF files: every one ends in a result code, never a
// crash, a hang or a huge allocation. (The LZW-level cases are in lzw_test.)
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "formats/gif/gif_codec.h"
#include "tests/formats/gif/gif_test_support.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::GifBytes;
using testing::readGifBytes;

// An interlaced, transparent, looping animation with an icon: every kind of
// block the reader knows.
std::vector<uint8_t> richFile()
{
    FrameList frames;
    for (int i = 0; i < 3; ++i) {
        Frame f;
        f.image = testing::makePatternImage(23 + i, 11, i == 0 ? 8 : 4, uint32_t(i + 1), i > 0);
        f.delay = uint16_t(i * 5);
        f.left = int16_t(i);
        frames.push_back(f);
    }
    GifExportOptions options;
    options.interlace = 1;
    std::vector<uint8_t> bytes = testing::writeGifBytes(frames, 30, 12, 2, options);
    // A comment between the frames, so that extensions are cut too.
    bytes.insert(bytes.end() - 1, {0x21, 0xFE, 3, 'a', 'b', 'c', 0});
    return bytes;
}

TEST(GifHostile, FileCutAtEveryByte)
{
    const auto full = richFile();
    const auto whole = readGifBytes(full);
    ASSERT_EQ(whole.result, ResultCode::Ok);
    ASSERT_EQ(whole.frames.size(), 3u);
    for (size_t n = 0; n < full.size(); ++n) {
        const std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
        for (int buffer : {0, 3}) {
            const auto r = readGifBytes(cut, buffer);
            ASSERT_TRUE(r.result == ResultCode::Ok || r.result == ResultCode::Corrupt) << "cut at " << n;
            ASSERT_LE(r.frames.size(), 3u);
            for (size_t i = 0; i < r.frames.size(); ++i) {
                ASSERT_TRUE(r.frames[i].image) << "cut at " << n;
                ASSERT_EQ(r.frames[i].image->width(), whole.frames[i].image->width());
            }
        }
    }
}

TEST(GifHostile, RandomlyDamagedFiles)
{
    const auto full = richFile();
    uint32_t state = 2024;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        auto damaged = full;
        const int hits = 1 + int(next() % 8);
        for (int h = 0; h < hits; ++h)
            damaged[next() % damaged.size()] = uint8_t(next());
        const auto r = readGifBytes(damaged);
        ASSERT_NE(r.result, ResultCode::Internal);
    }
}

TEST(GifHostile, DeclaredSizesAreCheckedBeforeAllocating)
{
    struct Case {
        const char* name;
        int left, top, width, height;
        ResultCode want;
    };
    const Case cases[] = {
        {"65535 x 65535", 0, 0, 65535, 65535, ResultCode::Memory},
        {"32767 x 32767, over the pixel budget", 0, 0, 32767, 32767, ResultCode::Memory},
        {"zero height", 0, 0, 10, 0, ResultCode::Memory},
        {"far outside the screen", 60000, 60000, 2, 2, ResultCode::Corrupt},
    };
    for (const Case& c : cases) {
        GifBytes g;
        g.header().screen(65535, 65535, 0x80).table(2);
        g.image(c.left, c.top, c.width, c.height, {1, 0, 1}, 2).trailer();
        const auto r = readGifBytes(g.bytes);
        EXPECT_EQ(r.result, c.want) << c.name;
        EXPECT_TRUE(r.frames.empty() || !r.frames[0].image) << c.name;
    }

    // Many small frames add up against the same budget.
    GifBytes many;
    many.header().screen(100, 100, 0x80).table(2);
    for (int i = 0; i < 40; ++i)
        many.image(0, 0, 3000, 3000, {1}, 2);
    many.trailer();
    EXPECT_EQ(readGifBytes(many.bytes).result, ResultCode::Memory);
}

TEST(GifHostile, SubBlockLengthsPastTheEnd)
{
    // An extension and an image whose sub-blocks claim more bytes than the
    // file holds.
    GifBytes ext;
    ext.header().screen(1, 1, 0x80).table(2).image(0, 0, 1, 1, {1}, 2).raw({0x21, 0xFE, 200, 'x'});
    const auto a = readGifBytes(ext.bytes);
    EXPECT_EQ(a.result, ResultCode::Ok);
    EXPECT_EQ(a.frames.size(), 1u);

    GifBytes image;
    image.header().screen(4, 4, 0x80).table(2).raw({0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, 2, 250, 0x8C});
    EXPECT_EQ(readGifBytes(image.bytes).result, ResultCode::Corrupt) << "no complete image: nothing to open";
    // Asked for it anyway, the reader decodes what is there.
    FileStream stream;
    stream.openMemory(image.bytes.data(), image.bytes.size());
    CodecJob job;
    job.stream = &stream;
    ReadGif(job, 0, 1);
    EXPECT_EQ(job.resultCode, ResultCode::Ok);
    ASSERT_EQ(job.frames.size(), 1u);
    EXPECT_EQ(job.frames[0].image->width(), 4);
}

} // namespace
} // namespace quill
