// Reading bitmap files: headers, palette, then one of four pixel decoders
// (uncompressed rows, bit-field rows, RLE8, RLE4). NOTES.md walks a small
// file byte by byte and lists every leniency.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "core/pixel_access.h"
#include "formats/bmp/bmp_codec.h"
#include "formats/bmp/bmp_format.h"
#include "formats/row_stream.h"
#include "formats/stream_buffering.h"

namespace quill {
namespace bmp {

namespace {

// What the information header says, in the reader's terms.
struct DibInfo {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0; // always positive; topDown tells the row order
    bool topDown = false;
    int bitsPerPixel = 0;
    uint32_t compression = kUncompressed;
    uint32_t masks[3] = {}; // red, green, blue (bit fields)
};

// One colour channel of a bit-field pixel: the masked bits, moved so that
// their top bit becomes bit 7 (fewer than 8 bits leave the low bits zero,
// more lose their lowest bits).
struct Channel {
    uint32_t mask = 0;
    int shift = 0;  // right shift of the masked value
    int spread = 0; // left shift after it
    uint8_t take(uint32_t v) const { return uint8_t(((v & mask) >> shift) << spread); }
};

bool makeChannel(uint32_t mask, Channel& channel)
{
    channel = Channel{};
    if (mask == 0)
        return true; // the channel is always 0
    const int low = std::countr_zero(mask);
    const uint32_t bits = mask >> low;
    if (bits & (bits + 1))
        return false; // not one contiguous run of bits
    const int width = std::popcount(bits);
    channel.mask = mask;
    channel.shift = width > 8 ? low + (width - 8) : low;
    channel.spread = width < 8 ? 8 - width : 0;
    return true;
}

bool knownHeaderSize(uint32_t size)
{
    switch (size) {
    case kCoreHeaderSize:
    case kInfoHeaderSize:
    case 52:  // with bit masks
    case 56:  // with an alpha mask too
    case 64:  // OS/2 2.x: the first 40 bytes alike
    case 108: // V4
    case kLargestHeaderSize: return true;
    default: return false;
    }
}

ResultCode readInfo(FileStream& stream, DibInfo& info)
{
    info.headerSize = stream.read32();
    if (!knownHeaderSize(info.headerSize))
        return ResultCode::Corrupt;
    uint8_t h[kLargestHeaderSize] = {};
    if (stream.read(h + 4, info.headerSize - 4) != info.headerSize - 4)
        return ResultCode::Corrupt;
    int64_t height;
    if (info.headerSize == kCoreHeaderSize) {
        info.width = getLE16(h + 4);
        height = getLE16(h + 6);
        info.bitsPerPixel = int(getLE16(h + 10));
    } else {
        info.width = int32_t(getLE32(h + 4));
        height = int32_t(getLE32(h + 8));
        info.bitsPerPixel = int(getLE16(h + 14));
        info.compression = getLE32(h + 16);
        if (info.compression == kBitFields) {
            if (info.headerSize == kInfoHeaderSize) {
                if (stream.read(h + 40, 12) != 12)
                    return ResultCode::Corrupt;
            } else if (info.headerSize == 64) {
                return ResultCode::Format; // OS/2's compression 3 is Huffman coding, not bit fields
            }
            info.masks[0] = getLE32(h + 40);
            info.masks[1] = getLE32(h + 44);
            info.masks[2] = getLE32(h + 48);
        }
    }
    info.topDown = height < 0;
    info.height = height < 0 ? -height : height;
    return ResultCode::Ok;
}

// Checks that the compression suits the depth and the row order.
ResultCode checkCompression(const DibInfo& info, bool uncompressedOnly)
{
    switch (info.compression) {
    case kUncompressed: return ResultCode::Ok;
    case kBitFields: return (info.bitsPerPixel == 16 || info.bitsPerPixel == 32) ? ResultCode::Ok : ResultCode::Format;
    case kRle8:
    case kRle4:
        if (uncompressedOnly)
            return ResultCode::Format;
        // RLE needs its depth, and its codes run bottom-up only.
        if (info.bitsPerPixel != (info.compression == kRle8 ? 8 : 4) || info.topDown)
            return ResultCode::Corrupt;
        return ResultCode::Ok;
    default: return ResultCode::Format;
    }
}

void readPalette(FileStream& stream, const DibInfo& info, PaletteEntry* palette, int entries)
{
    if (info.headerSize == kCoreHeaderSize) {
        uint8_t triples[256 * 3] = {}; // a palette cut short by the end of the file gives black
        stream.read(triples, size_t(entries) * 3);
        for (int i = 0; i < entries; ++i)
            palette[i] = PaletteEntry{triples[3 * i], triples[3 * i + 1], triples[3 * i + 2], 0};
    } else {
        stream.read(palette, size_t(entries) * sizeof(PaletteEntry));
    }
}

// Uncompressed and bit-field rows: one row of the file into one image row.
class PlainRowDecoder {
public:
    // False for bit fields the decoder cannot take apart.
    bool start(const DibInfo& info)
    {
        bits_ = info.bitsPerPixel;
        width_ = int(info.width);
        rowBytes_ = size_t(RasterImage::rowBytesFor(width_, bits_ <= 8 ? bits_ : 24));
        if (bits_ == 16 || bits_ == 32) {
            // Without bit fields: 16-bit is 5-5-5, 32-bit is blue, green, red, unused.
            static constexpr uint32_t k555[3] = {0x7C00, 0x03E0, 0x001F};
            static constexpr uint32_t k888[3] = {0xFF0000, 0x00FF00, 0x0000FF};
            const uint32_t* masks = info.compression == kBitFields ? info.masks : (bits_ == 16 ? k555 : k888);
            for (int c = 0; c < 3; ++c)
                if ((bits_ == 16 && masks[c] > 0xFFFF) || !makeChannel(masks[c], channels_[c]))
                    return false;
        }
        plain32_ = bits_ == 32 && info.compression == kUncompressed;
        return true;
    }

