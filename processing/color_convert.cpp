/*
 * Implements the mode conversions and the mask copy. Full colour and grayscale hand per-row unpack
 * lambdas to convertRows, along with a palette initialiser: none for 24-bit, the gray ramp for
 * 8-bit. Inversion works on a clone, changing either its palette or its raw row bytes.
 * CopyMaskInto re-encodes the mask row by row between the byte form used by 24-bit images and the
 * bit form used by the rest.
 */
#include "processing/color_convert.h"

#include <array>
#include <vector>

#include "processing/row_buffers.h"
#include "processing/row_convert.h"

namespace quill {

namespace {

bool isIndexedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8; }

void writeGrayRamp(PaletteEntry* palette)
{
    for (int i = 0; i < 256; ++i)
        palette[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
}

} // namespace

ImageResult ConvertToFullColor(const RasterImage& source, const Callbacks& callbacks)
{
    const int bpp = source.bitsPerPixel();
    if (source.isEmpty() || !isIndexedDepth(bpp))
        return ImageResult::none();
    const int width = source.width();
    return convertRows(
        source, 24, callbacks, [](PaletteEntry*, const PaletteEntry*) {},
        [&](const uint8_t* in, const PaletteEntry* palette, int, uint8_t* out) {
            unpackRowToRgb(in, width, bpp, palette, out);
        });
}

ImageResult ConvertToGrayscale(const RasterImage& source, const Callbacks& callbacks)
{
    const int bpp = source.bitsPerPixel();
    // An 8-bit image with the ramp already holds gray levels as its indices, so there is nothing
    // to convert.
    if (source.isEmpty() || (bpp == 8 && source.testGrayRamp()))
        return ImageResult::none();
    const int width = source.width();
    const std::array<uint8_t, 256> gray = paletteGrays(source);
    auto result = convertRows(
        source, 8, callbacks, [](PaletteEntry* palette, const PaletteEntry*) { writeGrayRamp(palette); },
        [&](const uint8_t* in, const PaletteEntry*, int, uint8_t* out) { unpackRowToGray(in, width, bpp, gray, out); });
    if (result)
        result->testGrayRamp();
    return result;
}

ImageResult InvertColors(const RasterImage& source, const Callbacks& callbacks)
{
    if (source.isEmpty())
        return ImageResult::none();
    auto result = source.clone();
    if (!result)
        return ImageResult::none(ResultCode::Memory);
    const int bpp = source.bitsPerPixel();
    ImageLock dst(*result);
    // At these depths the colours live in the palette, so complementing the entries inverts every
    // pixel without touching the rows. A gray-ramp 8-bit image takes the pixel route instead,
    // keeping its ramp palette.
    if (bpp == 4 || (bpp == 8 && !source.testGrayRamp())) {
        PaletteEntry* palette = dst.palette();
        for (int i = 0; i < result->paletteSize(); ++i) {
            palette[i].blue = uint8_t(255 - palette[i].blue);
            palette[i].green = uint8_t(255 - palette[i].green);
            palette[i].red = uint8_t(255 - palette[i].red);
        }
        // No rows to walk: one abort poll, and the work is done.
        if (!finishRow(callbacks, result->height() - 1, result->height()))
            return ImageResult::none(ResultCode::Aborted);
        return result;
    }
    // Pixel bytes are complemented whole; for 1-bit rows the unused low bits
    // of the last byte are kept as they were.
    const int rowBytes = result->rowBytes();
    // Width 10 with rowBytes 2 gives spareBits 6 and lastByteFlip 0xC0; the XOR with 0x3F restores
    // the six low bits that the whole-byte complement flipped.
    const int spareBits = bpp == 1 ? rowBytes * 8 - source.width() : 0;
    const uint8_t lastByteFlip = uint8_t(0xFF << spareBits);
    for (int y = 0; y < result->height(); ++y) {
        uint8_t* row = dst.row(y);
        for (int i = 0; i < rowBytes; ++i)
            row[i] = uint8_t(~row[i]);
        if (spareBits)
            row[rowBytes - 1] ^= uint8_t(~lastByteFlip);
        if (!finishRow(callbacks, y, result->height()))
            return ImageResult::none(ResultCode::Aborted);
    }
    return result;
}

ResultCode CopyMaskInto(const RasterImage& source, RasterImage& result, const Callbacks& callbacks)
{
    if (!source.hasMask())
        return ResultCode::Ok;
    if (!result.createMask())
        return ResultCode::Memory;
    const int width = source.width();
    const bool sourceBytes = source.bitsPerPixel() == 24;
    const bool resultBytes = result.bitsPerPixel() == 24;
    std::vector<uint8_t> opaque(static_cast<size_t>(width));
    ConstImageLock src(source);
    ImageLock dst(result);
    for (int y = 0; y < source.height(); ++y) {
        unpackMaskRow(src.maskRow(y), width, sourceBytes, opaque.data());
        packMaskRow(opaque.data(), width, resultBytes, dst.maskRow(y));
        // Releasing the mask on abort keeps a half-copied mask off the result; only abort is
        // polled here, and no progress is reported.
        if (callbacks.aborted()) {
            result.releaseMask();
            return ResultCode::Aborted;
        }
    }
    return ResultCode::Ok;
}

} // namespace quill
