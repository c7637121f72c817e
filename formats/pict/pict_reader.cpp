// PICT reader: walks the opcodes, skipping the data of every drawing opcode,
// until the first bitmap or pixel map, which it decodes into the image.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/image_size.h"
#include "core/pixel_access.h"
#include "core/raster_image.h"
#include "formats/packbits.h"
#include "formats/pict/pict_codec.h"
#include "formats/pict/pict_format.h"
#include "formats/stream_buffering.h"

namespace quill {
namespace {

// Big-endian reads that count the bytes taken since offset 512, so that
// version 2 opcodes can be kept on even offsets.
class PictInput {
public:
    explicit PictInput(FileStream& stream) : stream_(stream) {}

    uint8_t byte()
    {
        ++consumed_;
        return stream_.readByte();
    }
    uint16_t be16()
    {
        uint8_t b[2] = {};
        bytes(b, 2);
        return getBE16(b);
    }
    uint32_t be32()
    {
        uint8_t b[4] = {};
        bytes(b, 4);
        return getBE32(b);
    }
    // False when the stream ended first.
    bool bytes(void* destination, size_t count)
    {
        const size_t got = stream_.read(destination, count);
        consumed_ += got;
        return got == count;
    }
    void skip(uint64_t count)
    {
        consumed_ += count;
        if (count <= sizeof scratch_)
            stream_.read(scratch_, size_t(count));
        else
            stream_.seek(int64_t(count), FileStream::Origin::Current); // past the end: the next read ends it
    }
    void alignToWord()
    {
        if (consumed_ & 1)
            skip(1);
    }
    // Reads what there is, up to count bytes; the end of the stream is no error.
    size_t bytesUpTo(void* destination, size_t count)
    {
        const size_t got = stream_.read(destination, count);
        consumed_ += got;
        stream_.clearEnd();
        return got;
    }
    bool atEnd() const { return stream_.isAtEnd(); }

private:
    FileStream& stream_;
    uint64_t consumed_ = 0;
    uint8_t scratch_[4096];
};

// What follows an opcode; the same numbers in both versions.
enum class Data { Fixed, Region, Length16, LongComment, Length32, Bitmap, DirectBitmap, End, Forbidden };
struct OpcodeRule {
    Data data;
    uint32_t bytes = 0; // Fixed only
};

constexpr bool within(uint16_t op, uint16_t low, uint16_t high) { return op >= low && op <= high; }

OpcodeRule ruleFor(uint16_t op)
{
    if (op == pict::op::kEndOfPicture)
        return {Data::End};
    if (op == pict::op::kPackBitsRect)
        return {Data::Bitmap};
    if (op == pict::op::kDirectBitsRect)
        return {Data::DirectBitmap};
    if (op == 0x00 || op == 0x1E || within(op, 0x3D, 0x3F) || within(op, 0x4D, 0x4F) || within(op, 0x5D, 0x5F) ||
        within(op, 0x7D, 0x7F) || within(op, 0x8D, 0x8F) || within(op, 0xB0, 0xCF) || within(op, 0x8000, 0x80FF))
        return {Data::Fixed, 0};
    if (op == pict::op::kClipRegion || within(op, 0x75, 0x77)) // regions and polygons
        return {Data::Region};
    if (within(op, 0x35, 0x37) || within(op, 0x45, 0x47) || within(op, 0x55, 0x57)) // rectangles
        return {Data::Fixed, 8};
    if (within(op, 0x65, 0x67)) // arcs
        return {Data::Fixed, 12};
    if (within(op, 0x6D, 0x6F))
        return {Data::Fixed, 4};
    if (op == pict::op::kShortComment)
        return {Data::Fixed, 2};
    if (op == pict::op::kLongComment)
        return {Data::LongComment};
    if (within(op, 0x24, 0x27) || op == 0x2F || within(op, 0x92, 0x97) || within(op, 0x9C, 0x9F) ||
        within(op, 0xA2, 0xAF))
        return {Data::Length16};
    if (within(op, 0xD0, 0xFE) || within(op, 0x8100, 0x8201) || op == 0xFFFF)
        return {Data::Length32};
    if (within(op, 0x0100, 0x7FFF)) // among them the version 2 header 0x0C00 (24 bytes)
        return {Data::Fixed, 2u * (op >> 8)};
    return {Data::Forbidden};
}

// How the rows of a bitmap are stored.
enum class Storage {
    Packed,      // a packed length, then PackBits data
    Unpacked,    // row bytes as they are (pack type 1)
    UnpackedRgb, // 32-bit pixels as red, green, blue, no length (pack type 2)
    ShortRows,   // rows under 8 bytes: unpacked by the rule, but some writers pack them
};

struct RowFormat {
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    int pixelSize = 1;
    int componentCount = 1; // 32-bit packed rows: 3 (red, green, blue planes) or 4 (alpha first)
    Storage storage = Storage::Packed;
    bool invert = false; // bitmaps: a set bit is black
};

// Bytes one decoded row holds before expansion into the image.
size_t decodedRowBytes(const RowFormat& f)
{
    const size_t w = size_t(f.width);
    if (f.pixelSize == 32)
        return f.storage == Storage::Packed        ? size_t(f.componentCount) * w
               : f.storage == Storage::UnpackedRgb ? 3 * w
                                                   : 4 * w;
    return (w * size_t(f.pixelSize) + 7) / 8;
}

void expandRow(const uint8_t* in, const RowFormat& f, uint8_t* row, int imageRowBytes)
{
    const int w = f.width;
    switch (f.pixelSize) {
    case 1:
    case 4:
    case 8:
        std::memcpy(row, in, size_t(imageRowBytes));
        if (f.invert)
            for (int i = 0; i < imageRowBytes; ++i)
                row[i] = uint8_t(~row[i]);
        if (f.pixelSize < 8)
            clearUnusedBits(row, w, f.pixelSize);
        break;
    case 2: // four 2-bit pixels a byte become 4-bit pixels of the same value
        for (int x = 0; x < w; ++x)
            setNibble(row, x, (in[x >> 2] >> (6 - 2 * (x & 3))) & 3);
        break;
    case 16: // xRRRRRGG GGGBBBBB
        for (int x = 0; x < w; ++x) {
            const int v = getBE16(in + 2 * x);
            row[3 * x] = uint8_t(((v >> 10) & 31) * 8);
            row[3 * x + 1] = uint8_t(((v >> 5) & 31) * 8);
            row[3 * x + 2] = uint8_t((v & 31) * 8);
        }
        break;
    default: // 32
        if (f.storage == Storage::Packed) {
            const uint8_t* red = in + (f.componentCount == 4 ? w : 0); // an alpha plane comes first
            for (int x = 0; x < w; ++x) {
                row[3 * x] = red[x];
                row[3 * x + 1] = red[w + x];
                row[3 * x + 2] = red[2 * w + x];
            }
        } else {
            const int step = f.storage == Storage::UnpackedRgb ? 3 : 4;
            const uint8_t* rgb = in + (step - 3); // skip the pad byte of each 4-byte pixel
            for (int x = 0; x < w; ++x)
                std::memcpy(row + 3 * x, rgb + step * x, 3);
        }
        break;
    }
}

// Bytes a PackBits piece sequence expands to, or SIZE_MAX when a piece runs
// past the data.
size_t unpackedSize(const uint8_t* in, size_t length, size_t unit)
{
    size_t i = 0;
    size_t out = 0;
    while (i < length) {
        const int n = int8_t(in[i++]);
        const size_t take = n >= 0 ? size_t(n + 1) * unit : unit;
        if (take > length - i)
            return SIZE_MAX;
        out += n >= 0 ? take : size_t(1 - n) * unit;
        i += take;
    }
    return out;
}

// Whether rows of under 8 bytes were packed after all: every row's length
// byte must be followed by pieces that expand to exactly one row.
bool shortRowsArePacked(const uint8_t* data, size_t size, const RowFormat& f)
{
    RowFormat packed = f;
    packed.storage = Storage::Packed;
    const size_t wanted = decodedRowBytes(packed);
    const size_t unit = f.pixelSize == 16 ? 2 : 1;
    size_t at = 0;
    for (int y = 0; y < f.height; ++y) {
        if (at >= size)
            return false;
        const size_t length = data[at++];
        if (length > size - at)
            return false;
        const size_t expanded = unpackedSize(data + at, length, unit);
        if (expanded != wanted && expanded != size_t(f.rowBytes))
            return false;
        at += length;
    }
    return true;
}

ResultCode readRows(PictInput& in, const RowFormat& f, RasterImage& image, const Callbacks& callbacks)
{

    const size_t decoded = decodedRowBytes(f);
    std::vector<uint8_t> unpacked(std::max(decoded, size_t(f.rowBytes)));
    std::vector<uint8_t> packed(f.storage == Storage::Packed ? 0xFFFF : 0);
    const size_t unit = f.pixelSize == 16 ? 2 : 1;
    const bool wordLength = f.rowBytes > pict::kMaxRowBytesForByteCount;

    ImageLock lock(image);
    for (int y = 0; y < f.height; ++y) {
        std::fill(unpacked.begin(), unpacked.end(), uint8_t(0));
        switch (f.storage) {
        case Storage::Packed: {
            const size_t length = wordLength ? in.be16() : in.byte();
            in.bytes(packed.data(), length);
            PackBitsDecoder(packed.data(), length, unit, PackBitsDecoder::Minus128::Repeat129)
                .decode(unpacked.data(), unpacked.size());
            break;
        }
        case Storage::Unpacked:
        case Storage::ShortRows: in.bytes(unpacked.data(), size_t(f.rowBytes)); break;
        case Storage::UnpackedRgb: in.bytes(unpacked.data(), decoded); break;
        }
        if (in.atEnd())
            return ResultCode::Corrupt;
        expandRow(unpacked.data(), f, lock.row(y), image.rowBytes());
        if (callbacks.aborted())
            return ResultCode::Aborted;
        callbacks.report(y, f.height);
    }
    return ResultCode::Ok;
}

// Rows under 8 bytes: at most 16 bytes a row in either form, so all of them
// are read ahead (the bitmap is the last thing read) and decoded from memory
// in the form they parse as.
ResultCode readShortRows(PictInput& in, RowFormat f, RasterImage& image, const Callbacks& callbacks)
{
    std::vector<uint8_t> ahead(size_t(f.height) * 16);
    const size_t got = in.bytesUpTo(ahead.data(), ahead.size());
    f.storage = shortRowsArePacked(ahead.data(), got, f) ? Storage::Packed : Storage::Unpacked;
    FileStream memory;
    memory.openMemory(ahead.data(), got);
    PictInput rows(memory);
    return readRows(rows, f, image, callbacks);
}

int imageDepthFor(int pixelSize)
{
    switch (pixelSize) {
    case 1: return 1;
    case 2:
    case 4: return 4;
    case 8: return 8;
    case 16:
    case 32: return 24;
    default: return 0;
    }
}

Storage storageFor(int rowBytes, int packType, int pixelSize)
{
    if (packType == pict::kPackNone)
        return Storage::Unpacked;
    if (rowBytes < pict::kMinPackedRowBytes)
        return Storage::ShortRows;
    if (pixelSize == 32 && packType == pict::kPackDropPad)
        return Storage::UnpackedRgb;
    return Storage::Packed;
}

// Sizes the image from the bounds and decodes the rows into it.
ResultCode decodeInto(PictInput& in, RowFormat& f, const pict::Rect& bounds, CodecJob& job,
                      const std::array<PaletteEntry, 256>& palette)
{
    f.width = int(bounds.right) - int(bounds.left);
    f.height = int(bounds.bottom) - int(bounds.top);
    if (f.width < 1 || f.height < 1)
        return ResultCode::Corrupt;
    const int depth = imageDepthFor(f.pixelSize);
    if (const ResultCode size = checkImageSize(f.width, f.height, depth, false, job.budget); !succeeded(size))
        return size;
    auto image = RasterImage::make(f.width, f.height, depth);
    if (!image)
        return ResultCode::Memory;
    {
        ImageLock lock(*image);
        std::copy_n(palette.begin(), image->paletteSize(), lock.palette());
    }
    const ResultCode rows = f.storage == Storage::ShortRows ? readShortRows(in, f, *image, job.callbacks)
                                                            : readRows(in, f, *image, job.callbacks);
    if (!succeeded(rows))
        return rows;
    job.image = std::move(image);
    return ResultCode::Ok;
}

// A bitmap: row bytes (already read), bounds, source and destination
// rectangles, mode, rows. Black and white, a set bit black.
ResultCode readBitmap(PictInput& in, int rowBytes, CodecJob& job)
{
    uint8_t b[pict::kRectBytes + pict::kTransferBytes];
    in.bytes(b, sizeof b);
    if (in.atEnd())
        return ResultCode::Corrupt;
    RowFormat f;
    f.rowBytes = rowBytes;
    f.storage = storageFor(rowBytes, pict::kPackDefault, 1);
    f.invert = true;
    std::array<PaletteEntry, 256> palette{};
    palette[1] = PaletteEntry{255, 255, 255, 0};
    return decodeInto(in, f, pict::parseRect(b), job, palette);
}

// A pixel map (its first word already read), its colour table for up to 8
// bits per pixel, the transfer rectangles and mode, then the rows.
ResultCode readPixMap(PictInput& in, uint16_t firstWord, CodecJob& job)
{
    uint8_t b[pict::kPixMapBytes];
    putBE16(b, firstWord);
    in.bytes(b + 2, sizeof b - 2);
    const pict::PixMap map = pict::parsePixMap(b);

    RowFormat f;
    f.rowBytes = map.rowBytes;
    f.pixelSize = map.pixelSize;
    f.componentCount = map.componentCount;
    if (imageDepthFor(f.pixelSize) == 0)
        return ResultCode::Format;
    if (f.pixelSize == 32 && f.componentCount != 3 && f.componentCount != 4)
        return ResultCode::Format;
    f.storage = storageFor(f.rowBytes, map.packType, f.pixelSize);

    std::array<PaletteEntry, 256> palette{};
    if (f.pixelSize <= 8) {
        in.skip(4 + 2); // seed, flags
        const uint32_t entries = uint32_t(in.be16()) + 1;
        for (uint32_t i = 0; i < entries && !in.atEnd(); ++i) {
            uint8_t e[pict::kColorEntryBytes];
            in.bytes(e, sizeof e); // value (unused), red, green, blue: the high bytes count
            if (i < palette.size())
                palette[i] = PaletteEntry{e[6], e[4], e[2], 0};
        }
    }
    in.skip(pict::kTransferBytes);
    if (in.atEnd())
        return ResultCode::Corrupt;
    return decodeInto(in, f, map.bounds, job, palette);
}

ResultCode readPict(CodecJob& job)
{
    FileStream& stream = *job.stream;
    stream.seek(pict::kHeaderBytes, FileStream::Origin::Start);
    StreamBuffering buffering(stream);
    PictInput in(stream);
    in.skip(pict::kSizeAndFrameBytes);

    int version = 0;
    uint8_t start[4] = {};
    in.bytes(start, 2);
    if (std::equal(start, start + 2, pict::kVersion1)) {
        version = 1;
    } else {
        in.bytes(start + 2, 2);
        if (std::equal(start, start + 4, pict::kVersion2))
            version = 2;
    }
    if (in.atEnd())
        return ResultCode::Corrupt;
    if (version == 0)
        return ResultCode::Format;

    for (;;) {
        if (version == 2)
            in.alignToWord();
        const uint16_t op = version == 1 ? in.byte() : in.be16();
        if (in.atEnd())
            return ResultCode::Corrupt;
        const OpcodeRule rule = ruleFor(op);
        switch (rule.data) {
        case Data::End: return ResultCode::Format; // a picture with no bitmap in it
        case Data::Forbidden: return ResultCode::Corrupt;
        case Data::Fixed: in.skip(rule.bytes); break;
        case Data::Region: {
            const uint16_t size = in.be16(); // counts itself
            if (size < 2)
                return ResultCode::Corrupt;
            in.skip(size - 2u);
            break;
        }
        case Data::LongComment: in.skip(2); [[fallthrough]];
        case Data::Length16: in.skip(in.be16()); break;
        case Data::Length32: in.skip(in.be32()); break;
        case Data::Bitmap: {
            const uint16_t rowBytes = in.be16();
            if (version == 2 && (rowBytes & pict::kPixMapFlag))
                return readPixMap(in, rowBytes, job);
            return readBitmap(in, rowBytes & pict::kRowBytesMask, job);
        }
        case Data::DirectBitmap: in.skip(4); return readPixMap(in, in.be16(), job); // after the base address
        }
    }
}

} // namespace

void ReadPict(CodecJob& job)
{
    job.image.reset();
    job.resultCode = job.stream ? readPict(job) : ResultCode::Internal;
}

} // namespace quill
