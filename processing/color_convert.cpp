#include "processing/color_convert.h"

#include <array>
#include <vector>

#include "core/pixel_access.h"
#include "processing/row_buffers.h"

namespace quill {

namespace {

bool isIndexedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8; }

// The luminance of each of the source's palette entries.
std::array<uint8_t, 256> paletteGrays(const PaletteEntry* palette, int entries)
{
    std::array<uint8_t, 256> gray{};
    for (int i = 0; i < entries; ++i)
        gray[size_t(i)] = uint8_t(luminance(palette[i].red, palette[i].green, palette[i].blue));
    return gray;
}

void writeGrayRamp(PaletteEntry* palette)
{
    for (int i = 0; i < 256; ++i)
        palette[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
}

// Ends a conversion: copies the mask, or drops the result on abort / failure.
std::unique_ptr<RasterImage> finishWithMask(const RasterImage& source, std::unique_ptr<RasterImage> result,
                                            ResultCode& code, const Callbacks& callbacks)
{
    code = CopyMaskInto(source, *result, callbacks);
    if (code != ResultCode::Ok)
        return nullptr;
    return result;
}

} // namespace

std::unique_ptr<RasterImage> ConvertToFullColor(const RasterImage& source, ResultCode& code, const Callbacks& callbacks)
{
    code = ResultCode::Ok;
    const int bpp = source.bitsPerPixel();
    if (source.isEmpty() || !isIndexedDepth(bpp))
        return nullptr;
    auto result = RasterImage::make(source.width(), source.height(), 24);
    if (!result) {
        code = ResultCode::Memory;
        return nullptr;
    }
    {
        ConstImageLock src(source);
        ImageLock dst(*result);
        for (int y = 0; y < source.height(); ++y) {
            unpackRowToRgb(src.row(y), source.width(), bpp, src.palette(), dst.row(y));
            if (!finishRow(callbacks, y, source.height())) {
                code = ResultCode::Aborted;
                return nullptr;
            }
        }
    }
    return finishWithMask(source, std::move(result), code, callbacks);
}

std::unique_ptr<RasterImage> ConvertToGrayscale(const RasterImage& source, ResultCode& code, const Callbacks& callbacks)
{
    code = ResultCode::Ok;
    const int bpp = source.bitsPerPixel();
    if (source.isEmpty() || (bpp == 8 && source.testGrayRamp()))
        return nullptr;
    auto result = RasterImage::make(source.width(), source.height(), 8);
    if (!result) {
        code = ResultCode::Memory;
        return nullptr;
    }
    {
        ConstImageLock src(source);
        ImageLock dst(*result);
        writeGrayRamp(dst.palette());
        const int width = source.width();
        std::array<uint8_t, 256> gray{};
        if (bpp != 24)
            gray = paletteGrays(src.palette(), source.paletteSize());
        for (int y = 0; y < source.height(); ++y) {
            const uint8_t* in = src.row(y);
            uint8_t* out = dst.row(y);
            if (bpp == 24) {
                for (int x = 0; x < width; ++x, in += 3)
                    out[x] = uint8_t(luminance(in[0], in[1], in[2]));
            } else {
                unpackIndexRow(in, width, bpp, out);
                for (int x = 0; x < width; ++x)
                    out[x] = gray[out[x]];
            }
            if (!finishRow(callbacks, y, source.height())) {
                code = ResultCode::Aborted;
                return nullptr;
            }
        }
    }
    result->testGrayRamp();
    return finishWithMask(source, std::move(result), code, callbacks);
}

std::unique_ptr<RasterImage> InvertColors(const RasterImage& source, ResultCode& code, const Callbacks& callbacks)
{
    code = ResultCode::Ok;
    if (source.isEmpty())
        return nullptr;
    auto result = source.clone();
    if (!result) {
        code = ResultCode::Memory;
        return nullptr;
    }
    const int bpp = source.bitsPerPixel();
    ImageLock dst(*result);
    if (bpp == 4 || (bpp == 8 && !source.testGrayRamp())) {
        PaletteEntry* palette = dst.palette();
        for (int i = 0; i < result->paletteSize(); ++i) {
            palette[i].blue = uint8_t(255 - palette[i].blue);
            palette[i].green = uint8_t(255 - palette[i].green);
            palette[i].red = uint8_t(255 - palette[i].red);
        }
        // No rows to walk: one abort poll, and the work is done.
        if (!finishRow(callbacks, result->height() - 1, result->height())) {
            code = ResultCode::Aborted;
            return nullptr;
        }
        return result;
    }
    // Pixel bytes are complemented whole; for 1-bit rows the unused low bits
    // of the last byte are kept as they were.
    const int rowBytes = result->rowBytes();
    const int spareBits = bpp == 1 ? rowBytes * 8 - source.width() : 0;
    const uint8_t lastByteFlip = uint8_t(0xFF << spareBits);
    for (int y = 0; y < result->height(); ++y) {
        uint8_t* row = dst.row(y);
        for (int i = 0; i < rowBytes; ++i)
            row[i] = uint8_t(~row[i]);
        if (spareBits)
            row[rowBytes - 1] ^= uint8_t(~lastByteFlip);
        if (!finishRow(callbacks, y, result->height())) {
            code = ResultCode::Aborted;
            return nullptr;
        }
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
        if (callbacks.aborted()) {
            result.releaseMask();
            return ResultCode::Aborted;
        }
    }
    return ResultCode::Ok;
}

} // namespace quill
