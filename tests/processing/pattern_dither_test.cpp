/*
 * Checks the two ordered-dither conversions against indices worked out by hand. PatternDither216
 * turns RGB into an 8-bit image over Cube216, and PatternDither8 turns it into a 4-bit image over
 * Corners8; both compare each pixel against a repeating matrix cell. Because the sources are
 * uniform, each expected index depends only on the pixel's cell, so every case is a function from
 * cell to index. Small indexed sources pass through with their indices and palette, and the rest
 * of the palette comes from the fixed set.
 */
#include "processing/pattern_dither.h"

#include <gtest/gtest.h>

#include "processing/fixed_palettes.h"
#include "processing/ordered_matrices.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::indicesOf;
using testing::paletteOf;
using testing::uniformRgb;

TEST(PatternDither216, CubeLevelsPerCell)
{
    // Each want gives the index for cell (y % 4) * 4 + x % 4 of the repeating 4 x 4 tile. The
    // values follow 36 * red level + 6 * green level + blue level, so 5 * 43 = 215 is level 5 in
    // all three channels and 5 * 36 + 1 is red 5, green 0, blue 1.
    const struct {
        int r, g, b;
        int (*want)(size_t cell);
    } cases[] = {
        {255, 255, 255, [](size_t) { return 5 * 43; }},
        {0, 0, 0, [](size_t) { return 0; }},
        {50, 50, 50, [](size_t) { return 43; }}, // M4 never reaches 50
        {1, 1, 1, [](size_t cell) { return M4[cell] == 0 ? 43 : 0; }},
        {255, 0, 50, [](size_t) { return 5 * 36 + 1; }},
        {52, 0, 0, [](size_t cell) { return 36 * (1 + (M4[cell] < 1 ? 1 : 0)); }},
    };
    for (const auto& c : cases) {
        auto dithered = PatternDither216(*uniformRgb(8, 8, c.r, c.g, c.b));
        ASSERT_TRUE(dithered);
        ASSERT_EQ(dithered->bitsPerPixel(), 8);
        const auto indices = indicesOf(*dithered);
        // Pixel (5, 6) is checked against cell 2 * 4 + 1 = 9, so the 8 x 8 image covers the tile
        // four times.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(indices[size_t(y * 8 + x)], c.want(size_t((y % 4) * 4 + x % 4)))
                    << c.r << "," << c.g << "," << c.b << " at " << x << "," << y;
    }
}

TEST(PatternDither216, PaletteIsTheCubeAndSmallIndexedImagesKeepTheirs)
{
    auto full = PatternDither216(*testing::makePatternImage(6, 4, 24));
    const auto palette = paletteOf(*full);
    EXPECT_TRUE(std::equal(Cube216.begin(), Cube216.end(), palette.begin()));
    // Entries after the 216 cube colours stay default.
    EXPECT_EQ(palette[216], PaletteEntry{});

    auto nibbles = testing::makePatternImage(6, 4, 4, 9);
    auto kept = PatternDither216(*nibbles);
    EXPECT_EQ(indicesOf(*kept), indicesOf(*nibbles));
    const auto keptPalette = paletteOf(*kept);
    const auto sourcePalette = paletteOf(*nibbles);
    EXPECT_TRUE(std::equal(sourcePalette.begin(), sourcePalette.end(), keptPalette.begin()));
    // Entry 16 lies past the 4-bit source's 16 colours, so it is filled from the cube.
    EXPECT_EQ(keptPalette[16], Cube216[16]);
}

TEST(PatternDither8, CornerBitsPerCell)
{
    // Here the tile is 8 x 8 and the 4-bit index holds one bit per channel, red 4 and green 2, so
    // white is 7; green 128 sets its bit only where the cell's M8 entry is below 128.
    const struct {
        int r, g, b;
        int (*want)(size_t cell);
    } cases[] = {
        {0, 0, 0, [](size_t) { return 0; }},
        {255, 255, 255, [](size_t) { return 7; }},
        {255, 0, 0, [](size_t) { return 4; }},
        {0, 128, 0, [](size_t cell) { return M8[cell] < 128 ? 2 : 0; }},
    };
    for (const auto& c : cases) {
        auto dithered = PatternDither8(*uniformRgb(16, 8, c.r, c.g, c.b));
        ASSERT_TRUE(dithered);
        ASSERT_EQ(dithered->bitsPerPixel(), 4);
        const auto indices = indicesOf(*dithered);
        // The 16-pixel width repeats the tile twice across each row.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(indices[size_t(y * 16 + x)], c.want(size_t((y % 8) * 8 + x % 8)))
                    << c.r << "," << c.g << "," << c.b << " at " << x << "," << y;
    }
}

TEST(PatternDither8, BitmapsKeepTheirIndicesAndColours)
{
    auto bits = testing::indexedImage(3, 1, 1, {testing::rgb(10, 20, 30), testing::rgb(200, 100, 0)}, {1, 0, 1});
    auto dithered = PatternDither8(*bits);
    EXPECT_EQ(indicesOf(*dithered), (std::vector<int>{1, 0, 1}));
    const auto palette = paletteOf(*dithered);
    EXPECT_EQ(palette[1], testing::rgb(200, 100, 0));
    EXPECT_EQ(palette[2], Corners8[2]);
    EXPECT_EQ(palette[8], PaletteEntry{});
}

} // namespace
} // namespace quill
