// Bitmap codec speed on 4000 x 3000 pictures: uncompressed 24-bit and
// RLE8-compressed 8-bit, read and written, and a whole safe save.
//
//   bmp_bench                          runs the benchmarks
//   bmp_bench --write-samples DIR      writes big24.bmp and big8rle.bmp for the peer script
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bench/bench_images.h"
#include "core/file_stream.h"
#include "formats/bmp/bmp_codec.h"
#include "formats/image_file.h"

namespace quill::bench {

namespace fs = std::filesystem;

// Every benchmark uses this size. The bytes reported are width * height * 3 even for the 8-bit
// picture, so the figures compare directly.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

ImageRef picture(int bpp)
{
    // Each picture is built once, on the first call, and shared by every benchmark and the sample
    // writer. Any bpp other than 24 gives the 8-bit picture.
    static ImageRef photo = photo24(kWidth, kHeight);
    static ImageRef screen = screen8(kWidth, kHeight);
    return bpp == 24 ? photo : screen;
}

// Writes one BMP through the codec alone. Returns false when the file cannot be opened, the codec
// fails, or the stream recorded an error.
bool writeFile(const fs::path& path, const ImageRef& image)
{
    FileStream stream;
    if (!stream.open(path, FileStream::Mode::Write))
        return false;
    CodecJob job;
    job.stream = &stream;
    job.image = image;
    writeBmp(job);
    stream.close();
    return succeeded(job.resultCode) && !stream.hasError();
}

const fs::path& sampleFolder()
{
    // The folder and both samples are made once, on the first call, before any read is timed.
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "quill-bmp-bench";
        fs::create_directories(d);
        writeFile(d / "big24.bmp", picture(24));
        writeFile(d / "big8rle.bmp", picture(8));
        return d;
    }();
    return dir;
}

void readBench(benchmark::State& state, const char* name)
{
    const fs::path path = sampleFolder() / name;
    // Each iteration opens and decodes the whole file. A failed open or decode shows up as a null
    // image and marks the run with an error.
    for (auto _ : state) {
        FileStream stream;
        stream.open(path, FileStream::Mode::Read);
        CodecJob job;
        job.stream = &stream;
        readBmp(job);
        if (!job.image)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(job.image);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}

void writeBench(benchmark::State& state, int bpp)
{
    const ImageRef image = picture(bpp);
    // Every iteration overwrites the same file.
    const fs::path path = sampleFolder() / "written.bmp";
    for (auto _ : state)
        if (!writeFile(path, image))
            state.SkipWithError("write failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}

void saveBench(benchmark::State& state, int bpp)
{
    ImageFileRequest request;
    request.fileName = sampleFolder() / "saved.bmp";
    // A one-frame request with the screen set to the picture's size, so writeImageFile's whole
    // save runs, the flush to disk included.
    request.frames = makeFrames(1);
    request.frames[0].image = picture(bpp);
    request.screenWidth = kWidth;
    request.screenHeight = kHeight;
    for (auto _ : state)
        if (!succeeded(writeImageFile(request, OverwriteMode::Replace)))
            state.SkipWithError("save failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}

BENCHMARK_CAPTURE(readBench, 24bit, "big24.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readBench, 8bit_rle, "big8rle.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeBench, 24bit, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeBench, 8bit_rle, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(saveBench, 24bit_with_fsync, 24)->Unit(benchmark::kMillisecond);

} // namespace quill::bench

int main(int argc, char** argv)
{
    // Writes the two samples into DIR for the peer script and returns 0 only when both were
    // written. Because of the &&, a failed first write skips the second. Any other arguments go to
    // the benchmark library.
    if (argc == 3 && std::strcmp(argv[1], "--write-samples") == 0) {
        const std::filesystem::path dir = argv[2];
        std::filesystem::create_directories(dir);
        const bool ok = quill::bench::writeFile(dir / "big24.bmp", quill::bench::picture(24)) &&
                        quill::bench::writeFile(dir / "big8rle.bmp", quill::bench::picture(8));
        return ok ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
