/*
 * Tests MapToPalette against referenceMapping, a plain pixel-by-pixel mapping: whole-palette
 * search where the first of equal distances wins, with optional error diffusion in sixteenths over
 * two rows. Engine and reference must agree exactly over several palettes, depths, widths and
 * masks. Two anchor cases pin the diffusion weights and integer division. Further tests cover
 * masked pixels, an empty palette, and NearestColor against a brute-force search.
 */
#include "processing/palette_mapping.h"

#include <gtest/gtest.h>

#include <random>

#include "processing/fixed_palettes.h"
#include "processing/nearest_color.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::indicesOf;
using testing::rgb;

// The mapping written out pixel by pixel, as plainly as possible: whole-palette
// search, two error rows of sixteenths. The engine must agree with it exactly.
std::vector<int> referenceMapping(const RasterImage& image, const std::vector<PaletteEntry>& palette, bool diffuse)
{
    const int w = image.width();
    const int h = image.height();
    const auto colors = testing::toRgb(image);
    const auto opacity = testing::toOpacity(image);
    std::vector<int> out(size_t(w * h), 0);
    // current and next hold accumulated error per column and channel in sixteenths, for this row
    // and the one below.
    std::vector<int> current(size_t(3 * w), 0);
    std::vector<int> next(size_t(3 * w), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t p = size_t(y * w + x);
            // A hidden pixel keeps index 0, reads none of the error waiting at its column and
            // passes none on; that error is dropped when the rows swap.
            if (opacity[p] == 0)
                continue;
            int c[3];
            for (int k = 0; k < 3; ++k) {
                c[k] = colors[3 * p + size_t(k)];
                if (diffuse)
                    c[k] = std::clamp(c[k] + current[size_t(3 * x + k)] / 16, 0, 255);
            }
            int best = 0;
            int bestDistance = INT32_MAX;
            for (size_t i = 0; i < palette.size(); ++i) {
                const int d = (c[0] - palette[i].red) * (c[0] - palette[i].red) +
                              (c[1] - palette[i].green) * (c[1] - palette[i].green) +
                              (c[2] - palette[i].blue) * (c[2] - palette[i].blue);
                // Strict less-than keeps the earliest entry among equal distances, and an exact
                // match ends the search early without changing the result.
                if (d < bestDistance) {
                    bestDistance = d;
                    best = int(i);
                }
                if (d == 0)
                    break;
            }
            out[p] = best;
            if (!diffuse)
                continue;
            // The error is taken from the adjusted, clamped colour, not from the source colour.
            const int e[3] = {c[0] - palette[size_t(best)].red, c[1] - palette[size_t(best)].green,
                              c[2] - palette[size_t(best)].blue};
            auto add = [&](std::vector<int>& row, int column, int weight) {
                if (column < 0 || column >= w)
                    return;
                for (int k = 0; k < 3; ++k)
                    row[size_t(3 * column + k)] += weight * e[k];
            };
            // Weights sum to 16 in every branch: first column 8 right, 6 below and 2 below-right;
            // last column 7 below-left and 9 below; otherwise 7, 3, 5, 1. At width 1 the
            // first-column branch wins, and add drops column 1 as out of range.
            if (x == 0) {
                add(current, 1, 8);
                add(next, 0, 6);
                add(next, 1, 2);
            } else if (x == w - 1) {
                add(next, x - 1, 7);
                add(next, x, 9);
            } else {
                add(current, x + 1, 7);
                add(next, x - 1, 3);
                add(next, x, 5);
                add(next, x + 1, 1);
            }
        }
        // After the swap, next holds the old row's spent error, so it is cleared before the next
        // row adds to it.
        current.swap(next);
        std::fill(next.begin(), next.end(), 0);
    }
    return out;
}

std::vector<PaletteEntry> randomPalette(size_t size, uint32_t seed)
{
    // A fixed seed makes each palette the same on every run.
    std::mt19937 random(seed);
    std::vector<PaletteEntry> palette;
    for (size_t i = 0; i < size; ++i)
        palette.push_back(rgb(int(random() % 256), int(random() % 256), int(random() % 256)));
    // Repeated entries and equal-distance pairs exercise the first-entry rule.
    if (size > 8) {
        // For 16 entries, entry 8 becomes a copy of entry 1 and entry 15 a copy of entry 5.
        palette[size / 2] = palette[1];
        palette[size - 1] = palette[size / 3];
    }
    return palette;
}

