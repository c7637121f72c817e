/*
 * Tests the selection operations on small images built in place: merging a floating selection into
 * a base, finding the bounds of set pixels, building selection masks from rectangles, placed
 * images and colour similarity, and splitting an image by a mask. Masks are drawn and read back as
 * strings of 'x' and '.', so each expected result can be checked by eye against the pixel grid.
 * Rects are compared as left, top, right and bottom, with the right and bottom edges exclusive.
 */
#include "processing/selection_ops.h"

#include <gtest/gtest.h>

#include "core/pixel_access.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

// Builds a w by h image whose palette index i holds the grey (i, i, i) and whose every pixel is
// value: a 24-bit image gets value in all three bytes, any other depth gets it as the palette
// index.
std::unique_ptr<RasterImage> filled(int w, int h, int bpp, int value)
{
    auto image = RasterImage::make(w, h, bpp);
    ImageLock lock(*image);
    for (int i = 0; i < image->paletteSize(); ++i)
        lock.palette()[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (bpp == 24)
                std::fill(lock.row(y) + 3 * x, lock.row(y) + 3 * x + 3, uint8_t(value));
            else
                setIndex(lock.row(y), x, bpp, value);
        }
    return image;
}

TEST(MergeSelection, IndexedSelectionStickingOutLeftAndAbove)
{
    auto base = filled(4, 2, 8, 1);
    auto floating = filled(3, 2, 8, 2);
    // Selection at (-2, -1): merged image 6 x 3, base at (2, 1).
    const MergedSelection m = mergeSelection(base.get(), floating.get(), -2, -1);
    ASSERT_TRUE(m.image);
    // dx and dy give the merged image's origin relative to the base, so a selection sticking out
    // left and above moves the origin by (-2, -1) and the base lands at (2, 1).
    EXPECT_EQ(m.dx, -2);
    EXPECT_EQ(m.dy, -1);
    EXPECT_EQ(m.image->width(), 6);
    EXPECT_EQ(m.image->height(), 3);
    EXPECT_EQ(m.image->bitsPerPixel(), 8);
    ASSERT_TRUE(m.image->hasMask()); // the corners outside both stay transparent
    // Each string is one merged row: '2' is the floating selection, '1' the base and '.'
    // transparent; at (2, 1), where both overlap, the selection's index 2 wins.
    const char* want[] = {"222...", "222111", "..1111"};
    ConstImageLock lock(*m.image);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            const char c = want[y][x];
            EXPECT_EQ(getBit(lock.maskRow(y), x), c != '.') << x << "," << y;
            if (c != '.') {
                EXPECT_EQ(lock.row(y)[x], c - '0') << x << "," << y;
            }
        }
}

TEST(MergeSelection, TwentyFourBitCompositesAndDropsAnOpaqueMask)
{
    auto base = filled(4, 4, 24, 10);
    auto floating = filled(2, 2, 24, 200);
    floating->createMask();
    {
        ImageLock lock(*floating);
        // This mask holds one opacity byte per pixel, so four bytes cover the whole 2 by 2
        // selection and byte 3 is its pixel (1, 1).
        std::fill(lock.mask(), lock.mask() + 4, uint8_t(255));
        lock.mask()[3] = 0; // one transparent selection pixel shows the base
    }
    const MergedSelection m = mergeSelection(base.get(), floating.get(), 1, 1);
    ASSERT_TRUE(m.image);
    // The selection at (1, 1) lies inside the 4 by 4 base, so the merged image keeps the base's
    // size and origin, and since the base covers every pixel no mask is kept.
    EXPECT_EQ(m.dx, 0);
    EXPECT_EQ(m.image->width(), 4);
    EXPECT_FALSE(m.image->hasMask());
    ConstImageLock lock(*m.image);
    // Rows hold three bytes per pixel: row(1)[3] is pixel (1, 1), the selection's pixel (0, 0),
    // and row(2)[6] is pixel (2, 2), under the selection's transparent pixel, so the base's 10
    // shows through.
    EXPECT_EQ(lock.row(1)[3], 200);
    EXPECT_EQ(lock.row(2)[6], 10);
    EXPECT_EQ(lock.row(0)[0], 10);
}

