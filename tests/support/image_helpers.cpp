/*
 * Builds deterministic test images and compares images in gtest assertions. makePatternImage runs
 * its own seeded pseudo-random sequence, so the same arguments give the same palette, pixels and
 * mask. toRgb and toOpacity flatten any depth into row-major RGB triples and per-pixel opacity.
 * sameColors, sameRgb and sameImage compare images and report the first difference as have/want.
 */
#include "tests/support/image_helpers.h"

#include <cstdlib>
#include <sstream>

#include "core/pixel_access.h"

namespace quill::testing {

namespace {
uint32_t nextRandom(uint32_t& state)
{
    // Linear congruential step in 32-bit unsigned arithmetic, wrapping modulo 2^32. The low bits
    // of such a sequence cycle quickly, so only the upper 24 bits are returned.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}
} // namespace

std::unique_ptr<RasterImage> makePatternImage(int width, int height, int bitsPerPixel, uint32_t seed, bool withMask)
{
    auto image = RasterImage::make(width, height, bitsPerPixel);
    if (!image)
        return nullptr;
    if (withMask)
        image->createMask();
    uint32_t state = seed;
    ImageLock lock(*image);
    for (int i = 0; i < image->paletteSize(); ++i)
        lock.palette()[i] =
            PaletteEntry{uint8_t(nextRandom(state)), uint8_t(nextRandom(state)), uint8_t(nextRandom(state)), 0};
    for (int y = 0; y < height; ++y) {
        uint8_t* row = lock.row(y);
        for (int x = 0; x < width; ++x) {
            // Smooth gradients with some noise, so that runs and literals both occur.
            const uint32_t noise = nextRandom(state);
            // About one pixel in eight (low three noise bits zero) gets a large jump on top of the
            // gradient. The sum is cut to a byte for 24-bit and masked to the depth for indexed
            // images: at 4 bits, v=20 becomes index 4.
            const int v = ((x / 3 + y / 2) + ((noise & 7) == 0 ? int(noise >> 4) : 0));
            if (bitsPerPixel == 24) {
                // Red runs 0..255 across the width and green down the height. max(1, ...) keeps a
                // one-pixel-wide or one-pixel-tall image from dividing by zero.
                row[3 * x] = uint8_t(x * 255 / std::max(1, width - 1));
                row[3 * x + 1] = uint8_t(y * 255 / std::max(1, height - 1));
                row[3 * x + 2] = uint8_t(v);
            } else {
                setIndex(row, x, bitsPerPixel, v & ((1 << bitsPerPixel) - 1));
            }
            if (withMask) {
                uint8_t* maskRow = lock.maskRow(y);
                // Opacity pattern: (0,0) gives 0, and (2,3) gives 128 since 8%7=1 and 5%5=0. (1,2)
                // gives 255. Indexed masks hold one bit, so 128 counts as opaque.
                const int opacity = ((x + 2 * y) % 7 == 0) ? 0 : ((x + y) % 5 == 0 ? 128 : 255);
                if (bitsPerPixel == 24)
                    maskRow[x] = uint8_t(opacity);
                else
                    setBit(maskRow, x, opacity != 0);
            }
        }
    }
    return image;
}

std::vector<uint8_t> toRgb(const RasterImage& image)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(image.width()) * size_t(image.height()) * 3);
    ConstImageLock lock(image);
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = lock.row(y);
        for (int x = 0; x < image.width(); ++x) {
            if (image.bitsPerPixel() == 24) {
                rgb.insert(rgb.end(), row + 3 * x, row + 3 * x + 3);
            } else {
                // Indexed pixels are replaced by their palette colour, so images of different
                // depth compare equal when they show the same colours.
                const PaletteEntry& e = lock.palette()[getIndex(row, x, image.bitsPerPixel())];
                rgb.insert(rgb.end(), {e.red, e.green, e.blue});
            }
        }
    }
    return rgb;
}

std::vector<uint8_t> toOpacity(const RasterImage& image)
{
    std::vector<uint8_t> out(size_t(image.width()) * size_t(image.height()), 255);
    ConstImageLock lock(image);
    // Without a mask every pixel stays at 255. With one, 24-bit images keep the byte and other
    // depths map the bit to 0 or 255.
    if (!lock.mask())
        return out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out[size_t(y) * size_t(image.width()) + size_t(x)] =
                image.bitsPerPixel() == 24 ? lock.maskRow(y)[x] : (getBit(lock.maskRow(y), x) ? 255 : 0);
    return out;
}

