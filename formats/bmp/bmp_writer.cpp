// Writing bitmap files: 1, 4 and 24-bit images uncompressed, 8-bit images
// RLE8-compressed. The headers are written first with the size still
// unknown and rewritten at the end.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "formats/bmp/bmp_codec.h"
#include "formats/bmp/bmp_format.h"
#include "formats/row_stream.h"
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

void putInfoHeader(uint8_t* out, int width, int height, int bits, uint32_t compression, uint32_t imageSize)
{
    const uint32_t colors = bits <= 8 ? 1u << bits : 0;
    const Field fields[] = {
        {4, kInfoHeaderSize},
        {4, uint32_t(width)},
        {4, uint32_t(height)},
        {2, 1}, // planes
        {2, uint32_t(bits)},
        {4, compression},
        {4, imageSize},
        {4, 0},      // horizontal resolution
        {4, 0},      // vertical resolution
        {4, colors}, // colours used
        {4, colors}, // important colours
    };
    putFields(out, fields);
}

void fillFileRow(const uint8_t* src, int width, int bits, uint8_t* out)
{
    if (bits != 24) {
        std::memcpy(out, src, size_t(RasterImage::rowBytesFor(width, bits)));
        return;
    }
    swapRedBlue(src, out, size_t(width));
}

} // namespace bmp

namespace {

uint32_t headerBytesFor(int bits) { return bmp::kFileHeaderSize + bmp::kInfoHeaderSize + (bits <= 8 ? 4u << bits : 0); }

void writeHeaders(FileStream& stream, int width, int height, int bits, uint32_t fileSize)
{
    uint8_t header[bmp::kFileHeaderSize + bmp::kInfoHeaderSize];
    const bmp::Field fileHeader[] = {{2, bmp::kFileType}, {4, fileSize}, {2, 0}, {2, 0}, {4, headerBytesFor(bits)}};
    bmp::putFields(header, fileHeader);
    bmp::putInfoHeader(header + bmp::kFileHeaderSize, width, height, bits, bits == 8 ? bmp::kRle8 : bmp::kUncompressed,
                       0);
    stream.write(header, sizeof header);
}

uint32_t fileSizeField(uint64_t bytes) { return uint32_t(std::min<uint64_t>(bytes, UINT32_MAX)); }

// Uncompressed pictures (1, 4 and 24 bits) written a band at a time: the
// size is known at once, and each band's rows, bottom-up in the file, go
// to their place in one write.
class BmpRowWriter final : public RowWriter {
public:
    BmpRowWriter(CodecJob& job, const RowPicture& picture)
        : buffering_(*job.stream), stream_(*job.stream), callbacks_(job.callbacks), picture_(picture),
          fileRow_(size_t(bmp::fileRowBytes(picture.width, picture.bitsPerPixel)))
    {
        const int bits = picture.bitsPerPixel;
        writeHeaders(stream_, picture.width, picture.height, bits,
                     fileSizeField(headerBytesFor(bits) + uint64_t(fileRow_) * uint64_t(picture.height)));
        if (bits <= 8)
            stream_.write(picture_.palette.data(), (size_t(1) << bits) * sizeof(PaletteEntry));
    }

    // 24-bit rows blue, green, red: the file's own order.
    bool takeBgrRows() override
    {
        bgr_ = picture_.bitsPerPixel == 24 && y_ == 0;
        return bgr_;
    }

    void writeRows(const uint8_t* rows, int count) override
    {
        count = std::min(count, picture_.height - y_);
        rowList_.resize(size_t(std::max(count, 0)));
        for (int k = 0; k < count; ++k)
            rowList_[size_t(k)] = rows + size_t(k) * size_t(picture_.rowBytes());
        writeRowList(rowList_.data(), count, size_t(picture_.rowBytes()));
    }

    void writeRowList(const uint8_t* const* rows, int count, size_t) override
    {
        const int height = picture_.height;
        count = std::min(count, height - y_);
        if (count <= 0)
            return;
        const int64_t firstFileRow = height - y_ - count;
        if (stream_.seek(int64_t(headerBytesFor(picture_.bitsPerPixel)) + firstFileRow * int64_t(fileRow_),
                         FileStream::Origin::Start) < 0)
            throw ErrorCode{ResultCode::Unknown};
        for (int k = 0; k < count; ++k) {
            if (callbacks_.aborted())
                throw ErrorCode{ResultCode::Aborted};
            if ((y_ + k) % 4 == 0)
                callbacks_.report(y_ + k, height);
        }
        const size_t rowBytes = size_t(picture_.rowBytes());
        if (bgr_ && rowBytes == fileRow_) {
            // Rows that are already file rows go out as they are, bottom-up.
            fileOrder_.assign(std::make_reverse_iterator(rows + count), std::make_reverse_iterator(rows));
            stream_.writeGathered(fileOrder_.data(), fileOrder_.size(), fileRow_);
        } else {
            block_.resize(size_t(count) * fileRow_);
            for (int k = 0; k < count; ++k) {
                uint8_t* out = block_.data() + size_t(count - 1 - k) * fileRow_;
                if (bgr_)
                    std::memcpy(out, rows[k], rowBytes);
                else
                    bmp::fillFileRow(rows[k], picture_.width, picture_.bitsPerPixel, out);
                std::memset(out + rowBytes, 0, fileRow_ - rowBytes); // the padding to four bytes
            }
            stream_.write(block_.data(), block_.size());
        }
        y_ += count;
    }

    void finish() override
    {
        if (y_ != picture_.height)
            throw ErrorCode{ResultCode::Internal};
    }

private:
    StreamBuffering buffering_;
    FileStream& stream_;
    const Callbacks& callbacks_;
    const RowPicture picture_;
    size_t fileRow_;
    bool bgr_ = false;
    std::vector<uint8_t> block_;                // a band's file rows, bottom-up
    std::vector<const uint8_t*> rowList_;      // writeRows' rows, for writeRowList
    std::vector<const uint8_t*> fileOrder_;    // rows already in the file's form, bottom-up
    int y_ = 0;                                 // the next picture row, top first
};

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
    const int bits = image.bitsPerPixel();
    const uint32_t headerBytes = headerBytesFor(bits);

    StreamBuffering buffering(stream);
    ConstImageLock lock(image);
    writeHeaders(stream, width, height, bits, headerBytes);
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
            bmp::fillFileRow(lock.row(y), width, bits, row.data());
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
        writeHeaders(stream, width, height, bits, fileSizeField(headerBytes + pixelBytes));
    }
}

std::unique_ptr<RowWriter> openBmpRowWriter(CodecJob& job, const RowPicture& picture)
{
    if (picture.bitsPerPixel == 8)
        return nullptr; // RLE8: each row's length is known only when it is coded, and rows run bottom-up
    return std::make_unique<BmpRowWriter>(job, picture);
}

} // namespace quill
