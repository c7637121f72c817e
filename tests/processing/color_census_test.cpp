/*
 * Checks the palette statistics. UsedIndexCensus reports how many distinct palette indices the
 * opaque pixels use and the highest of them, or -1. CompactPalettes reorders one shared palette by
 * how often the opaque pixels of all given images use each entry. CountUniqueColors counts the
 * distinct colours of opaque pixels across a PixelSource. A census taken before and after
 * compaction also feeds the message helpers for removed colours.
 */
#include "processing/color_census.h"

#include <gtest/gtest.h>

#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::indexedImage;
using testing::indicesOf;
using testing::paletteOf;
using testing::rgb;
using testing::setOpacity;

// The red channel equals the index, so for up to 256 entries no two entries share a colour and any
// reordering shows in the palette.
std::vector<PaletteEntry> distinctPalette(int size)
{
    std::vector<PaletteEntry> palette;
    for (int i = 0; i < size; ++i)
        palette.push_back(rgb(i, 255 - i, i / 2));
    return palette;
}

TEST(UsedIndexCensus, CountsOpaquePixelsOnly)
{
    auto image = indexedImage(4, 1, 8, distinctPalette(256), {3, 200, 3, 7});
    // Hiding the pixel with index 200 leaves 3 and 7: two distinct indices, highest 7; once all
    // four pixels are hidden the highest is -1.
    setOpacity(*image, 1, 0, 0);
    const IndexUse use = UsedIndexCensus(*image);
    EXPECT_EQ(use.distinct, 2);
    EXPECT_EQ(use.highest, 7);
    setOpacity(*image, 0, 0, 0);
    setOpacity(*image, 2, 0, 0);
    setOpacity(*image, 3, 0, 0);
    EXPECT_EQ(UsedIndexCensus(*image).highest, -1);
}

TEST(CompactPalettes, MostUsedFirstOverImageAndSelectionTogether)
{
    // 9 most frequent, then 0, then 5; the selection's pixels count too.
    const auto palette = distinctPalette(256);
    auto image = indexedImage(5, 2, 8, palette, {9, 9, 9, 0, 0, 5, 9, 42, 0, 9});
    setOpacity(*image, 2, 1, 0); // 42 is hidden: it counts for nothing and keeps its index
    auto selection = indexedImage(2, 1, 8, palette, {5, 0});
    const IndexUse before = UsedIndexCensus(*image);

    // Counted over both images, 9 appears 5 times, 0 three times plus once in the selection, and 5
    // once plus once, so 9, 0 and 5 become 0, 1 and 2. The hidden 42 keeps its index, and both
    // results share one palette whose tail repeats the old entry 0.
    auto compacted = CompactPalettes({image.get(), selection.get()});
    ASSERT_EQ(compacted.size(), 2u);
    EXPECT_EQ(indicesOf(*compacted[0]), (std::vector<int>{0, 0, 0, 1, 1, 2, 0, 42, 1, 0}));
    EXPECT_EQ(indicesOf(*compacted[1]), (std::vector<int>{2, 1}));
    const auto newPalette = paletteOf(*compacted[0]);
    EXPECT_EQ(newPalette[0], palette[9]);
    EXPECT_EQ(newPalette[1], palette[0]);
    EXPECT_EQ(newPalette[2], palette[5]);
    for (size_t i = 3; i < 256; ++i)
        ASSERT_EQ(newPalette[i], palette[0]) << i;
    EXPECT_EQ(paletteOf(*compacted[1]), newPalette);
    EXPECT_EQ(testing::toOpacity(*compacted[0]), testing::toOpacity(*image));

    // Before compaction the highest opaque index is 9, because 42 is hidden; afterwards it is 2,
    // so 9 - 2 = 7 colours count as removed.
    const int removed = before.highest - UsedIndexCensus(*compacted[0]).highest;
    EXPECT_EQ(removed, 7);
    EXPECT_EQ(removedColorsMessage(removed), "7 colors have been removed from the palette.");
    EXPECT_EQ(removedColorsMessage(1), "One color has been removed from the palette.");
    EXPECT_EQ(removedColorsMessage(0), "No color was removed from the palette.");

    // Ties go to the lower index; a 4-bit image stays 4-bit.
    auto nibbles = indexedImage(4, 1, 4, distinctPalette(16), {15, 3, 15, 3});
    // 15 and 3 appear twice each; the lower index, 3, takes entry 0.
    compacted = CompactPalettes({nibbles.get()});
    ASSERT_EQ(compacted.size(), 1u);
    EXPECT_EQ(indicesOf(*compacted[0]), (std::vector<int>{1, 0, 1, 0}));

    // Mixed depths and 24-bit images are refused.
    EXPECT_TRUE(CompactPalettes({image.get(), nibbles.get()}).empty());
    EXPECT_TRUE(CompactPalettes({testing::makePatternImage(2, 2, 24).get()}).empty());
}

TEST(CountUniqueColors, OpaquePixelsOfAllImages)
{
    // Three colours, one of them only under mask 0: two count.
    auto image = testing::rgbImage(3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    setOpacity(*image, 2, 0, 0);
    // The PixelSource is built with the number of images it will hold and is then filled with add.
    PixelSource one(1);
    one.add(*image);
    EXPECT_EQ(CountUniqueColors(one), 2);

    // The selection and the image together; indexed colours through the palette.
    auto selection = indexedImage(3, 1, 4, {rgb(1, 2, 3), rgb(0, 0, 0), rgb(255, 255, 255)}, {0, 1, 2});
    PixelSource both(2);
    both.add(*selection);
    both.add(*image);
    EXPECT_EQ(CountUniqueColors(both), 4);
    EXPECT_EQ(uniqueColorsMessage(4), "This image has 4 unique colors.");

    PixelSource aborted(1);
    aborted.add(*image);
    // An abort callback that answers true at once makes the count -1.
    EXPECT_EQ(CountUniqueColors(aborted, Callbacks{[] { return true; }, nullptr}), -1);
}

} // namespace
} // namespace quill
