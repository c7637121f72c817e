/*
 * Tests ConvertToIndexedWith and withPaletteKindRules. Results across these tests come out at 1, 4
 * or 8 bits depending on how many colours are needed. The tests also check which fixed palette
 * each kind and count selects, and that some inputs yield no image while still reporting Ok. The
 * last test checks how each palette kind rewrites the requested count and dither. convert only
 * wraps IndexedOptions construction and passes an optional file palette.
 */
#include "processing/indexed_convert.h"

#include <gtest/gtest.h>

#include "processing/fixed_palettes.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::indicesOf;
using testing::paletteOf;

ImageResult convert(const RasterImage& image, PaletteKind kind, int count, DitherKind dither,
                    const PaletteTable* filePalette = nullptr)
{
    return ConvertToIndexedWith(image, IndexedOptions(kind, count, dither), filePalette);
}

TEST(ConvertToIndexed, AdaptiveDepthFollowsTheColoursMade)
{
    // Two colours asked for 256: a bitmap.
    auto twoColours = testing::rgbImage(3, 1, {9, 9, 9, 200, 0, 0, 9, 9, 9});
    auto bitmap = convert(*twoColours, PaletteKind::Adaptive, 256, DitherKind::Diffusion);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->bitsPerPixel(), 1);
    EXPECT_EQ(paletteOf(*bitmap), (std::vector<PaletteEntry>{testing::rgb(9, 9, 9), testing::rgb(200, 0, 0)}));
    EXPECT_EQ(indicesOf(*bitmap), (std::vector<int>{0, 1, 0}));

    // Four colours: a 4-bit image with four meaningful entries.
    auto photo = testing::makePatternImage(30, 20, 24, 4);
    // Four colours out of a many-coloured pattern give a 4-bit image whose palette entries 4 to 15
    // stay zero and whose indices stay below 4.
    auto four = convert(*photo, PaletteKind::Adaptive, 4, DitherKind::None);
    ASSERT_TRUE(four);
    EXPECT_EQ(four->bitsPerPixel(), 4);
    const auto palette = paletteOf(*four);
    EXPECT_TRUE(std::all_of(palette.begin() + 4, palette.end(), [](PaletteEntry e) { return e == PaletteEntry{}; }));
    const auto indices = indicesOf(*four);
    EXPECT_LT(*std::max_element(indices.begin(), indices.end()), 4);
}

TEST(ConvertToIndexed, FixedPalettesByKindAndCount)
{
    auto red85 = testing::uniformRgb(4, 4, 85, 0, 0);
    // Sixteen entries make a 4-bit image, and every pixel of the uniform red maps to entry 8.
    auto extended = convert(*red85, PaletteKind::ExtendedUniform, 16, DitherKind::Diffusion);
    ASSERT_TRUE(extended);
    EXPECT_EQ(extended->bitsPerPixel(), 4);
    EXPECT_EQ(indicesOf(*extended), std::vector<int>(16, 8));

    auto web = convert(*red85, PaletteKind::Web, 216, DitherKind::None);
    EXPECT_EQ(web->bitsPerPixel(), 8);
    EXPECT_EQ(paletteOf(*web)[215], Cube216[215]);

    // A stored count beyond the fixed palette reads zero entries, never past the table.
    auto wide = convert(*red85, PaletteKind::Uniform, 256, DitherKind::None);
    ASSERT_TRUE(wide);
    EXPECT_EQ(paletteOf(*wide)[216], PaletteEntry{});

    // Pattern dither chooses its cube by the count, whatever the kind.
    auto pattern4 = convert(*red85, PaletteKind::Adaptive, 16, DitherKind::Pattern);
    EXPECT_EQ(pattern4->bitsPerPixel(), 4);
    auto pattern8 = convert(*red85, PaletteKind::Uniform, 216, DitherKind::Pattern);
    EXPECT_EQ(pattern8->bitsPerPixel(), 8);
}

TEST(ConvertToIndexed, CasesThatGiveNothing)
{
    auto image = testing::makePatternImage(4, 4, 24);
    auto hidden = testing::uniformRgb(2, 1, 1, 2, 3);
    testing::setOpacity(*hidden, 0, 0, 0);
    testing::setOpacity(*hidden, 1, 0, 0);
    const struct {
        const char* what;
        const RasterImage* image;
        IndexedOptions options;
    } cases[] = {
        {"more than 256 colours", image.get(), IndexedOptions(PaletteKind::Adaptive, 257, DitherKind::None)},
        {"no file palette", image.get(), IndexedOptions(PaletteKind::FromFile, 256, DitherKind::Diffusion)},
        {"every pixel masked", hidden.get(), IndexedOptions(PaletteKind::Adaptive, 256, DitherKind::None)},
    };
    // Each case yields an empty result, yet the code stays Ok, so an empty result is not reported
    // as an error.
    for (const auto& c : cases) {
        const ImageResult nothing = ConvertToIndexedWith(*c.image, c.options);
        EXPECT_FALSE(nothing) << c.what;
        EXPECT_EQ(nothing.code, ResultCode::Ok) << c.what;
    }
}

TEST(ConvertToIndexed, FilePaletteSetsTheCount)
{
    // Three entries need more than one bit, so the result is 4-bit. 250,5,5 is nearest red (index
    // 1) and 5,5,240 nearest blue (index 2).
    const PaletteTable file = PaletteTable::of(
        std::array<PaletteEntry, 3>{testing::rgb(0, 0, 0), testing::rgb(255, 0, 0), testing::rgb(0, 0, 255)});
    auto mapped =
        convert(*testing::rgbImage(2, 1, {250, 5, 5, 5, 5, 240}), PaletteKind::FromFile, 256, DitherKind::None, &file);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->bitsPerPixel(), 4);
    EXPECT_EQ(indicesOf(*mapped), (std::vector<int>{1, 2}));
}

TEST(IndexedOptions, PaletteKindRulesOfTheDialog)
{
    // Uniform rounds the count to 8 or 216, extended uniform to 16 or 256, and web always to 216.
    // Pattern dither survives only for uniform and web; the other kinds turn it into diffusion.
    const struct {
        PaletteKind kind;
        int count;
        DitherKind dither;
        int wantCount;
        DitherKind wantDither;
    } cases[] = {
        {PaletteKind::Uniform, 16, DitherKind::Pattern, 8, DitherKind::Pattern},
        {PaletteKind::Uniform, 100, DitherKind::None, 216, DitherKind::None},
        {PaletteKind::ExtendedUniform, 4, DitherKind::Pattern, 16, DitherKind::Diffusion},
        {PaletteKind::ExtendedUniform, 17, DitherKind::None, 256, DitherKind::None},
        {PaletteKind::Web, 8, DitherKind::Pattern, 216, DitherKind::Pattern},
        {PaletteKind::Adaptive, 37, DitherKind::Pattern, 37, DitherKind::Diffusion},
        {PaletteKind::FromFile, 256, DitherKind::Pattern, 256, DitherKind::Diffusion},
    };
    for (const auto& c : cases) {
        const IndexedOptions have = withPaletteKindRules(IndexedOptions(c.kind, c.count, c.dither));
        EXPECT_EQ(have.colorCount, c.wantCount) << int(c.kind) << "/" << c.count;
        EXPECT_EQ(have.dither, c.wantDither) << int(c.kind) << "/" << c.count;
    }
}

} // namespace
} // namespace quill