    void decode(const uint8_t* src, uint8_t* row) const
    {
        switch (bits_) {
        case 1:
        case 4:
        case 8: std::memcpy(row, src, rowBytes_); break;
        case 24:
            if (fileOrder_)
                std::memcpy(row, src, 3 * size_t(width_));
            else
                swapRedBlue(src, row, size_t(width_));
            break;
        case 32:
            if (plain32_) {
                for (int x = 0; x < width_; ++x, src += 4, row += 3) {
                    row[0] = src[2];
                    row[1] = src[1];
                    row[2] = src[0];
                }
                break;
            }
            for (int x = 0; x < width_; ++x, src += 4, row += 3) {
                const uint32_t v = getLE32(src);
                row[0] = channels_[0].take(v);
                row[1] = channels_[1].take(v);
                row[2] = channels_[2].take(v);
            }
            break;
        default: // 16
            for (int x = 0; x < width_; ++x, src += 2, row += 3) {
                const uint32_t v = getLE16(src);
                row[0] = channels_[0].take(v);
                row[1] = channels_[1].take(v);
                row[2] = channels_[2].take(v);
            }
            break;
        }
    }

    // 24-bit rows stay blue, green, red.
    void keepFileOrder() { fileOrder_ = true; }
    // Whether decode is a copy of the whole row: then the file's rows can be
    // handed over as they lie.
    bool copiesRows() const
    {
        return bits_ <= 8 || (bits_ == 24 && fileOrder_ && 3 * size_t(width_) == rowBytes_);
    }

private:
    int bits_ = 0;
    int width_ = 0;
    size_t rowBytes_ = 0;
    bool plain32_ = false;
    bool fileOrder_ = false;
    Channel channels_[3];
};

// Uncompressed and bit-field rows.
ResultCode decodeRows(FileStream& stream, const Callbacks& callbacks, const DibInfo& info, RasterImage& image)
{
    const int height = image.height();
    const size_t fileRow = size_t(fileRowBytes(image.width(), info.bitsPerPixel));
    std::vector<uint8_t> buffer(fileRow);
    PlainRowDecoder decoder;
    if (!decoder.start(info))
        return ResultCode::Corrupt;

    ImageLock lock(image);
    for (int i = 0; i < height; ++i) {
        const size_t got = stream.read(buffer.data(), fileRow);
        if (got == 0)
            break; // a truncated file: the rows not in it stay as created (zero)
        std::fill(buffer.begin() + std::ptrdiff_t(got), buffer.end(), uint8_t(0));
        if (callbacks.aborted())
            return ResultCode::Aborted;
        callbacks.report(i, height);
        decoder.decode(buffer.data(), lock.row(info.topDown ? i : height - 1 - i));
    }
    return ResultCode::Ok;
}

// RLE8 and RLE4. Codes are pairs (count, value) or, with count 0, an escape:
// end of line, end of bitmap, delta (dx, dy), or an absolute run of `value`
// pixels padded to a 16-bit boundary. Rows run bottom-up from rowsDone 0; the
// column x never passes the width, so runs reaching past it are cut there.
ResultCode decodeRle(FileStream& stream, const Callbacks& callbacks, bool rle4, RasterImage& image)
{
    const int width = image.width();
    const int height = image.height();
    ImageLock lock(image);
    int rowsDone = 0;
    int x = 0;
    uint8_t* row = lock.row(height - 1);
    uint8_t literal[255];

    const auto put = [&](int count, auto pixelAt) {
        const int n = std::min(count, width - x);
        for (int k = 0; k < n; ++k, ++x) {
            if (rle4)
                setNibble(row, x, pixelAt(k));
            else
                row[x] = uint8_t(pixelAt(k));
        }
    };

    for (;;) {
        const uint8_t count = stream.readByte();
        const uint8_t value = stream.readByte();
        if (stream.isAtEnd())
            break; // a truncated file: the rest stays as created
        if (count > 0) {
            put(count, [&](int k) { return rle4 ? ((k & 1) ? value & 0x0F : value >> 4) : value; });
            continue;
        }
        if (value == kEndOfLine) {
            ++rowsDone;
            callbacks.report(rowsDone, height);
            if (callbacks.aborted())
                return ResultCode::Aborted;
            if (rowsDone >= height)
                break;
            x = 0;
            row = lock.row(height - 1 - rowsDone);
        } else if (value == kEndOfBitmap) {
            break;
        } else if (value == kDelta) {
            const int dx = stream.readByte();
            const int dy = stream.readByte();
            rowsDone += dy;
            if (rowsDone >= height)
                break;
            x = std::min(x + dx, width);
            row = lock.row(height - 1 - rowsDone);
        } else {
            const int bytes = rle4 ? (value + 1) / 2 : value;
            stream.read(literal, size_t(bytes));
            if (rle4)
                put(value, [&](int k) { return (k & 1) ? literal[k / 2] & 0x0F : literal[k / 2] >> 4; });
            else
                put(value, [&](int k) { return literal[k]; });
            if (bytes & 1)
                stream.readByte();
        }
    }
    return ResultCode::Ok;
}

} // namespace

namespace {

// The information header and palette read and checked; the stream left at
// the first row's data.
ResultCode openDib(FileStream& stream, PixelBudget& budget, uint32_t pixelOffset, bool uncompressedOnly,
                   DibInfo& info, std::array<PaletteEntry, 256>& palette)
{
    if (const ResultCode rc = readInfo(stream, info); !succeeded(rc))
        return rc;
    const int bpp = info.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return ResultCode::ColorMode;
    const int depth = bpp <= 8 ? bpp : 24;
    if (const ResultCode rc = checkImageSize(info.width, info.height, depth, false, budget); !succeeded(rc))
        return rc;
    if (depth <= 8)
        readPalette(stream, info, palette.data(), 1 << depth);
    if (const ResultCode rc = checkCompression(info, uncompressedOnly); !succeeded(rc))
        return rc;
    if (pixelOffset != 0) {
        if (int64_t(pixelOffset) > stream.length())
            return ResultCode::Corrupt;
        stream.seek(pixelOffset, FileStream::Origin::Start);
    }
    return ResultCode::Ok;
}

} // namespace

ResultCode decodeDib(FileStream& stream, const Callbacks& callbacks, PixelBudget& budget, uint32_t pixelOffset,
                     bool uncompressedOnly, std::unique_ptr<RasterImage>& out)
{
    DibInfo info;
    std::array<PaletteEntry, 256> palette{};
    if (const ResultCode rc = openDib(stream, budget, pixelOffset, uncompressedOnly, info, palette); !succeeded(rc))
        return rc;
    const int depth = info.bitsPerPixel <= 8 ? info.bitsPerPixel : 24;
    auto image = RasterImage::make(int(info.width), int(info.height), depth);
    if (!image)
        return ResultCode::Memory;
    if (depth <= 8) {
        ImageLock lock(*image);
        std::copy(palette.begin(), palette.begin() + image->paletteSize(), lock.palette());
    }

    ResultCode rc;
    switch (info.compression) {
    case kRle8: rc = decodeRle(stream, callbacks, false, *image); break;
    case kRle4: rc = decodeRle(stream, callbacks, true, *image); break;
    default: rc = decodeRows(stream, callbacks, info, *image); break;
    }
    if (succeeded(rc))
        out = std::move(image);
    return rc;
}

namespace {

// Uncompressed and bit-field files, top row first: each band's rows are
// read from the file in one piece (bottom-up files from the end backwards).
// A file cut short gives zero rows where the whole-image reader leaves them
// zero.
class BmpRowReader final : public RowReader {
public:
    explicit BmpRowReader(CodecJob& job) : buffering_(*job.stream), stream_(*job.stream), callbacks_(job.callbacks)
    {
        uint8_t header[kFileHeaderSize];
        if (stream_.read(header, sizeof header) != sizeof header || getLE16(header) != kFileType)
            throw ErrorCode{ResultCode::Corrupt};
        if (const ResultCode rc = openDib(stream_, job.budget, getLE32(header + 10), false, info_, picture_.palette);
            !succeeded(rc))
            throw ErrorCode{rc};
        picture_.width = int(info_.width);
        picture_.height = int(info_.height);
        picture_.bitsPerPixel = info_.bitsPerPixel <= 8 ? info_.bitsPerPixel : 24;
        encoded_ = info_.compression == kRle8 || info_.compression == kRle4;
        if (!encoded_ && !decoder_.start(info_))
            throw ErrorCode{ResultCode::Corrupt};
        dataStart_ = stream_.position();
        fileRow_ = size_t(fileRowBytes(info_.width, info_.bitsPerPixel));
    }

