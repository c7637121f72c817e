#include "processing/bitmap_convert.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/pixel_access.h"
#include "processing/color_convert.h"
#include "processing/ordered_matrices.h"
#include "processing/palette_mapping.h"
#include "processing/row_buffers.h"

namespace quill {

namespace {

void writeBlackWhite(PaletteEntry* palette)
{
    palette[0] = PaletteEntry{0, 0, 0, 0};
    palette[1] = PaletteEntry{255, 255, 255, 0};
}

// Gray of every pixel of a source row.
void rowGrays(const uint8_t* row, int width, int bpp, const std::array<uint8_t, 256>& paletteGray, uint8_t* gray)
{
    if (bpp == 24) {
        for (int x = 0; x < width; ++x, row += 3)
            gray[x] = uint8_t(luminance(row[0], row[1], row[2]));
        return;
    }
    unpackIndexRow(row, width, bpp, gray);
    for (int x = 0; x < width; ++x)
        gray[x] = paletteGray[gray[x]];
}

// Threshold and pattern dither: white where gray exceeds the threshold of the
// pixel's cell in an 8x8 table (all 64 cells equal for the plain threshold).
std::unique_ptr<RasterImage> thresholdByTable(const RasterImage& source, const std::array<uint8_t, 64>& table,
                                              ResultCode& code, const Callbacks& callbacks)
{
    const int width = source.width();
    const int height = source.height();
    const int bpp = source.bitsPerPixel();
    auto result = RasterImage::make(width, height, 1);
    if (!result) {
        code = ResultCode::Memory;
        return nullptr;
    }
    {
        ConstImageLock src(source);
        ImageLock dst(*result);
        writeBlackWhite(dst.palette());
        std::array<uint8_t, 256> paletteGray{};
        for (int i = 0; i < source.paletteSize(); ++i) {
            const PaletteEntry& e = src.palette()[i];
            paletteGray[size_t(i)] = uint8_t(luminance(e.red, e.green, e.blue));
        }
        std::vector<uint8_t> gray(static_cast<size_t>(width));
        for (int y = 0; y < height; ++y) {
            rowGrays(src.row(y), width, bpp, paletteGray, gray.data());
            const uint8_t* thresholds = table.data() + (y % 8) * 8;
            for (int x = 0; x < width; ++x)
                gray[size_t(x)] = gray[size_t(x)] > thresholds[x % 8];
            packIndexRow(gray.data(), width, 1, dst.row(y));
            if (!finishRow(callbacks, y, height)) {
                code = ResultCode::Aborted;
                return nullptr;
            }
        }
    }
    code = CopyMaskInto(source, *result, callbacks);
    return code == ResultCode::Ok ? std::move(result) : nullptr;
}

} // namespace

GrayPair ThresholdGrayPair(int level)
{
    if (level < 128)
        return GrayPair{0, (level * 255) >> 7};
    return GrayPair{((level - 128) * 255) / 127, 255};
}

std::unique_ptr<RasterImage> ConvertToBitmap(const RasterImage& source, BitmapMethod method, int level,
                                             ResultCode& code, const Callbacks& callbacks)
{
    code = ResultCode::Ok;
    if (source.isEmpty() || source.bitsPerPixel() == 1)
        return nullptr;
    level = std::clamp(level, BitmapOptions::kMinLevel, BitmapOptions::kMaxLevel);
    const GrayPair pair = ThresholdGrayPair(level);
    switch (method) {
    case BitmapMethod::Threshold: {
        std::array<uint8_t, 64> table{};
        table.fill(uint8_t(level));
        return thresholdByTable(source, table, code, callbacks);
    }
    case BitmapMethod::PatternDither: {
        std::array<uint8_t, 64> table{};
        const int range = (pair.light - pair.dark) % 256;
        for (size_t k = 0; k < table.size(); ++k)
            table[k] = uint8_t(M8[k] * range / 255 + pair.dark);
        return thresholdByTable(source, table, code, callbacks);
    }
    case BitmapMethod::ErrorDiffusion: break;
    }
    const auto dark = uint8_t(pair.dark);
    const auto light = uint8_t(pair.light);
    const PaletteEntry grays[2] = {{dark, dark, dark, 0}, {light, light, light, 0}};
    auto result = MapToPalette(source, 2, grays, true, code, callbacks);
    if (result) {
        ImageLock lock(*result);
        writeBlackWhite(lock.palette());
    }
    return result;
}

std::unique_ptr<RasterImage> ConvertToBitmapWithPrompt(const RasterImage& source, ResultCode& code,
                                                       const Callbacks& callbacks)
{
    code = ResultCode::Ok;
    const auto options = promptBitmapOptions();
    if (!options)
        return nullptr;
    return ConvertToBitmap(source, options->method, options->threshold, code, callbacks);
}

} // namespace quill
