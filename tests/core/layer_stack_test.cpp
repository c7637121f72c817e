/*
 * Tests LayerStack, which places images at offsets on a canvas and blends them bottom to top in
 * the order they were added. beginAll must succeed before composite or compositeColumns is called,
 * and endAll follows; render takes and releases its own locks. The tests cover the over-blend
 * arithmetic at partial opacity, indexed images with bit masks, layer bounds and the empty stack,
 * and check that the row compositor matches the single-pixel one.
 */
#include "core/layer_stack.h"

#include <gtest/gtest.h>

#include "tests/support/image_helpers.h"

namespace quill {
namespace {

// A 24-bit image of one colour with a uniform byte mask (255 = no mask).
RasterImage solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t opacity)
{
    RasterImage image;
    image.create(w, h, 24);
    // Opacity 255 leaves the image without a mask, which blends as fully opaque.
    if (opacity != 255)
        image.createMask();
    ImageLock lock(image);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            lock.row(y)[3 * x] = r;
            lock.row(y)[3 * x + 1] = g;
            lock.row(y)[3 * x + 2] = b;
            if (opacity != 255)
                lock.maskRow(y)[x] = opacity;
        }
    return image;
}

TEST(LayerStack, CompositeOverArithmetic)
{
    struct Case {
        uint8_t topOpacity, bottomOpacity;
        LayerSample want;
    } cases[] = {
        // N = 128 + 255 - 128 = 255; red = (200*128 + 100*255 - 128*255*100/255) / 255 = 150
        {128, 255, {255, 150, 0, 0}},
        {255, 255, {255, 200, 0, 0}},
        {0, 255, {255, 100, 0, 0}},
        {0, 0, {0, 0, 0, 0}},
        // m = 100*100/255 = 39, N = 161; red = (200*100 + 100*100 - 100*100*100/255) / 161 = 161
        {100, 100, {161, 161, 0, 0}},
    };
    // Both layers cover the whole 2 x 2 canvas, so the sample at (1, 1) blends exactly these two
    // pixels, with top added last and so drawn over bottom.
    for (const auto& c : cases) {
        RasterImage bottom = solid(2, 2, 100, 0, 0, c.bottomOpacity);
        RasterImage top = solid(2, 2, 200, 0, 0, c.topOpacity);
        LayerStack stack(2, 2);
        stack.addImage(bottom, 0, 0);
        stack.addImage(top, 0, 0);
        ASSERT_TRUE(stack.beginAll());
        LayerSample s;
        EXPECT_TRUE(stack.composite(1, 1, s));
        stack.endAll();
        // When both layers are transparent (0/0), opacity and red both come out 0.
        EXPECT_EQ(s.opacity, c.want.opacity) << int(c.topOpacity) << "/" << int(c.bottomOpacity);
        EXPECT_EQ(s.red, c.want.red) << int(c.topOpacity) << "/" << int(c.bottomOpacity);
    }
}

TEST(LayerStack, IndexedLayersAndBitMasks)
{
    RasterImage indexed;
    indexed.create(2, 1, 8);
    indexed.createMask();
    {
        ImageLock lock(indexed);
        // The entry's first three fields come out in reverse order in the rendered bytes, so {3,
        // 2, 1} renders as 1, 2, 3.
        lock.palette()[7] = PaletteEntry{3, 2, 1, 0};
        lock.row(0)[0] = 7;
        lock.row(0)[1] = 7;
        lock.maskRow(0)[0] = 0x80; // pixel 0 opaque, pixel 1 transparent
    }
    RasterImage back = solid(2, 1, 9, 9, 9, 255);
    LayerStack stack(2, 1);
    stack.addImage(back, 0, 0);
    stack.addImage(indexed, 0, 0);
    uint8_t color[6];
    uint8_t opacity[2];
    // Rect {0, 0, 1, 0} is inclusive and covers both pixels of the row; the buffers hold three
    // colour bytes and one opacity byte per pixel.
    stack.render(Rect{0, 0, 1, 0}, color, 6, opacity, 2);
    EXPECT_EQ((std::vector<uint8_t>(color, color + 6)), (std::vector<uint8_t>{1, 2, 3, 9, 9, 9}));
    EXPECT_EQ(opacity[0], 255);
    // Pixel 1 is transparent in the indexed layer, so the opaque background shows there and keeps
    // the opacity at 255.
    EXPECT_EQ(opacity[1], 255);
    EXPECT_EQ(indexed.pixelLockCount(), 0); // render released its locks
}

