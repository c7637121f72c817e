#include "bench/bench_images.h"

#include <algorithm>

namespace quill::bench {

namespace {
uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}
} // namespace

std::unique_ptr<RasterImage> photo24(int width, int height)
{
    auto image = RasterImage::make(width, height, 24);
    ImageLock lock(*image);
    uint32_t state = 1;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = lock.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const int noise = int(nextRandom(state) & 15) - 8;
            p[0] = uint8_t(std::clamp(x * 255 / width + noise, 0, 255));
            p[1] = uint8_t(std::clamp(y * 255 / height + noise, 0, 255));
            p[2] = uint8_t(std::clamp((x + y) * 255 / (width + height) - noise, 0, 255));
        }
    }
    return image;
}

std::unique_ptr<RasterImage> screen8(int width, int height)
{
    auto image = RasterImage::make(width, height, 8);
    ImageLock lock(*image);
    for (int i = 0; i < 256; ++i)
        lock.palette()[i] = PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    uint32_t state = 7;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = lock.row(y);
        for (int x = 0; x < width; ++x) {
            const bool speckle = (y / 16) % 3 == 1 && (nextRandom(state) & 3) == 0;
            row[x] = speckle ? uint8_t(nextRandom(state)) : uint8_t((x / 200 + y / 120) * 5);
        }
    }
    return image;
}

} // namespace quill::bench
