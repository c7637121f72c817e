// PCX reader: header, run-length rows (runs may cross row ends), planes
// gathered into the image's packed rows, then the palette.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/host.h"
#include "core/image_size.h"
#include "core/raster_image.h"
#include "formats/pcx/pcx_codec.h"
#include "formats/pcx/pcx_format.h"
#include "formats/pcx/pcx_planes.h"
#include "formats/row_stream.h"
#include "formats/stream_buffering.h"

namespace quill {

namespace {

// Stores `count` copies of value from bytes[done] on, carrying what does not
// fit before `length` over to the next row.
inline void storeRun(uint8_t* bytes, size_t& done, size_t length, size_t count, uint8_t value, PcxRunState& run)
{
    const size_t n = std::min(count, length - done);
    std::memset(bytes + done, value, n);
    done += n;
    if (count > n) {
        run.remaining = int(count - n);
        run.value = value;
    }
}

#if defined(__SSE2__)
// Bit k set where in[k] (k < 64) is 0xC0 or more.
inline uint64_t highBytes(const uint8_t* in)
{
    const __m128i flag = _mm_set1_epi8(char(pcx::kRunFlag));
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
        mask |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, flag), flag)))) << (16 * k);
    }
    return mask;
}

// Decodes pieces that lie wholly inside the row while the input has 65 bytes
// and the row 80 bytes left (room for 16 single bytes and a run of 63); returns
// how many input bytes it used. Which bytes are counts is found for 64 input
// bytes at once; each step then stores the 16 bytes from where it stands (the
// single bytes before the next count among them) and 16 copies of the value
// after that count: the same steps for any mix of single bytes and short
// runs, so photographs give the processor nothing to mispredict. Only a run
// of more than 16 stores the rest separately.
size_t decodeWindows(const uint8_t* in, size_t available, uint8_t* bytes, size_t length, size_t& done)
{
    constexpr size_t kRowSlack = 16 + pcx::kMaxRun + 1;
    size_t i = 0;
    size_t at = done;
    while (i + 65 <= available && length - at >= kRowSlack) {
        const uint64_t counts = highBytes(in + i);
        size_t pos = 0; // steps start in the block's first 48 bytes: they read at most one byte past it
        do {
            const unsigned singles = unsigned(__builtin_ctzll((counts >> pos) | 0x10000));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + at),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + pos)));
            at += singles;
            const size_t counted = singles < 16 ? 1 : 0; // a count byte follows the single bytes
            const size_t count = size_t(in[i + pos + singles] & pcx::kRunCountMask) * counted;
            const uint8_t value = in[i + pos + singles + 1];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + at), _mm_set1_epi8(char(value)));
            if (count > 16)
                std::memset(bytes + at + 16, value, count - 16);
            at += count;
            pos += singles + 2 * counted;
        } while (pos < 48 && length - at >= kRowSlack);
        i += pos;
    }
    done = at;
    return i;
}
#endif

// Decodes from the bytes in memory while two of them remain; returns how
// many it used. Whether a byte is a count does not steer the code: a literal
// and a count of 1 take the same path; longer runs take a branch of their own.
size_t decodeInPlace(const uint8_t* in, size_t available, PcxRunState& run, uint8_t* bytes, size_t length,
                     size_t& done)
{
    size_t i = 0;
#if defined(__SSE2__)
    i = decodeWindows(in, available, bytes, length, done);
#endif
    while (i + 1 < available && done < length) {
        const uint8_t b = in[i];
        const size_t counted = (b & pcx::kRunFlag) == pcx::kRunFlag ? 1 : 0;
        const size_t count = counted ? b & pcx::kRunCountMask : 1;
        const uint8_t value = in[i + counted];
        i += 1 + counted;
        if (count == 1)
            bytes[done++] = value;
        else
            storeRun(bytes, done, length, count, value, run);
    }
    return i;
}

} // namespace

void DecodePcxRow(FileStream& stream, PcxRunState& run, uint8_t* bytes, size_t length)
{
    size_t done = 0;
    if (run.remaining > 0 && length > 0) {
        const size_t n = std::min(size_t(run.remaining), length);
        std::memset(bytes, run.value, n);
        run.remaining -= int(n);
        done = n;
    }
    while (done < length) {
        const std::span<const uint8_t> buffered = stream.bufferedBytes();
        if (const size_t used = decodeInPlace(buffered.data(), buffered.size(), run, bytes, length, done)) {
            stream.consume(used);
            continue;
        }
        // One piece at a time where it may straddle a refill, or when the
        // stream has no buffer; past the end, readByte gives zeros.
        const uint8_t b = stream.readByte();
        if ((b & pcx::kRunFlag) != pcx::kRunFlag) {
            bytes[done++] = b;
            continue;
        }
        const size_t count = b & pcx::kRunCountMask;
        const uint8_t value = stream.readByte();
        storeRun(bytes, done, length, count, value, run);
    }
}

