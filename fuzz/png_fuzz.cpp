// PNG: counting and reading (with the codec's buffer and a 3-byte one), then
// writing back whatever was read (a still image or an animation: layout
// choice, the chunk rewriting around the library).
#include <algorithm>

#include "formats/export_options.h"
#include "formats/png/png_codec.h"
#include "fuzz/fuzz_reader.h"

namespace {

void readAndWriteBack(const uint8_t* data, size_t size, int bufferSize)
{
    using namespace quill;
    FileStream stream;
    openFuzzInput(stream, data, size, bufferSize);
    const int count = countAndRewind(stream, CountPngImages);
    CodecJob job;
    job.stream = &stream;
    job.budget.limit = kFuzzPixelLimit;
    ReadPng(job);
    if (!succeeded(job.resultCode)) {
        if (!job.frames.empty())
            __builtin_trap(); // a failure keeps no frame
        return;
    }
    if (job.frames.empty() || count < 1)
        __builtin_trap(); // success comes with frames, and the file was counted
    for (const Frame& f : job.frames)
        if (!f.image)
            __builtin_trap(); // every frame kept has its image

    FileStream out;
    if (!openFuzzSink(out))
        return;
    PngExportOptions options;
    options.compressionLevel = int16_t(size % 10);
    options.filter = int16_t(size % 6);
    job.stream = &out;
    job.pngOptions = &options;
    job.screenWidth = std::max<int16_t>(job.screenWidth, 1);
    job.screenHeight = std::max<int16_t>(job.screenHeight, 1);
    WritePng(job);
    if (!succeeded(job.resultCode))
        __builtin_trap(); // what was read can always be written
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int bufferSize : quill::kFuzzBufferSizes)
        readAndWriteBack(data, size, bufferSize);
    return 0;
}
