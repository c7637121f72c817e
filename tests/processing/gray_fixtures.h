// Small 8-bit gray images for the geometry and filter tests.
#pragma once

#include <memory>
#include <vector>

#include "core/raster_image.h"

namespace quill::testing {

// Gives an 8-bit image the gray ramp palette (entry i = (i, i, i)).
inline void setGrayRamp(RasterImage& image)
{
    ImageLock lock(image);
    for (int i = 0; i < 256; ++i)
        lock.palette()[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    image.testGrayRamp();
}

// A gray image with the given levels, row by row.
inline std::unique_ptr<RasterImage> makeGrayImage(int width, int height, const std::vector<uint8_t>& levels)
{
    auto image = RasterImage::make(width, height, 8);
    setGrayRamp(*image);
    ImageLock lock(*image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            lock.row(y)[x] = levels[size_t(y * width + x)];
    return image;
}

} // namespace quill::testing
