/*
 * Builds synthetic pictures from a fixed-seed linear congruential generator, so the same size
 * always yields the same pixels. photo24 mixes gradients with small noise. screen8 paints flat
 * blocks and bands of random speckles over a fixed 256-entry palette. scene24 layers a lit
 * background, sixty soft elliptical blobs and an interpolated value-noise texture, composing each
 * row in a double buffer before storing it.
 */
#include "bench/bench_images.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quill::bench {

namespace {
uint32_t nextRandom(uint32_t& state)
{
    // A 32-bit linear congruential step that wraps modulo 2^32. The low bits of such generators
    // repeat quickly, so only the top 24 bits are returned.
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
            // The noise is in -8..7. Blue subtracts it, so blue does not move together with red
            // and green.
            const int noise = int(nextRandom(state) & 15) - 8;
            // Example at width 4000: x = 2000 gives 2000 * 255 / 4000 = 127 before noise.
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
    // Fills every one of the 256 entries. i * 7 wraps in the uint8_t cast; for example, i = 40
    // gives 280, which is stored as 24.
    for (int i = 0; i < 256; ++i)
        lock.palette()[i] = PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    uint32_t state = 7;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = lock.row(y);
        for (int x = 0; x < width; ++x) {
            // Every third 16-row band (rows 16..31, 64..79, ...) gets a speckle on about one pixel
            // in four, with its index taken from a second draw. Elsewhere the value steps every
            // 200 columns and every 120 rows.
            const bool speckle = (y / 16) % 3 == 1 && (nextRandom(state) & 3) == 0;
            row[x] = speckle ? uint8_t(nextRandom(state)) : uint8_t((x / 200 + y / 120) * 5);
        }
    }
    return image;
}

std::unique_ptr<RasterImage> scene24(int width, int height)
{
    auto image = RasterImage::make(width, height, 24);
    // Returns null when the image cannot be made.
    if (!image)
        return nullptr;
    uint32_t state = 1;
    auto random = [&state] { return nextRandom(state); }; // 24 bits
    // random() stays below 2^24, so uniform returns values in [lo, hi).
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * double(random()) / double(1 << 24); };

    struct Blob {
        double cx, cy, rx, ry, soft;
        double color[3];
    };
    std::vector<Blob> blobs;
    for (int i = 0; i < 60; ++i) {
        Blob b{};
        b.cx = uniform(0, width);
        b.cy = uniform(0, height);
        b.rx = uniform(0.03, 0.25) * width;
        b.ry = uniform(0.03, 0.25) * height;
        b.soft = uniform(0.02, 0.4);
        for (double& c : b.color)
            c = uniform(10, 245);
        blobs.push_back(b);
    }
    // Value noise on a 24-pixel lattice: the "foliage" texture.
    const int cell = 24;
    // The +2 keeps the lx + 1 and ly + 1 lookups inside the lattice. Width 4000 gives 166 + 2 =
    // 168 columns, and x = 3999 reads columns 166 and 167.
    const int latticeW = width / cell + 2;
    const int latticeH = height / cell + 2;
    std::vector<float> lattice(size_t(latticeW) * size_t(latticeH) * 3);
    for (float& v : lattice)
        v = float(uniform(-40, 40));

    // One row of three doubles per pixel, refilled for each row before the blobs blend into it.
    std::vector<double> acc(size_t(width) * 3);
    ImageLock lock(*image);
    for (int y = 0; y < height; ++y) {
        const double fy = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / width;
            // Sky-to-ground lighting with a warm cast and a vignette.
            const double vignette = 1.0 - 0.5 * ((fx - 0.5) * (fx - 0.5) + (fy - 0.5) * (fy - 0.5));
            acc[3 * size_t(x)] = (90 + 120 * fy + 30 * std::sin(fx * 5.1)) * vignette;
            acc[3 * size_t(x) + 1] = (120 + 60 * std::cos(fy * 3.3 + fx * 2.0)) * vignette;
            acc[3 * size_t(x) + 2] = (200 - 150 * fy + 20 * std::sin(fx * 9.0 + fy)) * vignette;
        }
        for (const Blob& b : blobs) {
            const double dy = (y - b.cy) / b.ry;
            // Skips whole rows outside the blob's softened vertical reach.
            if (dy * dy >= 1.0 + b.soft * 3)
                continue;
            // Alpha is zero beyond 1 + soft radii, which is at most 1.4, so 1.5 radii covers the
            // whole edge; the span is clamped to the picture.
            const int x0 = std::max(0, int(b.cx - b.rx * 1.5));
            const int x1 = std::min(width, int(b.cx + b.rx * 1.5));
            for (int x = x0; x < x1; ++x) {
                const double dx = (x - b.cx) / b.rx;
                const double d = std::sqrt(dx * dx + dy * dy);
                // Alpha is 1 within 1 - soft radii, 0 beyond 1 + soft, and linear in between. For
                // example, soft 0.2 at d = 1 gives 0.2 / 0.4 = 0.5.
                const double alpha = std::clamp((1.0 + b.soft - d) / (2 * b.soft), 0.0, 1.0);
                if (alpha <= 0)
                    continue;
                const double shade = 0.75 + 0.25 * (dx - dy) * 0.5;
                for (int c = 0; c < 3; ++c) {
                    double& v = acc[3 * size_t(x) + size_t(c)];
                    v = v * (1 - alpha) + b.color[c] * shade * alpha;
                }
            }
        }
        const int ly = y / cell;
        const double ty = double(y % cell) / cell;
        uint8_t* row = lock.row(y);
        for (int x = 0; x < width; ++x) {
            const int lx = x / cell;
            const double tx = double(x % cell) / cell;
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int i, int j) {
                    return lattice[(size_t(j) * size_t(latticeW) + size_t(i)) * 3 + size_t(c)];
                };
                // Bilinear interpolation of the four lattice values around the pixel, giving a
                // texture within -40..40.
                const double texture = (at(lx, ly) * (1 - tx) + at(lx + 1, ly) * tx) * (1 - ty) +
                                       (at(lx, ly + 1) * (1 - tx) + at(lx + 1, ly + 1) * tx) * ty;
                // Per-channel sensor noise in -4..3.
                const double noise = double(int(random() & 7) - 4);
                const double v = acc[3 * size_t(x) + size_t(c)] + texture * 0.4 + noise;
                row[3 * x + c] = uint8_t(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return image;
}

} // namespace quill::bench
