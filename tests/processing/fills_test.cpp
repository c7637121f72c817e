/*
 * Checks the fill commands. FillWithColor paints one colour into every pixel with nonzero opacity,
 * going through the palette for indexed images. putColorInPalettes makes room for a colour by
 * writing it into the lowest palette entry that no pixel of the image or of the merged selection
 * uses. FillWithPattern tiles a pattern sample over the image and blends it by the sample's alpha
 * with a shift by 8, taking the current pattern when none is given. Refusals post prefixed errors
 * to the host that a ScopedHost installs, so each test captures them with a HeadlessHost.
 */
#include "processing/fills.h"

#include <gtest/gtest.h>
#include <numeric>

#include "core/host.h"
#include "core/result_code.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::indexedImage;
using testing::indicesOf;
using testing::rgb;
using testing::rgbImage;
using testing::setOpacity;
using testing::toOpacity;
using testing::toRgb;
using testing::uniformRgb;

// The palette is a 256-entry gray ramp, so indices and gray levels coincide.
std::unique_ptr<RasterImage> grayImage(int width, int height, const std::vector<int>& levels)
{
    std::vector<PaletteEntry> ramp;
    for (int i = 0; i < 256; ++i)
        ramp.push_back(rgb(i, i, i));
    return indexedImage(width, height, 8, ramp, levels);
}

TEST(FillWithColor, OpaquePixelsTakeTheColourTransparentOnesZero)
{
    auto image = uniformRgb(3, 2, 10, 20, 30);
    setOpacity(*image, 1, 0, 0);
    setOpacity(*image, 2, 1, 128);
    // FillColor lists blue, green, red: {0, 0, 200} shows up as red 200.
    const FillColor red{0, 0, 200};
    auto filled = FillWithColor(image.get(), &red);
    ASSERT_TRUE(filled);
    // Transparent pixel (1, 0) gets zeros, pixel (2, 1) at opacity 128 still takes the colour, and
    // the mask is copied unchanged.
    EXPECT_EQ(toRgb(*filled), (std::vector<uint8_t>{200, 0, 0, 0, 0, 0, 200, 0, 0, //
                                                    200, 0, 0, 200, 0, 0, 200, 0, 0}));
    EXPECT_EQ(toOpacity(*filled), toOpacity(*image));

    // A 4-bit image whose palette holds the colour (twice: the first wins).
    auto indexed = indexedImage(4, 1, 4, {rgb(0, 0, 0), rgb(1, 2, 3), rgb(200, 0, 0), rgb(200, 0, 0)}, {0, 1, 3, 1});
    setOpacity(*indexed, 1, 0, 0);
    filled = FillWithColor(indexed.get(), &red);
    ASSERT_TRUE(filled);
    // Entries 2 and 3 both hold the colour and the lower one, 2, is used. The transparent pixel
    // gets index 0, and the palette is not touched.
    EXPECT_EQ(indicesOf(*filled), (std::vector<int>{2, 0, 2, 2}));
    EXPECT_EQ(testing::paletteOf(*filled), testing::paletteOf(*indexed));
    EXPECT_EQ(toOpacity(*filled), toOpacity(*indexed));
}

TEST(FillWithColor, RefusalsPostTheirErrors)
{
    HeadlessHost host;
    ScopedHost scope(host);
    const FillColor white{255, 255, 255};
    auto indexed = indexedImage(2, 1, 1, {rgb(0, 0, 0), rgb(9, 9, 9)}, {0, 1});
    // The 1-bit palette lacks white, and a null image or a null colour is refused; one error is
    // posted per call, in call order.
    EXPECT_FALSE(FillWithColor(indexed.get(), &white));
    EXPECT_FALSE(FillWithColor(nullptr, &white));
    EXPECT_FALSE(FillWithColor(indexed.get(), nullptr));
    EXPECT_EQ(host.messages(),
              (std::vector<std::string>{
                  prefixedMessage(Severity::Error, "Color Fill: Cannot find the color in the palette !"),
                  prefixedMessage(Severity::Error, "Color Fill: Invalid parameters !"),
                  prefixedMessage(Severity::Error, "Color Fill: Invalid parameters !")}));
}

TEST(PutColorInPalettes, TheLowestEntryUnusedByImageAndSelection)
{
    std::vector<PaletteEntry> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back(rgb(i, i, i));
    const ImageRef image = indexedImage(4, 1, 4, palette, {0, 1, 4, 5});
    const ImageRef selection = indexedImage(2, 1, 4, palette, {2, 3});
    const FillColor orange{0, 128, 255};
    // Merged, the selection covers the image's 1 and 4: 0, 2, 3, 5 are used.
    const PalettesWithColor made = putColorInPalettes(image, selection, Rect{1, 0, 3, 1}, orange);
    ASSERT_TRUE(made.ok);
    EXPECT_EQ(testing::paletteOf(*made.image)[1], rgb(255, 128, 0));
    EXPECT_EQ(testing::paletteOf(*made.selection)[1], rgb(255, 128, 0));
    EXPECT_EQ(indicesOf(*made.selection), indicesOf(*selection));
    auto filled = FillWithColor(made.selection.get(), &orange);
    ASSERT_TRUE(filled);
    // With the colour now in entry 1, filling the selection finds it there.
    EXPECT_EQ(indicesOf(*filled), (std::vector<int>{1, 1}));

    // A colour the selection's palette holds changes nothing.
    const PalettesWithColor same = putColorInPalettes(image, selection, Rect{1, 0, 3, 1}, FillColor{5, 5, 5});
    EXPECT_TRUE(same.ok);
    // When the palette already holds (5, 5, 5), the very same ImageRef comes back.
    EXPECT_EQ(same.selection, selection);

    // Every entry in use (the hidden pixel counts too): the command's error.
    HeadlessHost host;
    ScopedHost scope(host);
    std::vector<int> all(16);
    std::iota(all.begin(), all.end(), 0);
    auto full = indexedImage(16, 1, 4, palette, all);
    // All 16 entries are in use, the hidden pixel included, so no entry is free and the command's
    // error is posted.
    setOpacity(*full, 15, 0, 0);
    EXPECT_FALSE(putColorInPalettes(nullptr, ImageRef(std::move(full)), Rect{0, 0, 16, 1}, orange).ok);
    EXPECT_EQ(host.messages(),
              (std::vector<std::string>{prefixedMessage(Severity::Error, "Color cannot be found in the palette !")}));
}

