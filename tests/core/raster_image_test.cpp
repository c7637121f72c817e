/*
 * Tests RasterImage: packed row sizes for each depth, refusal of bad sizes and depths, counted
 * pixel locks, mask states, cropping, palette searches, hit testing and deep copies, along with
 * the bit and nibble helpers from pixel_access. Pixel, palette and mask memory is reached through
 * ImageLock or ConstImageLock, which lock on construction and unlock on destruction, and pixels()
 * is null while no lock is held.
 */
#include "core/raster_image.h"

#include <gtest/gtest.h>

#include "core/pixel_access.h"

namespace quill {
namespace {

TEST(RasterImage, RowBytesArePackedWithoutPadding)
{
    struct Case {
        int width, bpp, rowBytes;
    } cases[] = {{9, 1, 2}, {8, 1, 1}, {3, 4, 2}, {4, 4, 2}, {5, 8, 5}, {5, 24, 15}, {1, 1, 1}};
    for (const auto& c : cases) {
        RasterImage image;
        ASSERT_TRUE(image.create(c.width, 2, c.bpp));
        EXPECT_EQ(image.rowBytes(), c.rowBytes) << c.width << "x" << c.bpp;
        // Indexed depths have 2 to the power of the depth palette entries, and 24-bit images have
        // none.
        EXPECT_EQ(image.paletteSize(), c.bpp == 24 ? 0 : 1 << c.bpp);
    }
}

TEST(RasterImage, RefusedCreateLeavesImageUnchanged)
{
    RasterImage image;
    ASSERT_TRUE(image.create(7, 5, 8));
    struct Case {
        int w, h, bpp;
    } refused[] = {{0, 10, 8},   {10, 0, 8},  {-1, 10, 8},   {10, 10, 16},
                   {10, 10, 32}, {10, 10, 2}, {32768, 1, 8}, {1, 32768, 1}};
    // Depths 2, 16 and 32 are refused just like sides of 0, -1 or 32768; 32767 is accepted below
    // as the largest side.
    for (const auto& c : refused) {
        EXPECT_FALSE(image.create(c.w, c.h, c.bpp)) << c.w << "x" << c.h << "x" << c.bpp;
        EXPECT_EQ(image.width(), 7);
        EXPECT_EQ(image.height(), 5);
        EXPECT_EQ(image.bitsPerPixel(), 8);
    }
    EXPECT_TRUE(image.create(32767, 1, 24));
}

TEST(RasterImage, LocksAreCountedAndGuardPairsThem)
{
    RasterImage image;
    // An image with no pixels cannot be locked.
    EXPECT_FALSE(image.lockPixels());
    ASSERT_TRUE(image.create(4, 4, 8));
    EXPECT_EQ(image.pixels(), nullptr);
    {
        ConstImageLock outer(image);
        ConstImageLock inner(image);
        EXPECT_EQ(image.pixelLockCount(), 2);
        EXPECT_NE(outer.pixels(), nullptr);
        EXPECT_NE(outer.palette(), nullptr);
        // No mask was created, so the lock's mask pointer is null.
        EXPECT_EQ(outer.mask(), nullptr);
    }
    EXPECT_EQ(image.pixelLockCount(), 0);
    EXPECT_EQ(image.pixels(), nullptr);
    image.unlockPixels(); // unbalanced unlock does nothing
    EXPECT_EQ(image.pixelLockCount(), 0);
}

TEST(PixelAccess, BitAndNibblePositions)
{
    uint8_t row[2] = {};
    setBit(row, 0, 1);
    EXPECT_EQ(row[0], 0x80);
    // Bit 9 sits in byte 1 at the second-highest position, 0x40; bits are counted from the most
    // significant bit.
    setBit(row, 9, 3); // only the lowest bit is written
    EXPECT_EQ(row[1], 0x40);
    EXPECT_EQ(getBit(row, 9), 1);
    // The lowest bit of 2 is 0, so bit 0 is cleared.
    setBit(row, 0, 2);
    EXPECT_EQ(row[0], 0x00);

    uint8_t nibbles[2] = {0xAB, 0xCD};
    // Even nibble indexes are the high half of a byte and odd indexes the low half.
    EXPECT_EQ(getNibble(nibbles, 0), 0xA);
    EXPECT_EQ(getNibble(nibbles, 3), 0xD);
    // 0x1F is cut to its low nibble, F, which is written into the low half of byte 0.
    setNibble(nibbles, 1, 0x1F);
    EXPECT_EQ(nibbles[0], 0xAF);
    setNibble(nibbles, 2, 0x2);
    EXPECT_EQ(nibbles[1], 0x2D);
    // The third argument weights the first value: 128 gives about half of 255 plus half of 0, and
    // 0 gives the second value alone.
    EXPECT_EQ(blendByte(255, 0, 128), 128);
    EXPECT_EQ(blendByte(10, 200, 0), 200);
    EXPECT_EQ(luminance(255, 255, 0), 229);
}

RasterImage grayImage()
{
    RasterImage image;
    image.create(2, 2, 8);
    ImageLock lock(image);
    // Each entry i is the gray (i, i, i), an ascending ramp over all 256 entries.
    for (int i = 0; i < 256; ++i)
        lock.palette()[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return image;
}

TEST(RasterImage, GrayRampTest)
{
    RasterImage ramp = grayImage();
    EXPECT_TRUE(ramp.testGrayRamp());
    EXPECT_TRUE(ramp.isGrayRamp());

    RasterImage almost = grayImage();
    {
        ImageLock lock(almost);
        // One channel off by one in a single entry is enough to fail the test.
        lock.palette()[200].red = 201;
    }
    EXPECT_FALSE(almost.testGrayRamp());

    RasterImage descending = grayImage();
    {
        ImageLock lock(descending);
        for (int i = 0; i < 256; ++i)
            lock.palette()[i] = PaletteEntry{uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0};
    }
    // A palette that is all gray but in descending order also fails, so the ramp has to ascend
    // from index 0.
    EXPECT_FALSE(descending.testGrayRamp());

    RasterImage fourBit;
    fourBit.create(2, 2, 4);
    // A 4-bit image, with its palette left as created, fails as well.
    EXPECT_FALSE(fourBit.testGrayRamp());
}

TEST(RasterImage, MaskStates)
{
    struct Case {
        int bpp;
        uint8_t fill;
        MaskState want;
    } cases[] = {{24, 128, MaskState::Mixed},  {24, 255, MaskState::Opaque},      {24, 0, MaskState::Transparent},
                 {8, 0xFF, MaskState::Opaque}, {8, 0x00, MaskState::Transparent}, {1, 0xF0, MaskState::Mixed}};
    for (const auto& c : cases) {
        RasterImage image;
        image.create(11, 3, c.bpp); // 11 wide: bit masks have a partial last byte
        ASSERT_TRUE(image.createMask());
        ImageLock lock(image);
        // Every mask byte gets the fill: 24-bit masks hold one byte per pixel, so 128 is partly
        // transparent, while 8-bit and 1-bit masks hold one bit per pixel, so 0xF0 mixes set and
        // clear bits.
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < image.maskRowBytes(); ++i)
                lock.maskRow(y)[i] = c.fill;
        EXPECT_EQ(image.maskState(), c.want) << c.bpp << " " << int(c.fill);
    }
    RasterImage plain;
    plain.create(2, 2, 24);
    // Without a mask the state is None rather than Opaque.
    EXPECT_EQ(plain.maskState(), MaskState::None);

    // Padding bits past the width do not count.
    RasterImage padded;
    padded.create(9, 1, 1);
    padded.createMask();
    {
        ImageLock lock(padded);
        lock.mask()[0] = 0xFF;
        // 0x80 sets pixel 8, the only real pixel in byte 1, and its seven padding bits stay clear.
        lock.mask()[1] = 0x80;
    }
    EXPECT_EQ(padded.maskState(), MaskState::Opaque);
}

TEST(RasterImage, CropCopiesPixelsPaletteAndMask)
{
    RasterImage image;
    image.create(10, 10, 4);
    image.createMask();
    {
        ImageLock lock(image);
        lock.palette()[3] = PaletteEntry{1, 2, 3, 0};
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                // Each pixel's nibble is (x + y) & 15 and its mask bit is set from x = 5 on, so
                // the crop's expected values can be worked out from source coordinates.
                setNibble(lock.row(y), x, (x + y) & 15);
                setBit(lock.maskRow(y), x, x >= 5);
            }
    }
    // Here Rect {3, 2, 8, 5} has exclusive right and bottom edges, which gives 5 x 3.
    auto cropped = image.crop(Rect{3, 2, 8, 5});
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->width(), 5);
    EXPECT_EQ(cropped->height(), 3);
    ConstImageLock lock(*cropped);
    EXPECT_EQ(lock.palette()[3], (PaletteEntry{1, 2, 3, 0}));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Cropped pixel (x, y) is source pixel (x + 3, y + 2).
            EXPECT_EQ(getNibble(lock.row(y), x), (x + 3 + y + 2) & 15);
            EXPECT_EQ(getBit(lock.maskRow(y), x), x + 3 >= 5);
        }
}

