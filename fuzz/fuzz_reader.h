// Runs a reader over fuzz input twice: with the codec's own buffer, and with
// a 3-byte buffer so that refills land inside every multi-byte read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/file_stream.h"
#include "formats/codec_job.h"

namespace quill {

inline void fuzzReader(CodecFunction reader, const uint8_t* data, size_t size)
{
    for (int bufferSize : {0, 3}) {
        FileStream stream;
        stream.openMemory(data, size);
        if (bufferSize)
            stream.startBuffering(bufferSize);
        CodecJob job;
        job.stream = &stream;
        job.budget.limit = 1u << 22; // keeps each run fast; sizes above it take the refusal path
        reader(job);
        if (succeeded(job.resultCode) && !job.image)
            __builtin_trap(); // success must come with an image
    }
}

} // namespace quill