TEST(MergeSelection, OneOrNoInput)
{
    auto base = testing::makePatternImage(5, 3, 4, 7, true);
    // With only a base the result equals it and the offset is ignored; with only a floating image
    // dx is also 0 despite the offset of -3; with neither there is no image.
    const MergedSelection onlyBase = mergeSelection(base.get(), nullptr, 3, 3);
    ASSERT_TRUE(onlyBase.image);
    EXPECT_TRUE(testing::sameImage(*onlyBase.image, *base));
    EXPECT_EQ(onlyBase.dx, 0);
    const MergedSelection onlyFloating = mergeSelection(nullptr, base.get(), -3, -3);
    ASSERT_TRUE(onlyFloating.image);
    EXPECT_EQ(onlyFloating.dx, 0);
    EXPECT_FALSE(mergeSelection(nullptr, nullptr, 0, 0).image);
}

// A selection mask drawn as rows of 'x' (selected) and '.'.
std::unique_ptr<RasterImage> maskOf(const std::vector<std::string>& rows)
{
    // Width is taken from the first string while each row is read to its own length, so all
    // strings must be the same length.
    auto mask = RasterImage::make(int(rows[0].size()), int(rows.size()), 1);
    ImageLock lock(*mask);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            setBit(lock.row(int(y)), int(x), rows[y][x] == 'x');
    return mask;
}

std::vector<std::string> rowsOf(const RasterImage& mask)
{
    std::vector<std::string> rows;
    ConstImageLock lock(mask);
    for (int y = 0; y < mask.height(); ++y) {
        std::string row;
        for (int x = 0; x < mask.width(); ++x)
            row += getBit(lock.row(y), x) ? 'x' : '.';
        rows.push_back(row);
    }
    return rows;
}

// The opacity of an image drawn as rows of 'o' (opaque) and '.'.
std::vector<std::string> opacityOf(const RasterImage& image)
{
    std::vector<std::string> rows;
    // toOpacity yields one value per pixel in row order, indexed as y * width + x.
    const auto opacity = testing::toOpacity(image);
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x)
            row += opacity[size_t(y * image.width() + x)] ? 'o' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(MaskBounds, NonZeroPixelsOfEveryDepth)
{
    // Set pixels at (2, 1) and (1, 2) give a box from x 1 to 3 and y 1 to 3; an all-clear mask
    // gives the empty Rect.
    EXPECT_EQ(maskBounds(*maskOf({"....", "..x.", ".x..", "...."})), (Rect{1, 1, 3, 3}));
    EXPECT_EQ(maskBounds(*maskOf({"...", "..."})), Rect{});
    auto rgb = filled(5, 4, 24, 0);
    {
        ImageLock lock(*rgb);
        // One non-zero channel is enough for a 24-bit pixel to count as set.
        lock.row(2)[3 * 4 + 2] = 1; // only the blue byte of (4, 2)
    }
    EXPECT_EQ(maskBounds(*rgb), (Rect{4, 2, 5, 3}));
    auto nibbles = filled(6, 2, 4, 0);
    {
        ImageLock lock(*nibbles);
        setIndex(lock.row(1), 1, 4, 9);
    }
    EXPECT_EQ(maskBounds(*nibbles), (Rect{1, 1, 2, 2}));
}