TEST(RasterImage, CropEdgeCases)
{
    RasterImage image;
    image.create(4, 4, 24);
    {
        ImageLock lock(image);
        std::fill(lock.pixels(), lock.pixels() + image.pixelBytes(), 0x77);
    }
    // A right edge equal to the left edge gives zero width and no image.
    EXPECT_EQ(image.crop(Rect{2, 3, 2, 9}), nullptr);
    auto outside = image.crop(Rect{-1, 0, 4, 4}); // negative left: nothing copied
    ASSERT_TRUE(outside);
    // The result still has the full requested size of 5 x 4, with every byte zero.
    EXPECT_EQ(outside->width(), 5);
    EXPECT_EQ(outside->height(), 4);
    ConstImageLock lock(*outside);
    for (size_t i = 0; i < outside->pixelBytes(); ++i)
        ASSERT_EQ(lock.pixels()[i], 0);
    auto beyond = image.crop(Rect{2, 2, 6, 6}); // reaching past right/bottom: outside part zero
    ASSERT_TRUE(beyond);
    ConstImageLock b(*beyond);
    // Byte 0 of row 0 is source pixel (2, 2); byte 6 starts cropped pixel 2, which is source x =
    // 4, past the 4-wide image, and row 3 is source y = 5, past the bottom.
    EXPECT_EQ(b.row(0)[0], 0x77);
    EXPECT_EQ(b.row(0)[6], 0x00);
    EXPECT_EQ(b.row(3)[0], 0x00);
}