    // Run-length data runs bottom-up in codes of any length: read whole.
    bool encoded() const { return encoded_; }
    const RowPicture& picture() const override { return picture_; }
    bool bgrRowsAvailable() const override { return info_.bitsPerPixel == 24; }
    void giveBgrRows() override { decoder_.keepFileOrder(); }

    void readRows(uint8_t* rows, int count) override
    {
        const int height = picture_.height;
        count = std::min(count, height - y_);
        // The file rows of picture rows y_ .. y_ + count - 1 lie together.
        const int64_t first = info_.topDown ? y_ : height - y_ - count;
        block_.resize(size_t(count) * fileRow_);
        size_t got = 0;
        if (stream_.seek(dataStart_ + first * int64_t(fileRow_), FileStream::Origin::Start) >= 0)
            got = stream_.read(block_.data(), block_.size());
        const size_t rowBytes = size_t(picture_.rowBytes());
        for (int k = 0; k < count; ++k, ++y_) {
            if (callbacks_.aborted())
                throw ErrorCode{ResultCode::Aborted};
            callbacks_.report(y_, height);
            const size_t at = size_t(info_.topDown ? k : count - 1 - k) * fileRow_; // this row's place in the block
            uint8_t* row = rows + size_t(k) * rowBytes;
            if (got <= at) { // beyond the end of the file
                std::memset(row, 0, rowBytes);
                continue;
            }
            uint8_t* src = block_.data() + at;
            if (got < at + fileRow_)
                std::memset(src + (got - at), 0, at + fileRow_ - got);
            decoder_.decode(src, row);
        }
    }

