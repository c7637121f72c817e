#include "processing/drop_shadow.h"

#include <cmath>
#include <gtest/gtest.h>

#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::setOpacity;
using testing::toOpacity;
using testing::toRgb;

ShadowOptions shadowOf(int x, int y, int opacity, int softness, int red = 0, int green = 0, int blue = 0)
{
    ShadowOptions o;
    o.xOffset = x;
    o.yOffset = y;
    o.opacity = opacity;
    o.softness = softness;
    o.red = red;
    o.green = green;
    o.blue = blue;
    return o;
}

// A 24-bit selection with a shaped mask: a 6 x 4 block without its corners.
std::unique_ptr<RasterImage> shapedSelection()
{
    auto s = testing::makePatternImage(6, 4, 24, 11);
    for (auto [x, y] : {std::pair{0, 0}, {5, 0}, {0, 3}, {5, 3}})
        setOpacity(*s, x, y, 0);
    setOpacity(*s, 2, 2, 100);
    return s;
}

TEST(GaussianWindow, TapsAndWeights)
{
    const auto taps = windowTaps(GaussianWindow(10));
    ASSERT_EQ(taps.size(), 11u);
    EXPECT_DOUBLE_EQ(taps[5], 1.0);
    EXPECT_NEAR(taps[0], std::exp(-2.0), 1e-12);
    EXPECT_NEAR(taps[10], 0.135, 0.001);
    EXPECT_EQ(windowTaps(GaussianWindow(1)).size(), 1u);
    EXPECT_EQ(windowTaps(GaussianWindow(55)).size(), 55u);
}

TEST(SeparableWindowBlur, KeepsFlatPlanesAndSpreadsAPoint)
{
    // A flat plane stays flat (edges repeat), whatever the step layout; each
    // tap's table truncates, so the level sinks a little.
    std::vector<uint8_t> flat(2 * 7 * 5, 200), out(flat.size(), 0);
    const BlurWindow w = GaussianWindow(6);
    SeparableWindowBlur(flat.data(), out.data(), 7, 5, 2, 14, w, w);
    for (size_t i = 0; i < out.size(); i += 2)
        EXPECT_EQ(out[i], out[0]) << i;
    EXPECT_GE(out[0], 195);
    EXPECT_LE(out[0], 200);
    EXPECT_EQ(out[1], 0); // the other interleaved plane is untouched

    // A single point spreads symmetrically and never grows.
    std::vector<uint8_t> point(9 * 9, 0), spread(point.size());
    point[4 * 9 + 4] = 255;
    SeparableWindowBlur(point.data(), spread.data(), 9, 9, 1, 9, w, w);
    EXPECT_GT(spread[4 * 9 + 4], 0);
    EXPECT_LT(spread[4 * 9 + 4], 255);
    EXPECT_EQ(spread[4 * 9 + 3], spread[4 * 9 + 5]);
    EXPECT_EQ(spread[3 * 9 + 4], spread[4 * 9 + 3]);
    EXPECT_EQ(spread[0], 0);
}

TEST(DropShadow, HardShadowIsTheSelectionsShape)
{
    auto selection = shapedSelection();
    auto set = BuildShadowWorkingSet(*selection);
    ASSERT_TRUE(set);
    UpdateShadow(*set, shadowOf(3, 2, 100, 0, 10, 20, 30));
    const RasterImage& shadow = set->shadowImage();
    ASSERT_EQ(shadow.width(), 6 + 110);
    const auto cropped = shadow.crop({55, 55, 61, 59});
    EXPECT_EQ(toOpacity(*cropped), toOpacity(*selection));
    const auto mask = toOpacity(shadow);
    EXPECT_EQ(std::count_if(mask.begin(), mask.end(), [](uint8_t m) { return m != 0; }), 6 * 4 - 4);

    // Composed: the union of the selection and the shadow moved by (3, 2).
    const ShadowedSelection result = ComposeShadow(*set);
    ASSERT_TRUE(result.image);
    EXPECT_EQ(result.dx, 0);
    EXPECT_EQ(result.dy, 0);
    EXPECT_EQ(result.image->width(), 9);
    EXPECT_EQ(result.image->height(), 6);
    // The selection's opaque pixels are unchanged; where only the shadow lies
    // it shows the shadow colour at full opacity.
    const auto have = toRgb(*result.image), haveMask = toOpacity(*result.image), own = toRgb(*selection);
    EXPECT_EQ(std::vector<uint8_t>(have.begin() + 3 * (9 * 1 + 1), have.begin() + 3 * (9 * 1 + 1) + 3),
              std::vector<uint8_t>(own.begin() + 3 * (6 * 1 + 1), own.begin() + 3 * (6 * 1 + 1) + 3));
    EXPECT_EQ(haveMask[9 * 5 + 7], 255);
    EXPECT_EQ(std::vector<uint8_t>(have.begin() + 3 * (9 * 5 + 7), have.begin() + 3 * (9 * 5 + 7) + 3),
              (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(haveMask[0], 0);
}

TEST(DropShadow, NegativeOffsetsGrowLeftAndKeepTheSelectionInPlace)
{
    auto selection = testing::makePatternImage(5, 3, 24, 2);
    const ShadowedSelection result = AddDropShadow(*selection, shadowOf(-100, -7, 50, 10));
    ASSERT_TRUE(result.image);
    EXPECT_LT(result.dx, -100 + 1);
    EXPECT_EQ(result.dx, -100 - 5); // the blur reaches half its width beyond the shape
    EXPECT_EQ(result.dy, -7 - 5);
    // The selection sits at (-dx, -dy) in the result, unchanged.
    const auto inner = result.image->crop({-result.dx, -result.dy, -result.dx + 5, -result.dy + 3});
    EXPECT_EQ(toRgb(*inner), toRgb(*selection));
    EXPECT_EQ(toOpacity(*inner), std::vector<uint8_t>(15, 255));
    // Half opacity at most in the shadow.
    const auto mask = toOpacity(*result.image);
    EXPECT_LE(mask[size_t(-result.dy) * size_t(result.image->width())], 128);
}

TEST(DropShadow, EmptyShadowsAndOtherModesGiveNothing)
{
    auto selection = testing::makePatternImage(4, 4, 24, 3);
    EXPECT_FALSE(AddDropShadow(*selection, shadowOf(5, 5, 0, 10)).image);
    EXPECT_FALSE(BuildShadowWorkingSet(*testing::makePatternImage(4, 4, 8)));
}

} // namespace
} // namespace quill