TEST(LayerStack, BoundsAndEmptyStack)
{
    RasterImage a = solid(2, 2, 0, 0, 0, 255);
    RasterImage b = solid(3, 3, 0, 0, 0, 255);
    LayerStack stack(10, 10);
    LayerSample s;
    // With no layers, composite returns false and beginAll fails, so callers must check beginAll
    // before compositing.
    EXPECT_FALSE(stack.composite(0, 0, s));
    EXPECT_FALSE(stack.beginAll());
    stack.addImage(a, 0, 0);
    stack.addImage(b, 2, 2); // touches a only at a corner
    // Bounds use inclusive edges: a spans 0 to 1 and b spans 2 to 4, so their union is {0, 0, 4,
    // 4}.
    EXPECT_EQ(stack.unionBounds(), (Rect{0, 0, 4, 4}));
    EXPECT_EQ(stack.layer(1).bounds(), (Rect{2, 2, 4, 4}));
    ASSERT_TRUE(stack.beginAll());
    // Once the stack has begun, composite returns true even where no layer covers the point; only
    // the opacity shows the gap.
    EXPECT_TRUE(stack.composite(3, 0, s));
    EXPECT_EQ(s.opacity, 0); // outside both layers
    stack.endAll();
}

// The row compositor gives composite()'s bytes, for masked and unmasked
// layers of every depth overlapping in every way, on sparse and repeated
// columns (a reduced and a magnified view).
TEST(LayerStack, CompositeColumnsMatchesComposite)
{
    using testing::makePatternImage;
    std::vector<std::unique_ptr<RasterImage>> images;
    // Depths 24, 8, 4 and 1 cover each pixel format, and the 4-bit image is the one without a
    // mask.
    images.push_back(makePatternImage(9, 7, 24, 1, true));
    images.push_back(makePatternImage(6, 9, 8, 2, true));
    images.push_back(makePatternImage(11, 4, 4, 3, false));
    images.push_back(makePatternImage(5, 5, 1, 4, true));
    images.push_back(makePatternImage(7, 6, 24, 5, true));
    // Negative and distant offsets make the layers hang over every edge of the canvas.
    const int16_t positions[][2] = {{0, 0}, {3, -2}, {-4, 2}, {6, 5}, {2, 1}};
    LayerStack stack(12, 10);
    for (size_t i = 0; i < images.size(); ++i)
        stack.addImage(*images[i], positions[i][0], positions[i][1]);
    ASSERT_TRUE(stack.beginAll());
    // Columns outside 0 to 11, repeated columns and widely spaced ones are all tried; the rows run
    // from -3 to 12, past both edges of the canvas as well.
    const std::vector<std::vector<int32_t>> columnSets = {
        {-3, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14},
        {0, 0, 0, 4, 4, 9, 9, 9},
        {1, 5, 11},
    };
    for (const auto& columns : columnSets)
        for (int y = -3; y < 13; ++y) {
            std::vector<LayerSample> row(columns.size());
            stack.compositeColumns(y, columns.data(), int(columns.size()), row.data());
            for (size_t c = 0; c < columns.size(); ++c) {
                LayerSample want;
                stack.composite(columns[c], y, want);
                const LayerSample& have = row[c];
                // ASSERT stops at the first mismatch, so one bad pixel gives one message instead
                // of hundreds.
                ASSERT_TRUE(have.opacity == want.opacity && have.red == want.red && have.green == want.green &&
                            have.blue == want.blue)
                    << "at " << columns[c] << "," << y << ": have " << int(have.opacity) << "/" << int(have.red)
                    << "," << int(have.green) << "," << int(have.blue) << ", want " << int(want.opacity) << "/"
                    << int(want.red) << "," << int(want.green) << "," << int(want.blue);
            }
        }
    stack.endAll();
}

} // namespace
} // namespace quill