TEST(RasterImage, PaletteSearchesAndHitTest)
{
    RasterImage image;
    image.create(3, 1, 4);
    {
        ImageLock lock(image);
        lock.palette()[5] = PaletteEntry{10, 20, 30, 0};
        lock.palette()[9] = PaletteEntry{10, 20, 30, 0};
        for (int x = 0; x < 3; ++x)
            setNibble(lock.row(0), x, x); // uses 0, 1, 2
    }
    // Entries 5 and 9 hold the same colour and the lower index is returned; -1 means no entry
    // matches.
    EXPECT_EQ(image.findPaletteColor(10, 20, 30), 5);
    EXPECT_EQ(image.findPaletteColor(10, 20, 31), -1);
    // The pixels use indexes 0, 1 and 2, so 3 is the lowest index that no pixel uses.
    EXPECT_EQ(image.findUnusedIndex(), 3);

    RasterImage full;
    full.create(2, 1, 1);
    {
        ImageLock lock(full);
        setBit(lock.row(0), 1, 1);
    }
    // Two 1-bit pixels with values 0 and 1 use both palette entries, leaving none free.
    EXPECT_EQ(full.findUnusedIndex(), std::nullopt);
    RasterImage rgb;
    rgb.create(1, 1, 24);
    EXPECT_EQ(rgb.findPaletteColor(0, 0, 0), -1);
    // A 24-bit image has no palette, so both searches find nothing.
    EXPECT_EQ(rgb.findUnusedIndex(), std::nullopt);

    EXPECT_TRUE(image.hitTest(2, 0));
    EXPECT_FALSE(image.hitTest(3, 0));
    // Points outside the 3 x 1 image miss, and points inside hit while there is no mask.
    EXPECT_FALSE(image.hitTest(-1, 0));
    image.createMask();
    // A new mask is all transparent, so the same pixel now misses.
    EXPECT_FALSE(image.hitTest(0, 0));
}

TEST(RasterImage, DeepCopyIsIndependent)
{
    RasterImage image;
    image.create(3, 2, 24);
    image.createMask();
    {
        ImageLock lock(image);
        lock.row(1)[8] = 42;
        lock.maskRow(1)[2] = 99;
    }
    // The copy gets its own pixels and mask, so changing the original afterwards leaves the copy
    // at 42.
    RasterImage copy(image);
    {
        ImageLock lock(image);
        lock.row(1)[8] = 1;
    }
    ConstImageLock lock(copy);
    EXPECT_EQ(lock.row(1)[8], 42);
    EXPECT_EQ(lock.maskRow(1)[2], 99);
    // clear zeroes the pixels and the mask but keeps the size, so row 1 can still be read.
    image.clear();
    ConstImageLock cleared(image);
    EXPECT_EQ(cleared.row(1)[8], 0);
    EXPECT_EQ(cleared.maskRow(1)[2], 0);
}

} // namespace
} // namespace quill
