/*
 * Tests ThresholdGrayPair, which turns a level into a dark and light gray, and ConvertToBitmap's
 * threshold, pattern dither and error diffusion methods on small RGB and indexed sources, checking
 * the resulting 1-bit palette indices. A source that is already 1-bit must give no image with an
 * Ok code.
 */
#include "processing/bitmap_convert.h"

#include <gtest/gtest.h>

#include "processing/ordered_matrices.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::indicesOf;
using testing::uniformRgb;

TEST(ThresholdGrayPair, SpreadsTheLevelOverDarkAndLight)
{
    const struct {
        int level;
        GrayPair want;
    } cases[] = {{1, {0, 1}}, {127, {0, 253}}, {128, {0, 255}}, {200, {144, 255}}, {254, {252, 255}}};
    for (const auto& c : cases) {
        const GrayPair have = ThresholdGrayPair(c.level);
        EXPECT_EQ(have, c.want) << "level " << c.level << ": have (" << have.dark << ", " << have.light << ")";
    }
}

// At level 128 only gray 129 becomes white, whether it comes from RGB samples or a 4-bit palette.
TEST(ConvertToBitmap, ThresholdIsStrictlyAboveTheLevel)
{
    // grays 128, 129 and 127 as full colour and through a palette
    auto full = testing::rgbImage(3, 1, {128, 128, 128, 129, 129, 129, 127, 127, 127});
    auto indexed = testing::indexedImage(
        3, 1, 4, {testing::rgb(128, 128, 128), testing::rgb(129, 129, 129), testing::rgb(127, 127, 127)}, {0, 1, 2});
    for (const RasterImage* source : {full.get(), indexed.get()}) {
        auto bitmap = ConvertToBitmap(*source, BitmapMethod::Threshold, 128);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->bitsPerPixel(), 1);
        EXPECT_EQ(indicesOf(*bitmap), (std::vector<int>{0, 1, 0}));
        EXPECT_EQ(testing::paletteOf(*bitmap),
                  (std::vector<PaletteEntry>{testing::rgb(0, 0, 0), testing::rgb(255, 255, 255)}));
    }
}

TEST(ConvertToBitmap, PatternDitherOfMidGrayWhitensHalfOfEachTile)
{
    auto bitmap = ConvertToBitmap(*uniformRgb(16, 16, 128, 128, 128), BitmapMethod::PatternDither, 128);
    ASSERT_TRUE(bitmap);
    const auto bits = indicesOf(*bitmap);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(bits[size_t(y * 16 + x)], M8[size_t((y % 8) * 8 + x % 8)] < 128 ? 1 : 0) << x << "," << y;
}

TEST(ConvertToBitmap, ErrorDiffusionMapsOntoTheLevelsGraysThenBlackAndWhite)
{
    // At level 200 the dark gray is 144: an image of exactly that gray carries no error.
    auto dark = ConvertToBitmap(*uniformRgb(9, 5, 144, 144, 144), BitmapMethod::ErrorDiffusion, 200);
    ASSERT_TRUE(dark);
    EXPECT_EQ(indicesOf(*dark), std::vector<int>(45, 0));

    auto mid = ConvertToBitmap(*uniformRgb(32, 32, 128, 128, 128), BitmapMethod::ErrorDiffusion, 128);
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->bitsPerPixel(), 1);
    EXPECT_EQ(testing::paletteOf(*mid),
              (std::vector<PaletteEntry>{testing::rgb(0, 0, 0), testing::rgb(255, 255, 255)}));
    int white = 0;
    for (int v : indicesOf(*mid))
        white += v;
    // 1024 pixels of mid gray should come out about half white, within 32.
    EXPECT_NEAR(white, 512, 32);
}

TEST(ConvertToBitmap, ABitmapIsLeftAlone)
{
    auto bitmap = testing::makePatternImage(4, 4, 1);
    for (auto method : {BitmapMethod::Threshold, BitmapMethod::ErrorDiffusion, BitmapMethod::PatternDither}) {
        // A false result with an Ok code means there was nothing to convert rather than a failure.
        const ImageResult result = ConvertToBitmap(*bitmap, method, 128);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.code, ResultCode::Ok);
    }
}

} // namespace
} // namespace quill
