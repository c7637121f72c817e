/*
 * Checks the single-image colour conversions. ConvertToGrayscale and ConvertToFullColor return an
 * empty ImageResult with code Ok when the image is already in the target mode. InvertColors
 * complements the palette of indexed colour images and the pixel values of gray, 1-bit and 24-bit
 * ones. CopyMaskInto carries opacity between the byte mask of a 24-bit image and the bit mask of
 * an 8-bit one, and an abort leaves the target without a mask.
 */
#include "processing/color_convert.h"

#include <gtest/gtest.h>

#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::indexedImage;
using testing::indicesOf;
using testing::paletteOf;
using testing::rgb;
using testing::rgbImage;

TEST(ConvertToGrayscale, UsesTheThreeSixOneLuminanceTruncated)
{
    // white, yellow, a dark colour whose exact gray is 17.99, black
    const std::vector<uint8_t> colors = {255, 255, 255, 255, 255, 0, 10, 19, 30, 0, 0, 0};
    const std::vector<int> want = {255, 229, 17, 0};
    auto truecolor = rgbImage(4, 1, colors);
    auto indexed =
        indexedImage(4, 1, 8, {rgb(255, 255, 255), rgb(255, 255, 0), rgb(10, 19, 30), rgb(0, 0, 0)}, {0, 1, 2, 3});
    for (const RasterImage* source : {truecolor.get(), indexed.get()}) {
        auto gray = ConvertToGrayscale(*source);
        ASSERT_TRUE(gray);
        EXPECT_EQ(gray->bitsPerPixel(), 8);
        EXPECT_TRUE(gray->testGrayRamp());
        EXPECT_EQ(indicesOf(*gray), want);
    }
}

TEST(ColorConversions, ReturnNothingWhenAlreadyInTheTargetMode)
{
    auto truecolor = testing::makePatternImage(5, 3, 24);
    auto grayRamp = ConvertToGrayscale(*truecolor);
    // Already gray or already 24-bit gives no image but code Ok, so callers can tell that nothing
    // needed doing apart from a failure.
    for (const ImageResult& nothing : {ConvertToGrayscale(*grayRamp), ConvertToFullColor(*truecolor)}) {
        EXPECT_FALSE(nothing);
        EXPECT_EQ(nothing.code, ResultCode::Ok);
    }
}

TEST(InvertColors, IndexedColourImagesComplementThePaletteOnly)
{
    auto source = testing::makePatternImage(7, 3, 4, 5, true);
    auto once = InvertColors(*source);
    ASSERT_TRUE(once);
    // Indices stay the same, red and blue of every palette entry must equal 255 minus the
    // original, and inverting twice restores the exact image.
    EXPECT_EQ(indicesOf(*once), indicesOf(*source));
    const auto before = paletteOf(*source);
    const auto after = paletteOf(*once);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].red, 255 - before[i].red);
        EXPECT_EQ(after[i].blue, 255 - before[i].blue);
    }
    auto twice = InvertColors(*once);
    EXPECT_TRUE(testing::sameImage(*twice, *source));
}

TEST(InvertColors, GrayBitmapAndFullColourImagesComplementTheirPixels)
{
    auto gray = ConvertToGrayscale(*testing::makePatternImage(5, 2, 24));
    auto invertedGray = InvertColors(*gray);
    // For a gray-ramp image the palette stays and each level v becomes 255 - v.
    EXPECT_EQ(paletteOf(*invertedGray), paletteOf(*gray));
    const auto g0 = indicesOf(*gray);
    const auto g1 = indicesOf(*invertedGray);
    for (size_t i = 0; i < g0.size(); ++i)
        EXPECT_EQ(g1[i], 255 - g0[i]);

    // 1-bit, 11 pixels wide: the five unused bits of each row's last byte stay as they were.
    auto bits = testing::makePatternImage(11, 2, 1, 3, true);
    {
        ImageLock lock(*bits);
        // Eleven pixels fill one byte and the top three bits of the second; setting its low five
        // bits plants padding that inversion has to leave set.
        lock.row(0)[1] |= 0x1F;
    }
    auto invertedBits = InvertColors(*bits);
    const auto b0 = indicesOf(*bits);
    const auto b1 = indicesOf(*invertedBits);
    for (size_t i = 0; i < b0.size(); ++i)
        EXPECT_EQ(b1[i], 1 - b0[i]);
    ConstImageLock lock(*invertedBits);
    EXPECT_EQ(lock.row(0)[1] & 0x1F, 0x1F);
    // Opacity passes through inversion unchanged.
    EXPECT_EQ(testing::toOpacity(*invertedBits), testing::toOpacity(*bits));

    auto full = rgbImage(1, 1, {0, 100, 255});
    // Each channel becomes 255 minus its value.
    EXPECT_EQ(testing::toRgb(*InvertColors(*full)), (std::vector<uint8_t>{255, 155, 0}));
}

TEST(CopyMaskInto, ConvertsBetweenByteAndBitMasks)
{
    auto byteSource = testing::uniformRgb(3, 1, 1, 2, 3);
    testing::setOpacity(*byteSource, 0, 0, 0);
    // Pixel 0 is transparent, pixel 1 has opacity 7 and pixel 2 stays fully opaque, so the bit
    // mask reads as 0, 255, 255 and comes back the same in the 24-bit byte mask.
    testing::setOpacity(*byteSource, 1, 0, 7); // partly opaque counts as opaque
    auto bitResult = RasterImage::make(3, 1, 8);
    ASSERT_EQ(CopyMaskInto(*byteSource, *bitResult), ResultCode::Ok);
    EXPECT_EQ(testing::toOpacity(*bitResult), (std::vector<uint8_t>{0, 255, 255}));

    auto byteResult = RasterImage::make(3, 1, 24);
    ASSERT_EQ(CopyMaskInto(*bitResult, *byteResult), ResultCode::Ok);
    EXPECT_EQ(testing::toOpacity(*byteResult), (std::vector<uint8_t>{0, 255, 255}));

    auto unmasked = RasterImage::make(3, 1, 24);
    EXPECT_EQ(CopyMaskInto(*unmasked, *byteResult), ResultCode::Ok);
    EXPECT_TRUE(byteResult->hasMask()); // a source without a mask leaves the result alone

    const Callbacks stop{[] { return true; }, {}};
    // The aborted copy leaves the result with no mask at all, even though it had one before the
    // call.
    EXPECT_EQ(CopyMaskInto(*byteSource, *bitResult, stop), ResultCode::Aborted);
    EXPECT_FALSE(bitResult->hasMask());
}

} // namespace
} // namespace quill
