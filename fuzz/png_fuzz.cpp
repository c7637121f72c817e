// PNG: counting and reading (with the codec's buffer and a 3-byte one), then
// writing back whatever was read (a still image or an animation: layout
// choice, the chunk rewriting around the library).
#include <algorithm>

#include "core/file_stream.h"
#include "formats/export_options.h"
#include "formats/png/png_codec.h"

namespace {

void readAndWriteBack(const uint8_t* data, size_t size, int bufferSize)
{
    using namespace quill;
    FileStream stream;
    stream.openMemory(data, size);
    if (bufferSize)
        stream.startBuffering(bufferSize);
    const int count = CountPngImages(stream);
    stream.seek(0, FileStream::Origin::Start);
    stream.clearEnd();
    CodecJob job;
    job.stream = &stream;
    job.budget.limit = 1u << 22; // keeps each run fast; sizes above it take the refusal path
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
    if (!out.open("/dev/null", FileStream::Mode::Write))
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
    readAndWriteBack(data, size, 0);
    readAndWriteBack(data, size, 3);
    return 0;
}
