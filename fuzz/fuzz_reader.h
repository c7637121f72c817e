// What the harnesses share: opening the input as a stream (with each buffer
// size), counting before reading, a sink for writers, running a reader and a
// row reader over fuzz input, the pixel limit that keeps each run fast, and
// comparing images.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/file_stream.h"
#include "formats/codec_job.h"
#include "formats/row_stream.h"

namespace quill {

// Pixels one input may decode to: sizes above it take the refusal path, so
// that each run stays fast and far below the fuzzer's memory limit.
inline constexpr uint64_t kFuzzPixelLimit = 1u << 22;

// The stream buffers every input is read with: the codec's own (0), and
// 3 bytes so that refills land inside every multi-byte read.
inline constexpr int kFuzzBufferSizes[] = {0, 3};

// Opens the input as a memory stream with a buffer of bufferSize bytes (0:
// the one the codec asks for).
inline void openFuzzInput(FileStream& stream, const uint8_t* data, size_t size, int bufferSize)
{
    stream.openMemory(data, size);
    if (bufferSize)
        stream.startBuffering(bufferSize);
}

// Counts the images with a codec's counter, then rewinds for its reader.
inline int countAndRewind(FileStream& stream, int (*count)(FileStream&))
{
    const int images = count(stream);
    stream.seek(0, FileStream::Origin::Start);
    stream.clearEnd();
    return images;
}

// Opens a stream that throws away what a writer writes; false when it cannot.
inline bool openFuzzSink(FileStream& out) { return out.open("/dev/null", FileStream::Mode::Write); }

// Runs a reader over the input with each of kFuzzBufferSizes. Returns the
// image read, if any.
inline ImageRef fuzzReader(CodecFunction reader, const uint8_t* data, size_t size,
                           uint64_t pixelLimit = kFuzzPixelLimit)
{
    ImageRef image;
    for (int bufferSize : kFuzzBufferSizes) {
        FileStream stream;
        openFuzzInput(stream, data, size, bufferSize);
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

// Runs a row reader over the input in bands of 7 rows. Where the whole
// reader gave `whole`, the rows must be its rows, byte for byte; where it
// failed, the row reader must fail too (when opening or in some band). A
// reader that leaves the picture to the whole reader (null) is fine.
inline void fuzzRows(RowReaderOpener open, const ImageRef& whole, const uint8_t* data, size_t size,
                     uint64_t pixelLimit = kFuzzPixelLimit)
{
    FileStream stream;
    openFuzzInput(stream, data, size, 0);
    CodecJob job;
    job.stream = &stream;
    job.budget.limit = pixelLimit;
    try {
        const std::unique_ptr<RowReader> reader = open(job);
        if (!reader)
            return;
        const RowPicture& picture = reader->picture();
        if (whole && (picture.width != whole->width() || picture.height != whole->height() ||
                      picture.bitsPerPixel != whole->bitsPerPixel()))
            __builtin_trap();
        const size_t rowBytes = size_t(picture.rowBytes());
        std::vector<uint8_t> band(7 * rowBytes);
        for (int y = 0; y < picture.height; y += 7) {
            const int n = std::min(7, picture.height - y);
            reader->readRows(band.data(), n);
            if (whole) {
                ConstImageLock lock(*whole);
                if (std::memcmp(band.data(), lock.row(y), size_t(n) * rowBytes) != 0)
                    __builtin_trap();
            }
        }
        if (!whole)
            __builtin_trap(); // every row read where the whole reader failed
        ConstImageLock lock(*whole);
        if (whole->paletteSize() > 0 &&
            std::memcmp(picture.palette.data(), lock.palette(), size_t(whole->paletteSize()) * sizeof(PaletteEntry)))
            __builtin_trap();
    } catch (const ErrorCode&) {
        if (whole)
            __builtin_trap(); // the whole reader read it
    }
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