namespace {

// The image depth a file's planes make, or 0 when the image cannot hold it.
int imageDepthOf(const pcx::Header& h)
{
    if (h.planes == 1 && (h.bitsPerPixel == 1 || h.bitsPerPixel == 4 || h.bitsPerPixel == 8))
        return h.bitsPerPixel;
    if (h.planes == 4 && h.bitsPerPixel == 1)
        return 4;
    if (h.planes == 3 && h.bitsPerPixel == 8)
        return 24;
    return 0;
}

// spread[b]: the eight bits of one bit-plane byte moved to bit 0 of eight
// nibbles, pixel 0 (bit 7) in the top nibble of a big-endian 32-bit word.
//   b = 1 0 1 1 0 0 0 1  ->  0x10110001
constexpr std::array<uint32_t, 256> makeSpreadTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b)
        for (int j = 0; j < 8; ++j)
            table[b] |= ((b >> (7 - j)) & 1u) << (28 - 4 * j);
    return table;
}
constexpr std::array<uint32_t, 256> kSpread = makeSpreadTable();

// Four bit planes (plane k holds bit k of every pixel) into a 4-bit row.
// Only `available` bytes of each plane exist; pixels past them stay 0.
void mergeBitPlanes(const uint8_t* planes, size_t bytesPerLine, size_t available, uint8_t* row, int rowBytes)
{
    const uint8_t* p0 = planes;
    const uint8_t* p1 = p0 + bytesPerLine;
    const uint8_t* p2 = p1 + bytesPerLine;
    const uint8_t* p3 = p2 + bytesPerLine;
    for (size_t i = 0; i < available; ++i) {
        const uint32_t w = kSpread[p0[i]] | (kSpread[p1[i]] << 1) | (kSpread[p2[i]] << 2) | (kSpread[p3[i]] << 3);
        const uint8_t out[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
        const int at = int(4 * i);
        std::memcpy(row + at, out, size_t(std::min(4, rowBytes - at)));
    }
}

// Three byte planes (red, green, blue) into a 24-bit row.
void interleaveBytePlanes(const uint8_t* planes, size_t bytesPerLine, size_t available, uint8_t* row)
{
    pcx::mergeRgbPlanes(planes, planes + bytesPerLine, planes + 2 * bytesPerLine, available, row);
}

void readPalette(const pcx::Header& h, int depth, PaletteEntry* palette, FileStream& stream, ResultCode& result)
{
    if (depth == 1) {
        palette[0] = PaletteEntry{0, 0, 0, 0};
        palette[1] = PaletteEntry{255, 255, 255, 0};
    } else if (depth == 4) {
        for (int i = 0; i < pcx::kHeaderPaletteEntries; ++i)
            palette[i] = PaletteEntry{h.palette[3 * i + 2], h.palette[3 * i + 1], h.palette[3 * i], 0};
    } else if (depth == 8) {
        const uint8_t marker = stream.readByte();
        if (stream.isAtEnd() || marker != pcx::kPaletteMarker) {
            currentHost().messageBox("PCX", "Not a valid pcx palette !", MessageBoxButtons::Ok);
            result = ResultCode::Reported;
            return;
        }
        uint8_t rgb[3 * pcx::kTrailingPaletteEntries];
        if (stream.read(rgb, sizeof rgb) != sizeof rgb) {
            result = ResultCode::Corrupt;
            return;
        }
        for (int i = 0; i < pcx::kTrailingPaletteEntries; ++i)
            palette[i] = PaletteEntry{rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
    }
}

// A file's rows, one at a time: the header read and checked, then each row's
// run-length data decoded and its planes gathered into the packed row.
class PcxRows {
public:
    explicit PcxRows(CodecJob& job) : stream_(*job.stream), callbacks_(job.callbacks) {}

    // Reads the header and charges the picture to the budget.
    ResultCode open(PixelBudget& budget)
    {
        uint8_t raw[pcx::kHeaderSize];
        if (stream_.read(raw, sizeof raw) != sizeof raw || raw[0] != pcx::kManufacturer)
            return ResultCode::Corrupt;
        header_ = pcx::parseHeader(raw);
        depth_ = imageDepthOf(header_);
        if (depth_ == 0)
            return ResultCode::Format;
        width_ = int(header_.xMax) - int(header_.xMin) + 1;
        height_ = int(header_.yMax) - int(header_.yMin) + 1;
        if (width_ < 1 || height_ < 1)
            return ResultCode::Corrupt;
        if (const ResultCode size = checkImageSize(width_, height_, depth_, false, budget); !succeeded(size))
            return size;
        // A plane shorter than the width needs gives what it has; the remaining
        // pixels stay 0. Longer planes carry padding that is dropped.
        bytesPerLine_ = header_.bytesPerLine;
        available_ = std::min(bytesPerLine_, (size_t(width_) * header_.bitsPerPixel + 7) / 8);
        planes_.resize(size_t(header_.planes) * bytesPerLine_);
        return ResultCode::Ok;
    }

    const pcx::Header& header() const { return header_; }
    int depth() const { return depth_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Decodes the next row into `row` (rowBytesFor(width, depth) bytes, zero
    // where the file's planes are short); Corrupt when the data ends first.
    ResultCode decodeRow(uint8_t* row)
    {
        DecodePcxRow(stream_, run_, planes_.data(), planes_.size());
        if (stream_.isAtEnd())
            return ResultCode::Corrupt;
        const int rowBytes = RasterImage::rowBytesFor(width_, depth_);
        if (header_.planes == 1) {
            if (available_ > 0) // with no bytes per line the row stays 0
                std::memcpy(row, planes_.data(), std::min(available_, size_t(rowBytes)));
        } else if (depth_ == 4)
            mergeBitPlanes(planes_.data(), bytesPerLine_, available_, row, rowBytes);
        else
            interleaveBytePlanes(planes_.data(), bytesPerLine_, available_, row);
        return pcx::rowDone(callbacks_, y_, height_);
    }

private:
    FileStream& stream_;
    const Callbacks& callbacks_;
    pcx::Header header_;
    int depth_ = 0;
    int width_ = 0;
    int height_ = 0;
    size_t bytesPerLine_ = 0;
    size_t available_ = 0;
    std::vector<uint8_t> planes_;
    PcxRunState run_;
    int y_ = 0; // the next row
};

ResultCode readPcx(CodecJob& job)
{
    StreamBuffering buffering(*job.stream);
    PcxRows rows(job);
    if (const ResultCode opened = rows.open(job.budget); !succeeded(opened))
        return opened;
    auto image = RasterImage::make(rows.width(), rows.height(), rows.depth());
    if (!image)
        return ResultCode::Memory;
    ResultCode result = ResultCode::Ok;
    {
        ImageLock lock(*image);
        for (int y = 0; y < rows.height(); ++y)
            if (const ResultCode decoded = rows.decodeRow(lock.row(y)); !succeeded(decoded))
                return decoded;
        readPalette(rows.header(), rows.depth(), lock.palette(), *job.stream, result);
    }
    if (succeeded(result))
        job.image = std::move(image);
    return result;
}

// Pictures whose palette comes before the rows (1, 4 and 24 bits), row by
// row. The 256 colours of an 8-bit file follow its rows: such files are read
// whole.
class PcxRowReader final : public RowReader {
public:
    explicit PcxRowReader(CodecJob& job) : buffering_(*job.stream), rows_(job)
    {
        if (const ResultCode opened = rows_.open(job.budget); !succeeded(opened))
            throw ErrorCode{opened};
        picture_.width = rows_.width();
        picture_.height = rows_.height();
        picture_.bitsPerPixel = rows_.depth();
        if (rows_.depth() != 8) {
            ResultCode unused = ResultCode::Ok;
            readPalette(rows_.header(), rows_.depth(), picture_.palette.data(), *job.stream, unused);
        }
    }

    const RowPicture& picture() const override { return picture_; }

    void readRows(uint8_t* rows, int count) override
    {
        const size_t rowBytes = size_t(picture_.rowBytes());
        for (int i = 0; i < count; ++i)
            if (const ResultCode decoded = rows_.decodeRow(rows + size_t(i) * rowBytes); !succeeded(decoded))
                throw ErrorCode{decoded};
    }

private:
    StreamBuffering buffering_;
    PcxRows rows_;
    RowPicture picture_;
};

} // namespace

std::unique_ptr<RowReader> OpenPcxRowReader(CodecJob& job)
{
    auto reader = std::make_unique<PcxRowReader>(job);
    if (reader->picture().bitsPerPixel == 8)
        return nullptr;
    return reader;
}

void ReadPcx(CodecJob& job)
{
    job.image.reset();
    job.resultCode = job.stream ? readPcx(job) : ResultCode::Internal;
}

} // namespace quill