::testing::AssertionResult sameRgb(const std::vector<uint8_t>& have, const std::vector<uint8_t>& want, int width,
                                   int height, int tolerance, int* largestDifference)
{
    const size_t n = size_t(width) * size_t(height) * 3;
    // Both sizes must equal the dimensions before the loop, so the loop only indexes within both
    // vectors.
    if (have.size() != n || want.size() != n)
        return ::testing::AssertionFailure() << "pixel data sizes: have " << have.size() << ", want " << want.size();
    int largest = 0;
    size_t firstBad = n;
    for (size_t i = 0; i < n; ++i) {
        const int d = std::abs(int(have[i]) - int(want[i]));
        largest = std::max(largest, d);
        // The scan goes on after the first bad byte, so largest covers the whole buffer while
        // firstBad keeps the earliest position.
        if (d > tolerance && firstBad == n)
            firstBad = i;
    }
    if (largestDifference)
        *largestDifference = largest;
    if (firstBad == n)
        return ::testing::AssertionSuccess();
    // Byte index to pixel: firstBad=22 with width 4 gives p=7, which is pixel (3, 1), channel 1.
    const size_t p = firstBad / 3;
    return ::testing::AssertionFailure() << "pixel (" << p % size_t(width) << ", " << p / size_t(width) << ") channel "
                                         << firstBad % 3 << ": have " << int(have[firstBad]) << ", want "
                                         << int(want[firstBad]) << " (largest difference " << largest << ")";
}

::testing::AssertionResult sameColors(const RasterImage& have, const RasterImage& want, int tolerance)
{
    if (have.width() != want.width() || have.height() != want.height())
        return ::testing::AssertionFailure() << "size: have " << have.width() << "x" << have.height() << ", want "
                                             << want.width() << "x" << want.height();
    // Size is checked here because sameRgb only sees flat buffers and would pass a 2x3 image
    // against a 3x2 one.
    return sameRgb(toRgb(have), toRgb(want), have.width(), have.height(), tolerance);
}

::testing::AssertionResult givesNone(const ImageResult& have, ResultCode want)
{
    if (have)
        return ::testing::AssertionFailure() << "have an image, want none with code " << toInt(want);
    if (have.code != want)
        return ::testing::AssertionFailure() << "have code " << toInt(have.code) << ", want " << toInt(want);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameImage(const RasterImage& have, const RasterImage& want)
{
    // Depth must match too, since the pixel loop below reads both images with the depth of have.
    if (have.width() != want.width() || have.height() != want.height() || have.bitsPerPixel() != want.bitsPerPixel())
        return ::testing::AssertionFailure()
               << "have " << have.width() << "x" << have.height() << "x" << have.bitsPerPixel() << ", want "
               << want.width() << "x" << want.height() << "x" << want.bitsPerPixel();
    ConstImageLock h(have);
    ConstImageLock w(want);
    // The fourth byte of a palette entry carries no meaning (formats that
    // cannot store it read it back as 0), so only the colours are compared.
    for (int i = 0; i < have.paletteSize(); ++i) {
        const PaletteEntry& a = h.palette()[i];
        const PaletteEntry& b = w.palette()[i];
        if (a.red != b.red || a.green != b.green || a.blue != b.blue)
            return ::testing::AssertionFailure()
                   << "palette entry " << i << ": have (" << int(a.red) << ", " << int(a.green) << ", " << int(a.blue)
                   << "), want (" << int(b.red) << ", " << int(b.green) << ", " << int(b.blue) << ")";
    }
    // 24-bit pixels are compared byte by byte and indexed ones by index. The same colour under
    // different indices fails here, though sameColors would pass it.
    for (int y = 0; y < have.height(); ++y)
        for (int x = 0; x < have.width(); ++x) {
            const int bpp = have.bitsPerPixel();
            if (bpp == 24) {
                for (int c = 0; c < 3; ++c)
                    if (h.row(y)[3 * x + c] != w.row(y)[3 * x + c])
                        return ::testing::AssertionFailure()
                               << "pixel (" << x << ", " << y << ") channel " << c << ": have "
                               << int(h.row(y)[3 * x + c]) << ", want " << int(w.row(y)[3 * x + c]);
            } else if (getIndex(h.row(y), x, bpp) != getIndex(w.row(y), x, bpp)) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << "): have index " << getIndex(h.row(y), x, bpp)
                       << ", want index " << getIndex(w.row(y), x, bpp);
            }
        }
    // Mask presence is compared separately because toOpacity reports a missing mask as all 255,
    // which an all-opaque mask would match.
    if (have.hasMask() != want.hasMask())
        return ::testing::AssertionFailure() << "mask: have " << have.hasMask() << ", want " << want.hasMask();
    const auto ho = toOpacity(have);
    const auto wo = toOpacity(want);
    for (size_t i = 0; i < ho.size(); ++i)
        if (ho[i] != wo[i])
            return ::testing::AssertionFailure()
                   << "opacity at (" << i % size_t(have.width()) << ", " << i / size_t(have.width()) << "): have "
                   << int(ho[i]) << ", want " << int(wo[i]);
    return ::testing::AssertionSuccess();
}

} // namespace quill::testing
