// GIF: counting, reading (with the codec's buffer and a 3-byte one), then
// writing back whatever was read (transparency choice, tables, LZW encoder);
// and the same bytes as a TIFF LZW strip.
#include <algorithm>
#include <vector>

#include "formats/gif/gif_codec.h"
#include "formats/gif/tiff_lzw_decoder.h"
#include "fuzz/fuzz_reader.h"

namespace {

void readAndWriteBack(const uint8_t* data, size_t size, int bufferSize)
{
    using namespace quill;
    FileStream stream;
    openFuzzInput(stream, data, size, bufferSize);
    const int count = countAndRewind(stream, CountGifImages);
    if (count <= 0)
        return;
    CodecJob job;
    job.stream = &stream;
    // Decoding, colour reduction and coding again cost the most per pixel of
    // all harnesses: a lower limit keeps each input fast.
    job.budget.limit = 1u << 16;
    job.frames = makeFrames(size_t(count));
    ReadGif(job, 0, count);
    if (!succeeded(job.resultCode) || job.frames.empty())
        return;
    for (const Frame& f : job.frames)
        if (!f.image)
            __builtin_trap(); // every frame kept must have its image

    FileStream out;
    if (!openFuzzSink(out))
        return;
    GifExportOptions options;
    options.interlace = int16_t(size & 1);
    options.createIcon = int16_t((size >> 1) & 1);
    job.stream = &out;
    job.screenWidth = std::max<int16_t>(job.screenWidth, 1);
    job.screenHeight = std::max<int16_t>(job.screenHeight, 1);
    WriteGif(job, 0, int(job.frames.size()), options);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int bufferSize : quill::kFuzzBufferSizes)
        readAndWriteBack(data, size, bufferSize);
    if (size > 2) {
        const int rowBytes = 1 + data[0] % 64;
        const int distance = data[1] % 5;
        std::vector<uint8_t> strip(size_t(rowBytes) * 16);
        quill::decodeTiffLzwStrip(data + 2, size - 2, strip.data(), rowBytes, 16, distance == 2 ? 0 : distance);
    }
    return 0;
}
