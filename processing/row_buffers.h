// Rows of any depth unpacked into plain byte buffers and packed back.
//
// The colour routines work on one row at a time in a uniform shape (RGB
// triples, one index byte per pixel, one opacity flag per pixel), so that
// their inner loops do not care whether the image is 1, 4, 8 or 24 bits deep.
#pragma once

#include <array>
#include <cstdint>

#include "core/progress.h"
#include "core/raster_image.h"

namespace quill {

// Red, green, blue of every pixel of a packed row (through the palette for
// 1/4/8 bits) into rgb[3 * width].
void unpackRowToRgb(const uint8_t* row, int width, int bitsPerPixel, const PaletteEntry* palette, uint8_t* rgb);

// The luminance (3R + 6G + B) / 10 of each of the image's palette entries;
// zero past the palette (all zero for a 24-bit image).
std::array<uint8_t, 256> paletteGrays(const RasterImage& image);

// Luminance of every pixel of a 1/4/8/24-bit row into gray[width]; indexed
// pixels take the gray of their entry from paletteGray (paletteGrays).
void unpackRowToGray(const uint8_t* row, int width, int bitsPerPixel, const std::array<uint8_t, 256>& paletteGray,
                     uint8_t* gray);

// Palette index of every pixel of a 1/4/8-bit row into indices[width].
void unpackIndexRow(const uint8_t* row, int width, int bitsPerPixel, uint8_t* indices);

// Packs indices[width] (each below 2^bits) into a 1/4/8-bit row. Unused bits
// of the last byte are zero.
void packIndexRow(const uint8_t* indices, int width, int bitsPerPixel, uint8_t* row);

// Opacity flag (0 or 1) of every pixel of a mask row into opaque[width]: a
// byte mask (24-bit images) counts any non-zero byte as opaque, a bit mask
// its bit. A null mask row gives all ones.
void unpackMaskRow(const uint8_t* maskRow, int width, bool byteMask, uint8_t* opaque);

// Writes opaque[width] (0 or 1) as a byte mask row (0 / 255) or a bit mask row.
void packMaskRow(const uint8_t* opaque, int width, bool byteMask, uint8_t* maskRow);

// Row loops end each row with this: polls abort, then reports (row + 1, height).
// False when the user asked to stop.
inline bool finishRow(const Callbacks& callbacks, int row, int height)
{
    if (callbacks.aborted())
        return false;
    callbacks.report(row + 1, height);
    return true;
}

} // namespace quill
