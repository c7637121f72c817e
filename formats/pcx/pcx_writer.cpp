// PCX writer: version 5 header, each row's planes run-length encoded together,
// and for 8-bit images the 256-colour palette after the data.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/pixel_access.h"
#include "core/raster_image.h"
#include "formats/pcx/pcx_codec.h"
#include "formats/pcx/pcx_format.h"
#include "formats/stream_buffering.h"

namespace quill {

size_t EncodePcxRow(FileStream& stream, const uint8_t* bytes, size_t length)
{
    // Pieces give at most 2 bytes per byte they stand for: a block of input
    // never overflows the output block, which is checked once per block.
    constexpr size_t kInputBlock = 2048;
    uint8_t out[2 * kInputBlock];
    size_t written = 0;
    for (size_t i = 0; i < length;) {
        const size_t blockEnd = std::min(length, i + kInputBlock);
        size_t used = 0;
        while (i < blockEnd) { // a run may reach past the block's end
            const uint8_t b = bytes[i];
            size_t run = 1;
            if (i + 1 < length && bytes[i + 1] == b) {
                const size_t limit = std::min(size_t(pcx::kMaxRun), length - i);
                while (run < limit && bytes[i + run] == b)
                    ++run;
            }
            // The count byte is always stored and kept only where it is
            // needed (no branch for the processor to mispredict on
            // photographs). A lone 0xC0..0xFF byte gets a count of 1: 0xC1.
            const size_t counted = (run > 1 || b >= pcx::kRunFlag) ? 1 : 0;
            out[used] = uint8_t(pcx::kRunFlag | run);
            out[used + counted] = b;
            used += 1 + counted;
            i += run;
        }
        stream.write(out, used);
        written += used;
    }
    return written;
}

namespace {

struct PlaneLayout {
    uint8_t planes;
    uint8_t bitsPerPlane;
    size_t bytesPerPlane; // holding pixels
    size_t bytesPerLine;  // written: rounded up to even
};

PlaneLayout layoutFor(const RasterImage& image)
{
    const int depth = image.bitsPerPixel();
    PlaneLayout l{};
    l.planes = depth == 4 ? 4 : depth == 24 ? 3 : 1;
    l.bitsPerPlane = depth <= 4 ? 1 : 8;
    l.bytesPerPlane = depth <= 4 ? (size_t(image.width()) + 7) / 8 : size_t(image.width());
    l.bytesPerLine = (l.bytesPerPlane + 1) & ~size_t(1);
    return l;
}

pcx::Header headerFor(const RasterImage& image, const PlaneLayout& l, const PaletteEntry* palette)
{
    pcx::Header h;
    h.bitsPerPixel = l.bitsPerPlane;
    h.xMax = uint16_t(image.width() - 1);
    h.yMax = uint16_t(image.height() - 1);
    h.planes = l.planes;
    h.bytesPerLine = uint16_t(l.bytesPerLine);
    const int entries = image.bitsPerPixel() == 1 ? 2 : image.bitsPerPixel() == 4 ? 16 : 0;
    for (int i = 0; i < entries; ++i) {
        h.palette[3 * i] = palette[i].red;
        h.palette[3 * i + 1] = palette[i].green;
        h.palette[3 * i + 2] = palette[i].blue;
    }
    return h;
}

// Splits a row into the file's planes of bytesPerLine bytes each. The padding
// byte of an odd plane repeats the plane's last real byte.
void buildPlanes(const uint8_t* row, const RasterImage& image, const PlaneLayout& l, uint8_t* planes)
{
    const int width = image.width();
    switch (image.bitsPerPixel()) {
    case 4:
        std::memset(planes, 0, l.planes * l.bytesPerLine);
        for (int x = 0; x < width; ++x) {
            const int value = getNibble(row, x);
            for (int k = 0; k < 4; ++k)
                if (value & (1 << k))
                    planes[k * l.bytesPerLine + size_t(x >> 3)] |= uint8_t(0x80u >> (x & 7));
        }
        break;
    case 24:
        for (int x = 0; x < width; ++x) {
            planes[x] = row[3 * x];
            planes[l.bytesPerLine + size_t(x)] = row[3 * x + 1];
            planes[2 * l.bytesPerLine + size_t(x)] = row[3 * x + 2];
        }
        break;
    default: // 1 and 8 bits: the row as it is
        std::memcpy(planes, row, l.bytesPerPlane);
        break;
    }
    if (l.bytesPerLine > l.bytesPerPlane)
        for (size_t k = 0; k < l.planes; ++k)
            planes[k * l.bytesPerLine + l.bytesPerPlane] = planes[k * l.bytesPerLine + l.bytesPerPlane - 1];
}

void writeTrailingPalette(FileStream& stream, const PaletteEntry* palette)
{
    uint8_t out[1 + 3 * pcx::kTrailingPaletteEntries];
    out[0] = pcx::kPaletteMarker;
    for (int i = 0; i < pcx::kTrailingPaletteEntries; ++i) {
        out[1 + 3 * i] = palette[i].red;
        out[2 + 3 * i] = palette[i].green;
        out[3 + 3 * i] = palette[i].blue;
    }
    stream.write(out, sizeof out);
}

ResultCode writePcx(CodecJob& job)
{
    if (!job.image || job.image->isEmpty() || !job.stream)
        return ResultCode::Internal;
    const RasterImage& image = *job.image;
    FileStream& stream = *job.stream;
    StreamBuffering buffering(stream);
    ConstImageLock lock(image);

    const PlaneLayout layout = layoutFor(image);
    uint8_t header[pcx::kHeaderSize];
    pcx::serializeHeader(headerFor(image, layout, lock.palette()), header);
    stream.write(header, sizeof header);

    std::vector<uint8_t> planes(layout.planes * layout.bytesPerLine);
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        buildPlanes(lock.row(y), image, layout, planes.data());
        EncodePcxRow(stream, planes.data(), planes.size());
        if (job.callbacks.aborted())
            return ResultCode::Aborted;
        if (y % 4 == 0)
            job.callbacks.report(y, height);
    }
    if (image.bitsPerPixel() == 8)
        writeTrailingPalette(stream, lock.palette());
    return ResultCode::Ok;
}

} // namespace

void WritePcx(CodecJob& job) { job.resultCode = writePcx(job); }

} // namespace quill
