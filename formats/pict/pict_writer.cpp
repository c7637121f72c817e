// PICT writer: one packed bitmap, version 1 for 1-bit images (a black and
// white bitmap) and version 2 for the others (an indexed pixel map with its
// colour table, or a direct 32-bit pixel map with red, green, blue planes).
#include <algorithm>
#include <vector>

#include "core/raster_image.h"
#include "formats/pict/pict_codec.h"
#include "formats/packbits.h"
#include "formats/pict/pict_format.h"
#include "formats/stream_buffering.h"

namespace quill {

namespace {

void write16(FileStream& stream, uint16_t value)
{
    uint8_t b[2];
    putBE16(b, value);
    stream.write(b, 2);
}

// 512 zero bytes, the picture size and the frame.
void writeFileStart(FileStream& stream, const pict::Rect& frame, uint16_t pictureSize)
{
    const uint8_t zeros[pict::kHeaderBytes] = {};
    stream.write(zeros, sizeof zeros);
    uint8_t b[pict::kSizeAndFrameBytes];
    pict::putRect(putBE16(b, pictureSize), frame);
    stream.write(b, sizeof b);
}

// Version 2: the version opcode and the header opcode with its 24 bytes.
void writeVersion2Start(FileStream& stream, const pict::Rect& frame)
{
    uint8_t b[4 + 2 + 24];
    std::copy_n(pict::kVersion2, 4, b);
    uint8_t* p = putBE16(b + 4, pict::op::kHeader);
    p = putBE16(p, pict::kHeaderVersionExtended);
    p = putBE16(p, 0);
    p = putBE32(p, pict::kResolution72);
    p = putBE32(p, pict::kResolution72);
    p = pict::putRect(p, frame);
    putBE32(p, 0);
    stream.write(b, sizeof b);
}

// In a version 1 file the leading 0x00 is a no-op opcode.
void writeClipRegion(FileStream& stream, const pict::Rect& frame)
{
    uint8_t b[2 + pict::kRegionSizeOfRect];
    pict::putRect(putBE16(putBE16(b, pict::op::kClipRegion), pict::kRegionSizeOfRect), frame);
    stream.write(b, sizeof b);
}

void writeTransfer(FileStream& stream, const pict::Rect& frame)
{
    uint8_t b[pict::kTransferBytes];
    putBE16(pict::putRect(pict::putRect(b, frame), frame), 0); // source, destination, mode 0 (copy)
    stream.write(b, sizeof b);
}

void writeBitmapHeader(FileStream& stream, int rowBytes, const pict::Rect& frame)
{
    uint8_t b[2 + pict::kRectBytes];
    pict::putRect(putBE16(b, uint16_t(rowBytes)), frame);
    stream.write(b, sizeof b);
    writeTransfer(stream, frame);
}

void writePixMapHeader(FileStream& stream, const RasterImage& image, int rowBytes, const pict::Rect& frame)
{
    const bool direct = image.bitsPerPixel() == 24;
    pict::PixMap map;
    map.rowBytes = uint16_t(rowBytes);
    map.bounds = frame;
    map.packType = direct ? pict::kPackComponents : pict::kPackDefault;
    map.pixelType = direct ? pict::kPixelTypeDirect : pict::kPixelTypeIndexed;
    map.pixelSize = uint16_t(direct ? 32 : image.bitsPerPixel());
    map.componentCount = direct ? 3 : 1;
    map.componentSize = uint16_t(direct ? 8 : image.bitsPerPixel());
    uint8_t b[pict::kPixMapBytes];
    pict::serializePixMap(map, b);
    stream.write(b, sizeof b);
}

// Seed 0, device flag, size (entries - 1), then index, red, green, blue with
// each 8-bit channel widened to 16 bits (x 257).
void writeColorTable(FileStream& stream, const PaletteEntry* palette, int entries)
{
    std::vector<uint8_t> b(8 + size_t(entries) * pict::kColorEntryBytes);
    uint8_t* p = putBE16(putBE16(putBE32(b.data(), 0), pict::kColorTableDeviceFlag), uint16_t(entries - 1));
    for (int i = 0; i < entries; ++i) {
        p = putBE16(p, uint16_t(i));
        p = putBE16(p, uint16_t(palette[i].red * 257));
        p = putBE16(p, uint16_t(palette[i].green * 257));
        p = putBE16(p, uint16_t(palette[i].blue * 257));
    }
    stream.write(b.data(), b.size());
}

// The bytes a row is packed from: 24-bit rows as red, green and blue planes;
// a black-and-white bitmap inverted, since a set bit is black in the file.
void prepareRow(const uint8_t* row, const RasterImage& image, bool invert, uint8_t* out)
{
    const int w = image.width();
    if (image.bitsPerPixel() == 24) {
        for (int x = 0; x < w; ++x) {
            out[x] = row[3 * x];
            out[w + x] = row[3 * x + 1];
            out[2 * w + x] = row[3 * x + 2];
        }
    } else if (invert) {
        std::transform(row, row + image.rowBytes(), out, [](uint8_t b) { return uint8_t(~b); });
    } else {
        std::copy_n(row, image.rowBytes(), out);
    }
}

// The rows, each packed after its length (one byte for rows of up to 250
// bytes), except indexed rows under 8 bytes: readers take those unpacked, so
// they are stored as they are. Returns the pad byte count that keeps the next
// opcode on an even offset (version 2), or -1 when aborted.
int writeRows(FileStream& stream, const RasterImage& image, int rowBytes, bool invert, const Callbacks& callbacks)
{
    ConstImageLock lock(image);
    const bool direct = image.bitsPerPixel() == 24;
    const size_t sourceBytes = direct ? 3 * size_t(image.width()) : size_t(image.rowBytes());
    std::vector<uint8_t> source(sourceBytes);
    std::vector<uint8_t> packed(packBitsBound(sourceBytes));
    const bool packRows = direct || rowBytes >= pict::kMinPackedRowBytes;
    const bool wordLength = rowBytes > pict::kMaxRowBytesForByteCount;
    int64_t total = 0;
    for (int y = 0; y < image.height(); ++y) {
        prepareRow(lock.row(y), image, invert, source.data());
        if (!packRows) {
            stream.write(source.data(), sourceBytes);
            total += rowBytes;
        } else {
            const size_t length = EncodePackBitsRow(source.data(), packed.data(), sourceBytes);
            if (wordLength)
                write16(stream, uint16_t(length));
            else
                stream.writeByte(uint8_t(length));
            stream.write(packed.data(), length);
            total += int64_t(length) + (wordLength ? 2 : 1);
        }
        if (callbacks.aborted())
            return -1;
        callbacks.report(y, image.height());
    }
    return int(total & 1);
}

bool isBlackThenWhite(const PaletteEntry* palette)
{
    return palette[0] == PaletteEntry{0, 0, 0, palette[0].reserved} &&
           palette[1] == PaletteEntry{255, 255, 255, palette[1].reserved};
}

ResultCode writePict(CodecJob& job)
{
    if (!job.image || job.image->isEmpty() || !job.stream)
        return ResultCode::Internal;
    const RasterImage& image = *job.image;
    const int depth = image.bitsPerPixel();
    // Row bytes are a 15-bit field: 24-bit rows (4 bytes a pixel) limit the width to 8191.
    const int rowBytes = depth == 24 ? 4 * image.width() : image.rowBytes();
    if (rowBytes > pict::kRowBytesMask)
        return ResultCode::Format;

    FileStream& stream = *job.stream;
    StreamBuffering buffering(stream);
    ConstImageLock lock(image);
    const pict::Rect frame{0, 0, int16_t(image.height()), int16_t(image.width())};

    writeFileStart(stream, frame, uint16_t(image.height() * rowBytes));
    const bool version1 = depth == 1;
    if (version1)
        stream.write(pict::kVersion1, 2);
    else
        writeVersion2Start(stream, frame);
    writeClipRegion(stream, frame);
    if (depth == 24) {
        write16(stream, pict::op::kDirectBitsRect);
        uint8_t base[4];
        putBE32(base, pict::kDirectBaseAddress);
        stream.write(base, 4);
    } else {
        write16(stream, pict::op::kPackBitsRect);
    }

    bool invert = false;
    if (version1) {
        invert = isBlackThenWhite(lock.palette());
        writeBitmapHeader(stream, rowBytes, frame);
    } else {
        writePixMapHeader(stream, image, rowBytes, frame);
        if (image.isIndexed())
            writeColorTable(stream, lock.palette(), image.paletteSize());
        writeTransfer(stream, frame);
    }

    const int pad = writeRows(stream, image, rowBytes, invert, job.callbacks);
    if (pad < 0)
        return ResultCode::Aborted;
    if (version1) {
        stream.writeByte(uint8_t(pict::op::kEndOfPicture));
    } else {
        if (pad)
            stream.writeByte(0);
        write16(stream, pict::op::kEndOfPicture);
    }
    return ResultCode::Ok;
}

} // namespace

void WritePict(CodecJob& job) { job.resultCode = writePict(job); }

} // namespace quill
