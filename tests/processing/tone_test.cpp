/*
 * Tests the tone tables and their use: BuildToneTable maps brightness and contrast to a 256-entry
 * lookup table and BuildMaskScale does the same for mask opacity, while the Apply and Adjust
 * functions run such tables over samples, palettes or masks, across the whole image or only within
 * a region. A 4-bit image is adjusted through its palette; a 1-bit image for brightness and an
 * 8-bit image for transparency are refused with ColorMode.
 */
#include "processing/tone.h"

#include <gtest/gtest.h>

#include "core/pixel_access.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::makePatternImage;

TEST(BuildToneTable, KnownTables)
{
    struct Case {
        int brightness, contrast;
        std::vector<std::pair<int, int>> levels; // input -> output
    };
    // Brightness adds to each level and clips at 255 (127 + 128 reaches it); positive contrast
    // steepens the curve around 128 until at 128 it becomes a threshold, and -128 flattens it to
    // 128 and 127.
    const Case cases[] = {
        {0, 0, {{0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 255}}},
        {128, 0, {{0, 128}, {126, 254}, {127, 255}, {255, 255}}},
        {0, 64, {{0, 0}, {64, 0}, {65, 2}, {128, 128}, {190, 252}, {191, 255}, {255, 255}}},
        {0, -128, {{0, 128}, {128, 128}, {255, 127}}},
        {-20, -64, {{0, 44}, {255, 171}}}, // i * 127 / 255 + 44
        {0, 128, {{127, 0}, {128, 255}}},  // a hard threshold
        {10, 200, {{199, 10}, {200, 255}}},
    };
    for (const Case& c : cases) {
        const ToneTable t = BuildToneTable(c.brightness, c.contrast);
        for (auto [in, want] : c.levels)
            EXPECT_EQ(t[size_t(in)], want) << c.brightness << "," << c.contrast << " level " << in;
    }
}

TEST(ApplyToneTable, MapsSamplesOrPaletteAndHonoursRegions)
{
    const ToneTable invert = [] {
        ToneTable t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = uint8_t(255 - i);
        return t;
    }();

    auto rgb = makePatternImage(6, 4, 24, 1, true);
    auto copy = rgb->clone();
    const Rect region{1, 1, 4, 3};
    // Only x 1 to 3, y 1 to 2 is inverted; everything outside is copied unchanged and the mask is
    // left alone.
    ASSERT_EQ(ApplyToneTable(*rgb, *copy, invert, &region), ResultCode::Ok);
    const auto in = testing::toRgb(*rgb), out = testing::toRgb(*copy);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            for (int c = 0; c < 3; ++c) {
                const size_t i = size_t((y * 6 + x) * 3 + c);
                EXPECT_EQ(out[i], inside ? 255 - in[i] : in[i]);
            }
        }
    EXPECT_EQ(testing::toOpacity(*copy), testing::toOpacity(*rgb));

    // A 4-bit image keeps its indices; only the palette changes.
    auto indexed = makePatternImage(5, 3, 4);
    auto adjusted = AdjustBrightnessContrast(*indexed, 0, -128);
    ASSERT_TRUE(adjusted);
    ConstImageLock a(*indexed), b(*adjusted);
    EXPECT_TRUE(std::equal(a.pixels(), a.pixels() + indexed->pixelBytes(), b.pixels()));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(b.palette()[i].red, BuildToneTable(0, -128)[a.palette()[i].red]);

    EXPECT_TRUE(
        testing::givesNone(AdjustBrightnessContrast(*makePatternImage(5, 3, 1), 10, 10), ResultCode::ColorMode));
    auto other = makePatternImage(5, 4, 24);
    // A destination of another size is refused with Internal.
    EXPECT_EQ(ApplyToneTable(*rgb, *other, invert), ResultCode::Internal);
}

TEST(Transparency, MaskScaleTables)
{
    struct Case {
        int level;
        std::vector<std::pair<int, int>> values;
    };
    // Level 64 leaves values as they are, 32 halves them (255 to 127), 0 clears all, and 128 makes
    // any non-zero value 255 while 0 stays 0.
    const Case cases[] = {
        {0, {{0, 0}, {1, 0}, {255, 0}}},
        {32, {{0, 0}, {255, 127}, {128, 63}}},
        {64, {{0, 0}, {1, 1}, {128, 128}, {255, 255}}},
        {96, {{0, 0}, {1, 127}, {255, 255}}}, // b = 127, A = 128
        {128, {{0, 0}, {1, 255}, {200, 255}}},
    };
    for (const Case& c : cases) {
        const ToneTable t = BuildMaskScale(c.level);
        for (auto [in, want] : c.values)
            EXPECT_EQ(t[size_t(in)], want) << c.level << " value " << in;
    }
}

TEST(Transparency, WithAndWithoutASourceMask)
{
    auto plain = makePatternImage(4, 3, 24);
    struct Case {
        int level;
        MaskState state;
        uint8_t value;
    };
    // A mask-less image acts as fully opaque: level 32 scales it to 127 everywhere, a Mixed state,
    // while 64 and above keep it Opaque; colours stay as they were.
    for (const Case& c : {Case{0, MaskState::Transparent, 0}, Case{32, MaskState::Mixed, 127},
                          Case{64, MaskState::Opaque, 255}, Case{128, MaskState::Opaque, 255}}) {
        auto out = AdjustTransparency(*plain, c.level);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->maskState(), c.state) << c.level;
        EXPECT_EQ(testing::toOpacity(*out)[0], c.value) << c.level;
        EXPECT_TRUE(testing::sameColors(*out, *plain));
    }

    auto masked = makePatternImage(9, 5, 24, 2, true);
    auto full = AdjustTransparency(*masked, 128);
    const auto before = testing::toOpacity(*masked), after = testing::toOpacity(*full);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i] ? 255 : 0);

    // Region-limited preview: outside the region the copy keeps its mask.
    auto copy = makeTransparencyCopy(*masked);
    const Rect region{0, 0, 3, 2};
    // Level 0 clears x 0 to 2, y 0 to 1 while the copy's other mask values stay equal to the
    // source's.
    ASSERT_EQ(ApplyTransparency(*masked, *copy, 0, &region), ResultCode::Ok);
    const auto partial = testing::toOpacity(*copy);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(partial[size_t(y * 9 + x)], (x < 3 && y < 2) ? 0 : before[size_t(y * 9 + x)]);

    // An 8-bit image is refused with ColorMode.
    EXPECT_TRUE(testing::givesNone(AdjustTransparency(*makePatternImage(4, 4, 8), 10), ResultCode::ColorMode));
}

} // namespace
} // namespace quill