TEST(MapToPalette, DiffusionAnchors)
{
    const std::vector<PaletteEntry> blackWhite = {rgb(0, 0, 0), rgb(255, 255, 255)};
    const struct {
        const char* what;
        int width;
        int height;
        std::vector<uint8_t> grays;
        std::vector<int> want;
    } cases[] = {
        // 100 black; the first column passes 8/16 right: 80 + 50 = 130 is white (7/16 would give 123, black).
        {"first column weight", 2, 1, {100, 80}, {0, 1}},
        // Row 1 starts with 136 + (-135 / 16): truncation toward zero gives 128, white; flooring would give black.
        {"division toward zero", 2, 2, {100, 100, 136, 0}, {0, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> triples;
        for (uint8_t g : c.grays)
            triples.insert(triples.end(), {g, g, g});
        // Each gray is repeated into equal red, green and blue values; the two-entry palette makes
        // index 0 black and index 1 white.
        auto mapped = MapToPalette(*testing::rgbImage(c.width, c.height, triples), 2, blackWhite.data(), true);
        ASSERT_TRUE(mapped) << c.what;
        EXPECT_EQ(indicesOf(*mapped), c.want) << c.what;
    }
}

TEST(MapToPalette, AgreesWithThePlainMappingOnEveryDepthPaletteAndWidth)
{
    const std::vector<std::vector<PaletteEntry>> palettes = {
        {rgb(40, 40, 40), rgb(200, 200, 200)},
        randomPalette(16, 7),
        std::vector<PaletteEntry>(Cube216.begin(), Cube216.end()),
        randomPalette(256, 11),
        randomPalette(300, 13), // more than 256 entries: a 24-bit result
    };
    // Shapes include width 1, where one column takes both edge branches, width 2 with no middle
    // column, and 8, 4 and 1-bit sources, with and without masks.
    const struct {
        int width;
        int height;
        int bpp;
        bool mask;
    } shapes[] = {{1, 9, 24, false}, {2, 5, 24, true},  {37, 23, 24, false}, {37, 23, 24, true},
                  {19, 7, 8, true},  {21, 6, 4, false}, {13, 5, 1, true}};
    for (const auto& palette : palettes)
        for (const auto& s : shapes)
            for (bool diffuse : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << palette.size() << " entries, " << s.width << "x" << s.height << "x" << s.bpp
                             << (s.mask ? " masked" : "") << (diffuse ? " diffused" : ""));
                auto source = testing::makePatternImage(s.width, s.height, s.bpp, uint32_t(s.width), s.mask);
                auto mapped = MapToPalette(*source, int(palette.size()), palette.data(), diffuse);
                ASSERT_TRUE(mapped);
                const auto want = referenceMapping(*source, palette, diffuse);
                // A 24-bit result has no indices to compare, so colours are compared instead, with
                // hidden points expected as zero.
                if (mapped->bitsPerPixel() == 24) {
                    std::vector<uint8_t> wantRgb;
                    const auto opacity = testing::toOpacity(*source);
                    for (size_t i = 0; i < want.size(); ++i) {
                        const PaletteEntry e = opacity[i] ? palette[size_t(want[i])] : PaletteEntry{};
                        wantRgb.insert(wantRgb.end(), {e.red, e.green, e.blue});
                    }
                    EXPECT_TRUE(testing::sameRgb(testing::toRgb(*mapped), wantRgb, s.width, s.height));
                } else {
                    EXPECT_EQ(indicesOf(*mapped), want);
                    // The result palette may hold more or fewer slots than the source palette, so
                    // only the shared leading entries are compared.
                    const int entries = std::min<int>(int(palette.size()), mapped->paletteSize());
                    const auto resultPalette = testing::paletteOf(*mapped);
                    EXPECT_TRUE(std::equal(palette.begin(), palette.begin() + entries, resultPalette.begin()));
                }
                // The result's mask is of its own kind, with the source's opacity as 0 / full.
                EXPECT_EQ(mapped->hasMask(), s.mask);
                // Any nonzero source opacity must come out as 255, and zero as 0.
                auto opacity = testing::toOpacity(*source);
                for (auto& v : opacity)
                    v = v ? 255 : 0;
                EXPECT_EQ(testing::toOpacity(*mapped), opacity);
            }
}

TEST(MapToPalette, MaskedPixelsStayZeroAndPassNoError)
{
    const std::vector<PaletteEntry> palette = {rgb(0, 0, 0), rgb(255, 255, 255), rgb(255, 0, 0)};
    auto a = testing::makePatternImage(9, 6, 24, 3);
    testing::setOpacity(*a, 4, 2, 0);
    auto b = a->clone();
    {
        // Row offset 12 is pixel (4, 2), the hidden one: a puts white under it and b red. Equal
        // results show the hidden colour affects neither its index nor its neighbours.
        ImageLock lock(*a);
        std::fill_n(lock.row(2) + 12, 3, uint8_t(255)); // white under the hole
    }
    {
        ImageLock lock(*b);
        lock.row(2)[12] = 255; // red under the hole
        lock.row(2)[13] = lock.row(2)[14] = 0;
    }
    auto ma = MapToPalette(*a, 3, palette.data(), true);
    auto mb = MapToPalette(*b, 3, palette.data(), true);
    EXPECT_TRUE(testing::sameImage(*ma, *mb));
    // 2 * 9 + 4 = 22 is the hidden pixel's position; it stays index 0 even though its colour is
    // white.
    EXPECT_EQ(indicesOf(*ma)[size_t(2 * 9 + 4)], 0);
}

TEST(MapToPalette, NoPaletteEntriesGivesNothing)
{
    const PaletteEntry black{};
    // With zero entries there is nothing to map to: no image, with code Ok.
    EXPECT_TRUE(
        testing::givesNone(MapToPalette(*testing::makePatternImage(3, 3, 24), 0, &black, true), ResultCode::Ok));
}

TEST(NearestColor, MatchesTheWholePaletteSearchIncludingTies)
{
    std::vector<std::vector<PaletteEntry>> palettes = {
        std::vector<PaletteEntry>(Extended256.begin(), Extended256.end()), randomPalette(256, 5), randomPalette(40, 6),
        std::vector<PaletteEntry>(30, rgb(9, 9, 9)), // all equal: index 0 always
    };
    // Entries crowded into one cell, and pairs symmetric around cell edges.
    std::vector<PaletteEntry> crowded;
    // 64 entries fill the block 100..103 in each channel, and 7,0,0 and 9,0,0 lie equally far from
    // 8,0,0, so ties must resolve to the earlier entry.
    for (int i = 0; i < 64; ++i)
        crowded.push_back(rgb(100 + i % 4, 100 + (i / 4) % 4, 100 + i / 16));
    crowded.push_back(rgb(7, 0, 0));
    crowded.push_back(rgb(9, 0, 0));
    palettes.push_back(crowded);
    for (const auto& palette : palettes) {
        NearestColor nearest(palette.data(), int(palette.size()));
        // Steps of 5, 3 and 7 sample the colour cube unevenly. The brute force has no early exit,
        // but its strict less-than picks the same first best entry as the reference.
        for (int r = 0; r < 256; r += 5)
            for (int g = 0; g < 256; g += 3)
                for (int b = 0; b < 256; b += 7) {
                    int best = 0;
                    int bestDistance = INT32_MAX;
                    for (size_t i = 0; i < palette.size(); ++i) {
                        const int d = (r - palette[i].red) * (r - palette[i].red) +
                                      (g - palette[i].green) * (g - palette[i].green) +
                                      (b - palette[i].blue) * (b - palette[i].blue);
                        if (d < bestDistance) {
                            bestDistance = d;
                            best = int(i);
                        }
                    }
                    ASSERT_EQ(nearest.find(r, g, b), best) << "colour " << r << "," << g << "," << b;
                }
    }
}

} // namespace
} // namespace quill
