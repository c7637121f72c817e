// Writing bitmap files: 1, 4 and 24-bit images uncompressed, 8-bit images
// RLE8-compressed. The headers are written first with the size still
// unknown and rewritten at the end.
#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/bmp/bmp_codec.h"
#include "formats/bmp/bmp_format.h"
#include "formats/stream_buffering.h"

namespace quill {
namespace bmp {

namespace {

struct Field {
    int size; // 2 or 4 bytes
    uint32_t value;
};

template <size_t N> uint8_t* putFields(uint8_t* out, const Field (&fields)[N])
{
    for (const Field& f : fields)
        out = f.size == 2 ? putLE16(out, uint16_t(f.value)) : putLE32(out, f.value);
    return out;
}

// The next run of a row, at most 255 pixels and never past the row's end:
// a repeat (one value n times) or a literal (n values as they are). A
// literal stops right before four equal values, which start a repeat.
//     1 2 3 4 4 4 4 9  ->  literal 1 2 3 | repeat 4 x 4 | literal 9
struct Run {
    bool repeat;
    int length;
};

Run findRun(const uint8_t* p, int remaining)
{
    const int limit = std::min(remaining, 255);
    if (remaining <= 3) {
        const bool allEqual = remaining >= 2 && p[1] == p[0] && (remaining == 2 || p[2] == p[0]);
        return {allEqual, remaining};
    }
    if (p[0] == p[1] && p[1] == p[2] && p[2] == p[3]) {
        int n = 4;
        while (n < limit && p[n] == p[n - 1])
            ++n;
        return {true, n};
    }
    int n = 1;
    int equal = 1; // equal neighbours in a row ending at p[n - 1]
    while (n < limit) {
        equal = p[n] == p[n - 1] ? equal + 1 : 1;
        if (equal == 4)
            return {false, n - 3};
        ++n;
    }
    return {false, n};
}

} // namespace

size_t encodeRle8Row(const uint8_t* row, int width, bool lastRow, uint8_t* out)
{
    uint8_t* const start = out;
    for (int x = 0; x < width;) {
        const Run run = findRun(row + x, width - x);
        const uint8_t* p = row + x;
        if (run.repeat) {
            *out++ = uint8_t(run.length);
            *out++ = p[0];
        } else if (run.length <= 2) { // as one or two runs of 1: an absolute run needs 3 pixels
            for (int i = 0; i < run.length; ++i) {
                *out++ = 1;
                *out++ = p[i];
            }
        } else {
            *out++ = 0;
            *out++ = uint8_t(run.length);
            std::memcpy(out, p, size_t(run.length));
            out += run.length;
            if (run.length & 1)
                *out++ = 0; // absolute runs end on a 16-bit boundary
        }
        x += run.length;
    }
    *out++ = 0;
    *out++ = lastRow ? kEndOfBitmap : kEndOfLine;
    return size_t(out - start);
}

void putInfoHeader(uint8_t* out, const RasterImage& image, uint32_t compression, uint32_t imageSize)
{
    const uint32_t colors = uint32_t(image.paletteSize());
    const Field fields[] = {
        {4, kInfoHeaderSize},
        {4, uint32_t(image.width())},
        {4, uint32_t(image.height())},
        {2, 1}, // planes
        {2, uint32_t(image.bitsPerPixel())},
        {4, compression},
        {4, imageSize},
        {4, 0},      // horizontal resolution
        {4, 0},      // vertical resolution
        {4, colors}, // colours used
        {4, colors}, // important colours
    };
    putFields(out, fields);
}

void fillFileRow(const ConstImageLock& lock, const RasterImage& image, int y, uint8_t* out)
{
    const uint8_t* src = lock.row(y);
    if (image.bitsPerPixel() != 24) {
        std::memcpy(out, src, size_t(image.rowBytes()));
        return;
    }
    for (int x = 0; x < image.width(); ++x, src += 3, out += 3) {
        out[0] = src[2];
        out[1] = src[1];
        out[2] = src[0];
    }
}

} // namespace bmp

namespace {

void writeHeaders(FileStream& stream, const RasterImage& image, uint32_t fileSize)
{
    const uint32_t pixelOffset = bmp::kFileHeaderSize + bmp::kInfoHeaderSize + 4 * uint32_t(image.paletteSize());
    uint8_t header[bmp::kFileHeaderSize + bmp::kInfoHeaderSize];
    const bmp::Field fileHeader[] = {{2, bmp::kFileType}, {4, fileSize}, {2, 0}, {2, 0}, {4, pixelOffset}};
    bmp::putFields(header, fileHeader);
    bmp::putInfoHeader(header + bmp::kFileHeaderSize, image,
                       image.bitsPerPixel() == 8 ? bmp::kRle8 : bmp::kUncompressed, 0);
    stream.write(header, sizeof header);
}

} // namespace

void writeBmp(CodecJob& job)
{
    if (!job.image || job.image->isEmpty()) {
        job.resultCode = ResultCode::ColorMode;
        return;
    }
    const RasterImage& image = *job.image;
    FileStream& stream = *job.stream;
    const int width = image.width();
    const int height = image.height();
    const bool rle = image.bitsPerPixel() == 8;
    const uint32_t headerBytes = bmp::kFileHeaderSize + bmp::kInfoHeaderSize + 4 * uint32_t(image.paletteSize());

    StreamBuffering buffering(stream);
    ConstImageLock lock(image);
    writeHeaders(stream, image, headerBytes);
    stream.write(lock.palette(), size_t(image.paletteSize()) * sizeof(PaletteEntry));

    const size_t paddedRow = size_t(bmp::fileRowBytes(width, image.bitsPerPixel()));
    std::vector<uint8_t> row(paddedRow);
    std::vector<uint8_t> encoded(rle ? bmp::rle8RowBound(width) : 0);
    uint64_t pixelBytes = 0;
    job.resultCode = ResultCode::Ok;
    for (int i = 0; i < height; ++i) {
        const int y = height - 1 - i;
        if (rle) {
            const size_t n = bmp::encodeRle8Row(lock.row(y), width, i == height - 1, encoded.data());
            stream.write(encoded.data(), n);
            pixelBytes += n;
        } else {
            bmp::fillFileRow(lock, image, y, row.data());
            stream.write(row.data(), paddedRow);
            pixelBytes += paddedRow;
        }
        if (job.callbacks.aborted()) {
            job.resultCode = ResultCode::Aborted;
            break;
        }
        if (i % 4 == 0)
            job.callbacks.report(i, height);
    }
    if (succeeded(job.resultCode)) {
        stream.seek(0, FileStream::Origin::Start);
        writeHeaders(stream, image, uint32_t(std::min<uint64_t>(headerBytes + pixelBytes, UINT32_MAX)));
    }
}

} // namespace quill
