// Resampling, rotation and convolution on a 4000 x 3000 photo-like image.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "processing/filters.h"
#include "processing/resample.h"
#include "processing/rotate.h"

namespace {

using namespace quill;

// Smooth gradients with texture: neither flat (which would flatter the
// filters) nor noise.
const RasterImage& sourceImage()
{
    // Built once on first use and shared by every benchmark, so its generation is never timed. Red
    // ramps 0..255 across x (x*255/3999 reaches 255 at x = 3999) and green ramps down y. Blue is
    // 128 ± 100·sin·cos, so it stays within 28..228.
    static const std::unique_ptr<RasterImage> image = [] {
        auto out = RasterImage::make(4000, 3000, 24);
        ImageLock lock(*out);
        for (int y = 0; y < 3000; ++y) {
            uint8_t* row = lock.row(y);
            for (int x = 0; x < 4000; ++x) {
                row[3 * x] = uint8_t(x * 255 / 3999);
                row[3 * x + 1] = uint8_t(y * 255 / 2999);
                row[3 * x + 2] = uint8_t(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.07));
            }
        }
        return out;
    }();
    return *image;
}

void resize(benchmark::State& state, int width, int height)
{
    const RasterImage& src = sourceImage();
    // The benchmark's argument selects the method, and DenseRange(1, 4) registers one run for each
    // of the four values.
    const auto method = ResampleMethod(state.range(0));
    for (auto _ : state) {
        auto out = ResizeFiltered(src, width, height, method);
        benchmark::DoNotOptimize(out.get());
    }
}

// A quarter of each side, from 4000 x 3000 down to 1000 x 750.
void BM_ResizeDown(benchmark::State& state) { resize(state, 1000, 750); }
// Double each side, from 4000 x 3000 up to 8000 x 6000, four times the pixel count.
void BM_ResizeUp(benchmark::State& state) { resize(state, 8000, 6000); }

void BM_Rotate30(benchmark::State& state)
{
    for (auto _ : state) {
        auto out = RotateImage(sourceImage(), 30);
        benchmark::DoNotOptimize(out.get());
    }
}

void BM_Kernel(benchmark::State& state)
{
    for (auto _ : state) {
        auto out = ApplyKernel(sourceImage(), int(state.range(0)));
        benchmark::DoNotOptimize(out.get());
    }
}

// 1 linear (triangle), 2 bilinear (bell), 3 bicubic (B-spline), 4 Lanczos 3.
BENCHMARK(BM_ResizeDown)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeUp)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate30)->Unit(benchmark::kMillisecond);
// 3 blur, 1 sharpen.
BENCHMARK(BM_Kernel)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// Google Benchmark's macro supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
