// Binary PPM (P6, maxval 255) in the simplest way, for the benchmark drivers:
// neutral input and output that every peer tool reads and writes.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/pixel_access.h"
#include "core/raster_image.h"

namespace quill::bench {

// Reads only P6 with maxval 255. Returns null when the file cannot be opened, the header does not
// match, or there are fewer pixel bytes than the image needs.
inline std::unique_ptr<RasterImage> readPpm(const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return nullptr;
    int width = 0, height = 0, maxval = 0;
    std::unique_ptr<RasterImage> image;
    // A space in the fscanf format matches any run of whitespace between the fields. The fgetc
    // then consumes the single byte after maxval, so the read that follows starts at the first
    // pixel byte.
    if (std::fscanf(f, "P6 %d %d %d", &width, &height, &maxval) == 3 && maxval == 255 && std::fgetc(f) != EOF)
        image = RasterImage::make(width, height, 24);
    if (image) {
        ImageLock lock(*image);
        if (std::fread(lock.pixels(), 1, image->pixelBytes(), f) != image->pixelBytes())
            image.reset();
    }
    std::fclose(f);
    return image;
}

// Any depth, written as its colours.
inline bool writePpm(const char* path, const RasterImage& image)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", image.width(), image.height());
    ConstImageLock lock(image);
    const int w = image.width();
    const int bpp = image.bitsPerPixel();
    std::vector<uint8_t> rgb(size_t(w) * 3);
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = lock.row(y);
        // 24-bit rows are copied directly. Every other depth is expanded pixel by pixel through
        // getIndex and the palette.
        if (bpp == 24) {
            std::memcpy(rgb.data(), row, size_t(w) * 3);
        } else {
            for (int x = 0; x < w; ++x) {
                const PaletteEntry& e = lock.palette()[getIndex(row, x, bpp)];
                rgb[3 * size_t(x)] = e.red;
                rgb[3 * size_t(x) + 1] = e.green;
                rgb[3 * size_t(x) + 2] = e.blue;
            }
        }
        std::fwrite(rgb.data(), 1, rgb.size(), f);
    }
    // fclose flushes the buffered rows, so its result also reports a failed final write.
    return std::fclose(f) == 0;
}

} // namespace quill::bench