TEST(RectangleSelectionMask, ReplaceAddAndSubtract)
{
    auto image = filled(6, 4, 24, 7);
    image->createMask();
    {
        ImageLock lock(*image);
        // The mask has one byte per pixel, so 24 bytes make all 6 by 4 pixels opaque before one is
        // cleared.
        std::fill(lock.mask(), lock.mask() + 24, uint8_t(255));
        lock.maskRow(1)[1] = 0; // a transparent pixel is never selected
    }
    auto first = rectangleSelectionMask(*image, Rect{0, 0, 3, 2}, nullptr, SelectionMode::Replace);
    ASSERT_TRUE(first);
    EXPECT_EQ(rowsOf(*first), (std::vector<std::string>{"xxx...", "x.x...", "......", "......"}));
    // Shift adds a second rectangle (clipped to the image); Ctrl cuts one out.
    auto added = rectangleSelectionMask(*image, Rect{4, 2, 9, 9}, first.get(), SelectionMode::Add);
    EXPECT_EQ(rowsOf(*added), (std::vector<std::string>{"xxx...", "x.x...", "....xx", "....xx"}));
    // Subtracting x 2 to 4 over rows 0 to 2 clears those columns from both rectangles but leaves
    // column 5 of row 2 and all of row 3, which lies below the cut.
    auto cut = rectangleSelectionMask(*image, Rect{2, 0, 5, 3}, added.get(), SelectionMode::Subtract);
    EXPECT_EQ(rowsOf(*cut), (std::vector<std::string>{"xx....", "x.....", ".....x", "....xx"}));
    // Replace discards the previous mask entirely, keeping only the new 1 by 1 rectangle.
    auto replaced = rectangleSelectionMask(*image, Rect{5, 3, 6, 4}, cut.get(), SelectionMode::Replace);
    EXPECT_EQ(rowsOf(*replaced), (std::vector<std::string>{"......", "......", "......", ".....x"}));
}

TEST(SelectionMaskOf, PlacesTheOpaquePixelsAndClips)
{
    auto floating = filled(3, 2, 8, 5);
    floating->createMask();
    {
        ImageLock lock(*floating);
        setBit(lock.maskRow(0), 0, 1);
        setBit(lock.maskRow(0), 2, 1);
        setBit(lock.maskRow(1), 1, 1);
    }
    // After the image come the placement and the mask size: the opaque pixels (0, 0), (2, 0) and
    // (1, 1) move by (3, 1) to (3, 1), (5, 1) and (4, 2), and (5, 1) falls outside the 5 by 3 mask
    // and is clipped.
    auto mask = selectionMaskOf(*floating, 3, 1, 5, 3);
    ASSERT_TRUE(mask);
    EXPECT_EQ(rowsOf(*mask), (std::vector<std::string>{".....", "...x.", "....x"}));
    // A 24-bit image without a mask counts as wholly opaque; placed at (-1, -1), only its pixel
    // (1, 1) lands inside, at (0, 0).
    auto whole = selectionMaskOf(*filled(2, 2, 24, 1), -1, -1, 3, 3);
    EXPECT_EQ(rowsOf(*whole), (std::vector<std::string>{"x..", "...", "..."}));
}

TEST(SimilarColorMask, ToleranceZeroIsFourConnected)
{
    // A = 10, B = 200 in every channel.
    const char* rows[] = {"AAB", "BAB", "ABA"};
    auto image = filled(3, 3, 24, 0);
    {
        ImageLock lock(*image);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                std::fill(lock.row(y) + 3 * x, lock.row(y) + 3 * x + 3, uint8_t(rows[y][x] == 'A' ? 10 : 200));
    }
    // Seeded at (0, 0) with tolerance 0, the fill spreads through edge neighbours only: (0, 2) and
    // (2, 2) are also A but touch the region only at corners.
    auto mask = similarColorMask(*image, 0, 0, 0, nullptr, SelectionMode::Replace);
    ASSERT_TRUE(mask);
    EXPECT_EQ(rowsOf(*mask), (std::vector<std::string>{"xx.", ".x.", "..."})) << "diagonals are left out";
    // The channels differ by 200 - 10 = 190, so a tolerance of 190 takes in every pixel.
    auto wide = similarColorMask(*image, 0, 0, 190, nullptr, SelectionMode::Replace);
    EXPECT_EQ(rowsOf(*wide), (std::vector<std::string>{"xxx", "xxx", "xxx"}));
    // Adding from another pixel keeps the first; subtracting takes it away again.
    auto added = similarColorMask(*image, 2, 0, 0, mask.get(), SelectionMode::Add);
    EXPECT_EQ(rowsOf(*added), (std::vector<std::string>{"xxx", ".xx", "..."}));
    // Subtracting the A region seeded at (1, 1) removes (0, 0), (1, 0) and (1, 1), leaving only
    // the B column.
    auto taken = similarColorMask(*image, 1, 1, 0, added.get(), SelectionMode::Subtract);
    EXPECT_EQ(rowsOf(*taken), (std::vector<std::string>{"..x", "..x", "..."}));
}

