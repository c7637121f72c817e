// Small images built from literal pixel lists, and what an indexed image holds
// (indices, palette), for the colour and codec tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/pixel_access.h"
#include "core/raster_image.h"

namespace quill::testing {

inline PaletteEntry rgb(int r, int g, int b) { return PaletteEntry{uint8_t(b), uint8_t(g), uint8_t(r), 0}; }

// A 24-bit image from RGB triples, row by row.
inline std::unique_ptr<RasterImage> rgbImage(int width, int height, const std::vector<uint8_t>& triples)
{
    auto image = RasterImage::make(width, height, 24);
    ImageLock lock(*image);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < 3 * width; ++i)
            lock.row(y)[i] = triples[size_t(y * 3 * width + i)];
    return image;
}

inline std::unique_ptr<RasterImage> uniformRgb(int width, int height, int r, int g, int b)
{
    std::vector<uint8_t> triples(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < triples.size(); i += 3) {
        triples[i] = uint8_t(r);
        triples[i + 1] = uint8_t(g);
        triples[i + 2] = uint8_t(b);
    }
    return rgbImage(width, height, triples);
}

// An indexed image from its palette (the rest zero) and its indices.
inline std::unique_ptr<RasterImage>
indexedImage(int width, int height, int bpp, const std::vector<PaletteEntry>& palette, const std::vector<int>& indices)
{
    auto image = RasterImage::make(width, height, bpp);
    ImageLock lock(*image);
    for (size_t i = 0; i < palette.size(); ++i)
        lock.palette()[i] = palette[i];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setIndex(lock.row(y), x, bpp, indices[size_t(y * width + x)]);
    return image;
}

// The palette index of every pixel of an indexed image, row by row.
inline std::vector<int> indicesOf(const RasterImage& image)
{
    std::vector<int> out;
    ConstImageLock lock(image);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(getIndex(lock.row(y), x, image.bitsPerPixel()));
    return out;
}

// Makes entries 0 and 1 of an image's palette black and white: how formats
// that store 1-bit pictures without colours give them back.
inline void setBlackAndWhite(RasterImage& image)
{
    ImageLock lock(image);
    lock.palette()[0] = PaletteEntry{0, 0, 0, 0};
    lock.palette()[1] = PaletteEntry{255, 255, 255, 0};
}

inline std::vector<PaletteEntry> paletteOf(const RasterImage& image)
{
    ConstImageLock lock(image);
    return std::vector<PaletteEntry>(lock.palette(), lock.palette() + image.paletteSize());
}

// Sets the mask bit / byte of one pixel (creating an all-opaque mask first).
inline void setOpacity(RasterImage& image, int x, int y, int opacity)
{
    if (!image.hasMask()) {
        image.createMask();
        ImageLock lock(image);
        for (int yy = 0; yy < image.height(); ++yy)
            for (int xx = 0; xx < image.width(); ++xx) {
                if (image.bitsPerPixel() == 24)
                    lock.maskRow(yy)[xx] = 255;
                else
                    setBit(lock.maskRow(yy), xx, 1);
            }
    }
    ImageLock lock(image);
    if (image.bitsPerPixel() == 24)
        lock.maskRow(y)[x] = uint8_t(opacity);
    else
        setBit(lock.maskRow(y), x, opacity != 0);
}

} // namespace quill::testing