TEST(FillWithPattern, BlendsTiledSamplesWithTheShiftByEight)
{
    // An opaque white pattern gives 254, not 255, over anything.
    auto white = uniformRgb(1, 1, 255, 255, 255);
    const PatternSample whiteSample(*white);
    auto filled = FillWithPattern(uniformRgb(2, 2, 0, 100, 255).get(), &whiteSample);
    ASSERT_TRUE(filled);
    // The blend weights the sample by alpha and the old value by 255 minus alpha, then shifts
    // right by 8: 255 * 255 + old * 0 = 65025, and 65025 >> 8 = 254.
    EXPECT_EQ(toRgb(*filled), std::vector<uint8_t>(12, 254));

    // A 2 x 1 pattern repeats from the top-left corner; its mask is its alpha,
    // and transparent image pixels blend a zero sample: old * 255 >> 8.
    auto pattern = rgbImage(2, 1, {255, 0, 0, 0, 0, 255});
    setOpacity(*pattern, 1, 0, 128);
    auto image = uniformRgb(3, 2, 100, 100, 100);
    setOpacity(*image, 2, 1, 0);
    const PatternSample tiles(*pattern);
    // The pattern tiles from the top-left corner, so x = 2 reuses its first pixel. Transparent
    // image pixel (2, 1) blends a zero sample at alpha 0, which gives 100 * 255 >> 8 = 99.
    filled = FillWithPattern(image.get(), &tiles);
    ASSERT_TRUE(filled);
    const uint8_t half = Blend(0, 100, 128), halfBlue = Blend(255, 100, 128), kept = Blend(0, 100, 0);
    // Here 255 * 128 + 127 * 100 = 45340, and 45340 >> 8 = 177.
    EXPECT_EQ(halfBlue, (255 * 128 + 127 * 100) >> 8);
    EXPECT_EQ(toRgb(*filled), (std::vector<uint8_t>{254, 0, 0, half, half, halfBlue, 254, 0, 0, //
                                                    254, 0, 0, half, half, halfBlue, kept, kept, kept}));
    EXPECT_EQ(toOpacity(*filled), toOpacity(*image));

    // Gray images blend the sample's luminance and keep their ramp.
    auto yellow = indexedImage(1, 1, 1, {rgb(255, 255, 0), rgb(0, 0, 0)}, {0});
    const PatternSample yellowSample(*yellow);
    filled = FillWithPattern(grayImage(2, 1, {0, 200}).get(), &yellowSample);
    ASSERT_TRUE(filled);
    // The yellow sample's luminance, 229 as in the grayscale conversion, is blended at full alpha
    // into each level.
    EXPECT_EQ(indicesOf(*filled), (std::vector<int>{Blend(229, 0, 255), Blend(229, 200, 255)}));
    EXPECT_TRUE(filled->testGrayRamp());
}

TEST(FillWithPattern, UsesTheCurrentPatternAndRefusesOtherModes)
{
    HeadlessHost host;
    ScopedHost scope(host);
    // currentPattern is shared state: set returns the previous pattern, which is saved here and
    // restored at the end so other tests see it unchanged.
    const ImageRef before = currentPattern().set(nullptr);
    auto image = uniformRgb(2, 2, 1, 2, 3);
    EXPECT_FALSE(FillWithPattern(image.get()));
    currentPattern().set(uniformRgb(1, 1, 255, 255, 255));
    auto filled = FillWithPattern(image.get());
    ASSERT_TRUE(filled);
    EXPECT_EQ(toRgb(*filled), std::vector<uint8_t>(12, 254));
    // A 4-bit image is refused with its own message, and a null image gives the invalid-parameters
    // error again.
    EXPECT_FALSE(FillWithPattern(testing::makePatternImage(3, 3, 4).get()));
    EXPECT_FALSE(FillWithPattern(nullptr));
    EXPECT_EQ(host.messages(),
              (std::vector<std::string>{
                  prefixedMessage(Severity::Error, "Pattern Fill: Invalid parameters !"),
                  prefixedMessage(Severity::Error, "Pattern Fill: Works only on full color or gray level images !"),
                  prefixedMessage(Severity::Error, "Pattern Fill: Invalid parameters !")}));
    currentPattern().set(before);
}

} // namespace
} // namespace quill