TEST(SimilarColorMask, IndexedImagesComparePaletteColoursAndTransparencyStops)
{
    // Indices 1 and 2 hold the same colour; 3 another.
    auto image = filled(4, 1, 8, 0);
    {
        ImageLock lock(*image);
        lock.palette()[1] = lock.palette()[2] = PaletteEntry{50, 60, 70, 0};
        const uint8_t indices[] = {1, 2, 3, 1};
        std::copy(indices, indices + 4, lock.row(0));
    }
    // Comparison is by palette colour, so index 2 joins index 1, while index 3, grey (3, 3, 3)
    // from filled, stops the fill before the second index 1 at x 3.
    auto mask = similarColorMask(*image, 0, 0, 0, nullptr, SelectionMode::Replace);
    EXPECT_EQ(rowsOf(*mask), (std::vector<std::string>{"xx.."}));

    image->createMask();
    {
        ImageLock lock(*image);
        lock.mask()[0] = 0xB0; // pixels 0, 2 and 3 opaque, 1 transparent
    }
    EXPECT_TRUE(
        testing::givesNone(similarColorMask(*image, 1, 0, 255, nullptr, SelectionMode::Replace), ResultCode::Ok))
        << "a click on a transparent pixel selects nothing";
    // Even tolerance 255 cannot cross the transparent pixel 1, so pixels 2 and 3 stay out.
    auto stopped = similarColorMask(*image, 0, 0, 255, nullptr, SelectionMode::Replace);
    EXPECT_EQ(rowsOf(*stopped), (std::vector<std::string>{"x..."})) << "a transparent pixel is a wall";
}

TEST(SplitBySelection, LiftsThePixelsAndLeavesAHole)
{
    auto image = filled(4, 3, 8, 6);
    auto mask = maskOf({"....", ".xx.", ".x.."});
    const SplitSelection split = splitBySelection(*image, *mask);
    ASSERT_EQ(split.code, ResultCode::Ok);
    ASSERT_TRUE(split.lifted && split.rest);
    // The lifted image is cut to the bounds of the selected pixels (1, 1), (2, 1) and (1, 2), so
    // its unselected corner is transparent; the rest keeps the full size with holes where pixels
    // were lifted.
    EXPECT_EQ(split.liftedBounds, (Rect{1, 1, 3, 3}));
    EXPECT_EQ(opacityOf(*split.lifted), (std::vector<std::string>{"oo", "o."}));
    EXPECT_EQ(opacityOf(*split.rest), (std::vector<std::string>{"oooo", "o..o", "o.oo"}));
    EXPECT_EQ(split.restBounds, (Rect{0, 0, 4, 3}));
    // Index 3 is the lifted image's pixel (1, 1), its unselected corner.
    EXPECT_EQ(testing::indicesOf(*split.lifted)[3], 0) << "an unselected pixel keeps colour 0";

    // A whole rectangle lifted keeps no mask; what stays shrinks.
    const SplitSelection top = splitBySelection(*image, *maskOf({"xxxx", "xxxx", "...."}));
    EXPECT_FALSE(top.lifted->hasMask());
    // With the top two rows lifted only row 2 stays, so restBounds narrows to y 2 to 3.
    EXPECT_EQ(top.restBounds, (Rect{0, 2, 4, 3}));

    const SplitSelection none = splitBySelection(*image, *maskOf({"....", "....", "...."}));
    EXPECT_EQ(none.code, ResultCode::Ok);
    // An empty selection is not an error: the code is Ok but nothing is lifted.
    EXPECT_FALSE(none.lifted);
}

} // namespace
} // namespace quill
