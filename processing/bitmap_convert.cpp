/*
 * Turns an image into a 1-bit bitmap whose palette is black then white. Threshold and pattern
 * dither share one path: each row is unpacked to gray bytes and compared with an 8x8 table of
 * thresholds, giving index 1 where the gray is above the cell's value. Error diffusion instead
 * maps onto the level's dark and light grays with MapToPalette, then writes the black-and-white
 * palette over them, so index 0 shows black and 1 white.
 */
#include "processing/bitmap_convert.h"

#include <algorithm>
#include <array>

#include "processing/color_convert.h"
#include "processing/ordered_matrices.h"
#include "processing/palette_mapping.h"
#include "processing/row_buffers.h"
#include "processing/row_convert.h"

namespace quill {

namespace {

const PaletteEntry kBlackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};

// Threshold and pattern dither: white where gray exceeds the threshold of the
// pixel's cell in an 8x8 table (all 64 cells equal for the plain threshold).
ImageResult thresholdByTable(const RasterImage& source, const std::array<uint8_t, 64>& table,
                             const Callbacks& callbacks)
{
    const int width = source.width();
    const int bpp = source.bitsPerPixel();
    const std::array<uint8_t, 256> paletteGray = paletteGrays(source);
    return convertIndexRows(
        source, 1, callbacks, [](PaletteEntry* palette, const PaletteEntry*) { std::copy_n(kBlackWhite, 2, palette); },
        [&](const uint8_t* row, const PaletteEntry*, int y, uint8_t* out) {
            unpackRowToGray(row, width, bpp, paletteGray, out);
            // The table row is chosen by y mod 8 and the column repeats every 8 pixels, so the 8x8
            // table tiles the whole image.
            const uint8_t* thresholds = table.data() + (y % 8) * 8;
            for (int x = 0; x < width; ++x)
                out[x] = out[x] > thresholds[x % 8];
        });
}

} // namespace

GrayPair ThresholdGrayPair(int level)
{
    // Level 64 gives light = 64 * 255 >> 7 = 127; level 200 gives dark = 72 * 255 / 127 = 144.
    if (level < 128)
        return GrayPair{0, (level * 255) >> 7};
    return GrayPair{((level - 128) * 255) / 127, 255};
}

ImageResult ConvertToBitmap(const RasterImage& source, BitmapMethod method, int level, const Callbacks& callbacks)
{
    if (source.isEmpty() || source.bitsPerPixel() == 1)
        return ImageResult::none();
    level = std::clamp(level, BitmapOptions::kMinLevel, BitmapOptions::kMaxLevel);
    const GrayPair pair = ThresholdGrayPair(level);
    switch (method) {
    case BitmapMethod::Threshold: {
        std::array<uint8_t, 64> table{};
        table.fill(uint8_t(level));
        return thresholdByTable(source, table, callbacks);
    }
    case BitmapMethod::PatternDither: {
        std::array<uint8_t, 64> table{};
        // The thresholds are spread over the span between dark and light and start at dark; level
        // 128 gives range 255 and dark 0.
        const int range = (pair.light - pair.dark) % 256;
        for (size_t k = 0; k < table.size(); ++k)
            table[k] = uint8_t(M8[k] * range / 255 + pair.dark);
        return thresholdByTable(source, table, callbacks);
    }
    case BitmapMethod::ErrorDiffusion: break;
    }
    const auto dark = uint8_t(pair.dark);
    const auto light = uint8_t(pair.light);
    const PaletteEntry grays[2] = {{dark, dark, dark, 0}, {light, light, light, 0}};
    auto result = MapToPalette(source, 2, grays, true, callbacks);
    if (result) {
        ImageLock lock(*result);
        std::copy_n(kBlackWhite, 2, lock.palette());
    }
    return result;
}

} // namespace quill
