// The cost of our JPEG wrapper: ReadJpeg and WriteJpeg on a 4000 x 3000
// picture against the bare library doing the same work (one scanline per
// call, data from memory, output to /dev/null). Both sides run the same
// library code, so the difference is the source/destination managers, the
// guarded calls, the size check, the image allocation and the callbacks.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "core/file_stream.h"
#include "core/raster_image.h"
#include "formats/jpeg/jpeg_codec.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth gradients with some texture, like a photograph.
const quill::RasterImage& picture()
{
    static const std::unique_ptr<quill::RasterImage> image = [] {
        auto im = quill::RasterImage::make(kWidth, kHeight, 24);
        quill::ImageLock lock(*im);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = lock.row(y);
            for (int x = 0; x < kWidth; ++x) {
                row[3 * x] = uint8_t(x * 255 / kWidth);
                row[3 * x + 1] = uint8_t(y * 255 / kHeight);
                row[3 * x + 2] = uint8_t(128 + ((x * 7 + y * 13) % 61) - 30);
            }
        }
        return im;
    }();
    return *image;
}

void encodeBare(std::FILE* out, bool progressive)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    quill::ConstImageLock lock(picture());
    for (int y = 0; y < kHeight; ++y) {
        auto row = const_cast<JSAMPROW>(lock.row(y));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
}

const std::vector<uint8_t>& encoded(bool progressive)
{
    static std::vector<uint8_t> files[2];
    std::vector<uint8_t>& file = files[progressive];
    if (file.empty()) {
        char* buffer = nullptr;
        size_t size = 0;
        std::FILE* memory = open_memstream(&buffer, &size);
        encodeBare(memory, progressive);
        std::fclose(memory);
        file.assign(buffer, buffer + size);
        std::free(buffer);
    }
    return file;
}

void BM_DecodeBare(benchmark::State& state)
{
    const auto& file = encoded(state.range(0));
    for (auto _ : state) {
        // Fresh memory each time, as a decoded image is.
        std::unique_ptr<uint8_t, decltype(&std::free)> pixels(
            static_cast<uint8_t*>(std::calloc(size_t(kWidth) * kHeight, 3)), &std::free);
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr errors;
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), file.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        for (int y = 0; y < kHeight; ++y) {
            JSAMPROW row = pixels.get() + size_t(y) * kWidth * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.get());
    }
}

void BM_ReadJpeg(benchmark::State& state)
{
    const auto& file = encoded(state.range(0));
    for (auto _ : state) {
        quill::FileStream stream;
        stream.openMemory(file.data(), file.size());
        quill::CodecJob job;
        job.stream = &stream;
        job.callbacks.abort = [] { return false; };
        job.callbacks.progress = [](int32_t, int32_t) {};
        quill::ReadJpeg(job);
        if (!job.image)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(job.image.get());
    }
}

void BM_EncodeBare(benchmark::State& state)
{
    std::FILE* out = std::fopen("/dev/null", "wb");
    for (auto _ : state)
        encodeBare(out, state.range(0));
    std::fclose(out);
}

void BM_WriteJpeg(benchmark::State& state)
{
    // The default export options: quality 75, baseline (progressive through the settings).
    const auto image = std::make_shared<quill::RasterImage>(picture());
    for (auto _ : state) {
        quill::FileStream stream;
        stream.open("/dev/null", quill::FileStream::Mode::Write);
        quill::CodecJob job;
        job.stream = &stream;
        job.image = image;
        job.callbacks.abort = [] { return false; };
        job.callbacks.progress = [](int32_t, int32_t) {};
        quill::WriteJpeg(job);
        if (!quill::succeeded(job.resultCode))
            state.SkipWithError("write failed");
    }
}

// Argument: 0 baseline, 1 progressive (decoding only; the writer's
// progression comes from the stored options).
BENCHMARK(BM_DecodeBare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ReadJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EncodeBare)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_WriteJpeg)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