    bool rowsInPlace(const uint8_t** rows, int count) override
    {
        if (!inPlaceSettled_) { // before the first row: every row must lie in the file
            inPlaceSettled_ = true;
            if (y_ != 0 || encoded_ || !stream_.readsInPlace() || !decoder_.copiesRows() ||
                stream_.seek(dataStart_, FileStream::Origin::Start) < 0)
                return false;
            const size_t bytes = size_t(picture_.height) * fileRow_;
            const std::span<const uint8_t> all = stream_.view(bytes);
            if (all.size() != bytes) {
                stream_.clearEnd();
                return false;
            }
            pixels_ = all.data();
        }
        if (!pixels_)
            return false;
        const int height = picture_.height;
        count = std::min(count, height - y_);
        for (int k = 0; k < count; ++k, ++y_) {
            if (callbacks_.aborted())
                throw ErrorCode{ResultCode::Aborted};
            callbacks_.report(y_, height);
            rows[k] = pixels_ + size_t(info_.topDown ? y_ : height - 1 - y_) * fileRow_;
        }
        return true;
    }

private:
    StreamBuffering buffering_;
    FileStream& stream_;
    const Callbacks& callbacks_;
    DibInfo info_;
    RowPicture picture_;
    PlainRowDecoder decoder_;
    bool encoded_ = false;
    int64_t dataStart_ = 0;
    size_t fileRow_ = 0;
    std::vector<uint8_t> block_;
    bool inPlaceSettled_ = false;
    const uint8_t* pixels_ = nullptr; // the file's rows, when they are handed over in place
    int y_ = 0;                       // the next row
};

} // namespace

} // namespace bmp

std::unique_ptr<RowReader> openBmpRowReader(CodecJob& job)
{
    auto reader = std::make_unique<bmp::BmpRowReader>(job);
    if (reader->encoded())
        return nullptr;
    return reader;
}

void readBmp(CodecJob& job)
{
    FileStream& stream = *job.stream;
    StreamBuffering buffering(stream);
    std::unique_ptr<RasterImage> image;
    uint8_t header[bmp::kFileHeaderSize];
    if (stream.read(header, sizeof header) != sizeof header || getLE16(header) != bmp::kFileType)
        job.resultCode = ResultCode::Corrupt;
    else
        job.resultCode = bmp::decodeDib(stream, job.callbacks, job.budget, getLE32(header + 10), false, image);
    job.image = std::move(image);
}

} // namespace quill
