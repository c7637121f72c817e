// PCX reader: header, run-length rows (runs may cross row ends), planes
// gathered into the image's packed rows, then the palette.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/host.h"
#include "core/image_size.h"
#include "core/raster_image.h"
#include "formats/pcx/pcx_codec.h"
#include "formats/pcx/pcx_format.h"
#include "formats/stream_buffering.h"

namespace quill {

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
        const uint8_t b = stream.readByte();
        if ((b & pcx::kRunFlag) != pcx::kRunFlag) {
            bytes[done++] = b;
            continue;
        }
        const size_t count = b & pcx::kRunCountMask;
        const uint8_t value = stream.readByte();
        const size_t n = std::min(count, length - done);
        std::memset(bytes + done, value, n);
        done += n;
        if (count > n) {
            run.remaining = int(count - n);
            run.value = value;
        }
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
    const uint8_t* red = planes;
    const uint8_t* green = red + bytesPerLine;
    const uint8_t* blue = green + bytesPerLine;
    for (size_t x = 0; x < available; ++x) {
        row[3 * x] = red[x];
        row[3 * x + 1] = green[x];
        row[3 * x + 2] = blue[x];
    }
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

ResultCode readPcx(CodecJob& job)
{
    FileStream& stream = *job.stream;
    StreamBuffering buffering(stream);

    uint8_t raw[pcx::kHeaderSize];
    if (stream.read(raw, sizeof raw) != sizeof raw || raw[0] != pcx::kManufacturer)
        return ResultCode::Corrupt;
    const pcx::Header h = pcx::parseHeader(raw);

    const int depth = imageDepthOf(h);
    if (depth == 0)
        return ResultCode::Format;
    const int width = int(h.xMax) - int(h.xMin) + 1;
    const int height = int(h.yMax) - int(h.yMin) + 1;
    if (width < 1 || height < 1)
        return ResultCode::Corrupt;
    if (const ResultCode size = checkImageSize(width, height, depth, false, job.budget); !succeeded(size))
        return size;
    auto image = RasterImage::make(width, height, depth);
    if (!image)
        return ResultCode::Memory;

    // A plane shorter than the width needs gives what it has; the remaining
    // pixels stay 0. Longer planes carry padding that is dropped.
    const size_t bytesPerLine = h.bytesPerLine;
    const size_t planeBytesNeeded = (size_t(width) * h.bitsPerPixel + 7) / 8;
    const size_t available = std::min(bytesPerLine, planeBytesNeeded);
    std::vector<uint8_t> planes(size_t(h.planes) * bytesPerLine);

    PcxRunState run;
    ResultCode result = ResultCode::Ok;
    {
        ImageLock lock(*image);
        for (int y = 0; y < height; ++y) {
            DecodePcxRow(stream, run, planes.data(), planes.size());
            if (stream.isAtEnd())
                return ResultCode::Corrupt;
            uint8_t* row = lock.row(y);
            if (h.planes == 1) {
                if (available > 0) // with no bytes per line the row stays 0
                    std::memcpy(row, planes.data(), std::min(available, size_t(image->rowBytes())));
            } else if (depth == 4)
                mergeBitPlanes(planes.data(), bytesPerLine, available, row, image->rowBytes());
            else
                interleaveBytePlanes(planes.data(), bytesPerLine, available, row);
            if (job.callbacks.aborted())
                return ResultCode::Aborted;
            if (y % 4 == 0)
                job.callbacks.report(y, height);
        }
        readPalette(h, depth, lock.palette(), stream, result);
    }
    if (succeeded(result))
        job.image = std::move(image);
    return result;
}

} // namespace

void ReadPcx(CodecJob& job)
{
    job.image.reset();
    job.resultCode = job.stream ? readPcx(job) : ResultCode::Internal;
}

} // namespace quill
