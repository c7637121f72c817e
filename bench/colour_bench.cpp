// Colour conversions of a 4000 x 3000 photo-like scene: 256 adaptive colours
// with error diffusion, the web palette with pattern dither, and a 1-bit
// bitmap with error diffusion, plus the stages of the first on their own.
//
//   colour_bench                       runs the benchmarks
//   colour_bench --write-sample DIR    writes the scene as DIR/photo.ppm for the peer script
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <filesystem>

#include "bench/bench_images.h"
#include "bench/ppm_io.h"
#include "processing/adaptive_palette.h"
#include "processing/bitmap_convert.h"
#include "processing/indexed_convert.h"
#include "processing/palette_mapping.h"

namespace {

using namespace quill;

const RasterImage& photo()
{
    static const std::unique_ptr<RasterImage> image = bench::scene24(4000, 3000);
    return *image;
}

void convertToIndexed(benchmark::State& state, const IndexedOptions& options)
{
    const RasterImage& image = photo();
    for (auto _ : state) {
        auto out = ConvertToIndexedWith(image, options, {});
        benchmark::DoNotOptimize(out.get());
    }
}

// Maps the photo onto its own 256-colour adaptive palette, built once.
void mapTo256(benchmark::State& state, bool diffuse)
{
    PixelSource source(1);
    source.add(photo());
    std::array<PaletteEntry, 256> palette{};
    const int count = BuildAdaptivePalette(source, palette.data(), 256, 8).count;
    for (auto _ : state) {
        auto out = MapToPalette(photo(), count, palette.data(), diffuse);
        benchmark::DoNotOptimize(out.get());
    }
}

void BM_Adaptive256Diffusion(benchmark::State& state)
{
    convertToIndexed(state, IndexedOptions(PaletteKind::Adaptive, 256, DitherKind::Diffusion));
}

void BM_WebPattern(benchmark::State& state)
{
    convertToIndexed(state, IndexedOptions(PaletteKind::Web, 216, DitherKind::Pattern));
}

void BM_BitmapDiffusion(benchmark::State& state)
{
    const RasterImage& image = photo();
    for (auto _ : state) {
        auto out = ConvertToBitmap(image, BitmapMethod::ErrorDiffusion, 128);
        benchmark::DoNotOptimize(out.get());
    }
}

void BM_AdaptivePaletteOnly(benchmark::State& state)
{
    const RasterImage& image = photo();
    for (auto _ : state) {
        PixelSource source(1);
        source.add(image);
        std::array<PaletteEntry, 256> palette{};
        benchmark::DoNotOptimize(BuildAdaptivePalette(source, palette.data(), 256, 8));
    }
}

void BM_MapTo256Diffusion(benchmark::State& state) { mapTo256(state, true); }

void BM_MapTo256Plain(benchmark::State& state) { mapTo256(state, false); }
BENCHMARK(BM_MapTo256Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Adaptive256Diffusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebPattern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitmapDiffusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdaptivePaletteOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapTo256Diffusion)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-sample") == 0) {
        std::filesystem::create_directories(argv[2]);
        const std::string path = (std::filesystem::path(argv[2]) / "photo.ppm").string();
        return quill::bench::writePpm(path.c_str(), photo()) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
