#include "processing/pattern_dither.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "processing/color_convert.h"
#include "processing/fixed_palettes.h"
#include "processing/ordered_matrices.h"
#include "processing/row_buffers.h"
#include "processing/row_convert.h"

namespace quill {

namespace {

// Cube216 index of a colour in each of the 16 cells of M4. For a value v the
// level is v / 51 plus one where M4 of the cell is below v mod 51.
struct CubeLevels {
    // weighted[channel][cell][v]: level times 36 (red), 6 (green) or 1 (blue).
    std::array<std::array<std::array<uint8_t, 256>, 16>, 3> weighted{};

    CubeLevels()
    {
        const int weights[3] = {36, 6, 1};
        for (size_t cell = 0; cell < 16; ++cell)
            for (int v = 0; v < 256; ++v) {
                const int level = v / 51 + (M4[cell] < v % 51 ? 1 : 0);
                for (size_t c = 0; c < 3; ++c)
                    weighted[c][cell][size_t(v)] = uint8_t(level * weights[c]);
            }
    }
    uint8_t index(size_t cell, int r, int g, int b) const
    {
        return uint8_t(weighted[0][cell][size_t(r)] + weighted[1][cell][size_t(g)] + weighted[2][cell][size_t(b)]);
    }
};

// Corners8 index of a colour in a cell of M8: one bit per channel above the threshold.
inline uint8_t cornerIndex(int threshold, int r, int g, int b)
{
    return uint8_t(((threshold < r) << 2) | ((threshold < g) << 1) | (threshold < b));
}

// Runs a row function over every row into a new image of the given depth
// whose palette is first the fixed one, then the source's kept entries.
template <class RowFunction>
ImageResult ditherRows(const RasterImage& source, int bits, const PaletteEntry* fixed, int fixedCount, int keptEntries,
                       const Callbacks& callbacks, RowFunction rowFunction)
{
    if (source.isEmpty())
        return ImageResult::none();
    return convertIndexRows(
        source, bits, callbacks,
        [&](PaletteEntry* palette, const PaletteEntry* sourcePalette) {
            std::copy_n(fixed, fixedCount, palette);
            std::copy_n(sourcePalette, keptEntries, palette);
        },
        rowFunction);
}

} // namespace

ImageResult PatternDither8(const RasterImage& source, const Callbacks& callbacks)
{
    const int bpp = source.bitsPerPixel();
    const int width = source.width();
    std::vector<uint8_t> rgb(bpp == 24 || bpp == 1 ? 0 : size_t(width) * 3);
    return ditherRows(source, 4, Corners8.data(), 8, bpp == 1 ? 2 : 0, callbacks,
                      [&](const uint8_t* row, const PaletteEntry* palette, int y, uint8_t* out) {
                          if (bpp == 1) {
                              unpackIndexRow(row, width, 1, out);
                              return;
                          }
                          const uint8_t* in = row;
                          if (bpp != 24) {
                              unpackRowToRgb(row, width, bpp, palette, rgb.data());
                              in = rgb.data();
                          }
                          const uint8_t* thresholds = M8.data() + (y % 8) * 8;
                          for (int x = 0; x < width; ++x, in += 3)
                              out[x] = cornerIndex(thresholds[x % 8], in[0], in[1], in[2]);
                      });
}

ImageResult PatternDither216(const RasterImage& source, const Callbacks& callbacks)
{
    const int bpp = source.bitsPerPixel();
    const int width = source.width();
    const bool keepsIndices = bpp == 1 || bpp == 4;
    static const CubeLevels levels;
    std::vector<uint8_t> rgb(bpp == 8 ? size_t(width) * 3 : 0);
    return ditherRows(source, 8, Cube216.data(), 216, keepsIndices ? (1 << bpp) : 0, callbacks,
                      [&](const uint8_t* row, const PaletteEntry* palette, int y, uint8_t* out) {
                          if (keepsIndices) {
                              unpackIndexRow(row, width, bpp, out);
                              return;
                          }
                          const uint8_t* in = row;
                          if (bpp == 8) {
                              unpackRowToRgb(row, width, bpp, palette, rgb.data());
                              in = rgb.data();
                          }
                          const size_t rowCells = size_t(y % 4) * 4;
                          for (int x = 0; x < width; ++x, in += 3)
                              out[x] = levels.index(rowCells + size_t(x % 4), in[0], in[1], in[2]);
                      });
}

} // namespace quill
