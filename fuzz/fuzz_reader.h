// What the harnesses share: running a reader over fuzz input, the pixel
// limit that keeps each run fast, and comparing images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/file_stream.h"
#include "formats/codec_job.h"

namespace quill {

// Pixels one input may decode to: sizes above it take the refusal path, so
// that each run stays fast and far below the fuzzer's memory limit.
inline constexpr uint64_t kFuzzPixelLimit = 1u << 22;

// Runs a reader over the input twice: with the codec's own buffer, and with
// a 3-byte buffer so that refills land inside every multi-byte read. Returns
// the image read, if any.
inline ImageRef fuzzReader(CodecFunction reader, const uint8_t* data, size_t size,
                           uint64_t pixelLimit = kFuzzPixelLimit)
{
    ImageRef image;
    for (int bufferSize : {0, 3}) {
        FileStream stream;
        stream.openMemory(data, size);
        if (bufferSize)
            stream.startBuffering(bufferSize);
        CodecJob job;
        job.stream = &stream;
        job.budget.limit = pixelLimit;
        reader(job);
        if (succeeded(job.resultCode) != (job.image != nullptr))
            __builtin_trap(); // an image exactly on success
        image = job.image;
    }
    return image;
}

inline bool sameFuzzImage(const RasterImage& a, const RasterImage& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.bitsPerPixel() != b.bitsPerPixel())
        return false;
    ConstImageLock la(a), lb(b);
    if (std::memcmp(la.pixels(), lb.pixels(), a.pixelBytes()) != 0)
        return false;
    return a.paletteSize() == 0 ||
           std::memcmp(la.palette(), lb.palette(), size_t(a.paletteSize()) * sizeof(PaletteEntry)) == 0;
}

} // namespace quill
