/*
 * Converts between packed rows of 1, 4, 8 or 24 bits and flat byte buffers: RGB triples, one index
 * or gray byte per pixel, and one opacity flag per pixel. unpackRowToGray builds on unpackIndexRow
 * plus a table from paletteGrays. packMaskRow reuses packIndexRow for bit masks. Packing puts the
 * first pixel in the most significant bits of each byte.
 */
#include "processing/row_buffers.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/pixel_access.h"

namespace quill {

void unpackRowToRgb(const uint8_t* row, int width, int bitsPerPixel, const PaletteEntry* palette, uint8_t* rgb)
{
    if (bitsPerPixel == 24) {
        std::memcpy(rgb, row, size_t(width) * 3);
        return;
    }
    int x = 0;
    // This path reads all 256 palette entries, so the palette must hold that many. It is used only
    // for rows wider than the table it builds.
    if (bitsPerPixel == 8 && width > 256) {
        // Each pixel as one 4-byte store of its colour; the fourth byte is
        // overwritten by the next pixel, and the last pixel is written bytewise.
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = uint32_t(palette[i].red) | uint32_t(palette[i].green) << 8 | uint32_t(palette[i].blue) << 16;
        // Stops one short of the end because each 4-byte store writes one byte past its pixel.
        // putLE32 puts red at the lowest address, giving R, G, B order.
        for (; x < width - 1; ++x)
            putLE32(rgb + 3 * x, colours[row[x]]);
    }
    for (; x < width; ++x) {
        const PaletteEntry& e = palette[getIndex(row, x, bitsPerPixel)];
        rgb[3 * x] = e.red;
        rgb[3 * x + 1] = e.green;
        rgb[3 * x + 2] = e.blue;
    }
}

std::array<uint8_t, 256> paletteGrays(const RasterImage& image)
{
    std::array<uint8_t, 256> gray{};
    ConstImageLock lock(image);
    const PaletteEntry* palette = lock.palette();
    for (int i = 0; i < image.paletteSize(); ++i)
        gray[size_t(i)] = uint8_t(luminance(palette[i].red, palette[i].green, palette[i].blue));
    return gray;
}

void unpackRowToGray(const uint8_t* row, int width, int bitsPerPixel, const std::array<uint8_t, 256>& paletteGray,
                     uint8_t* gray)
{
    if (bitsPerPixel == 24) {
        for (int x = 0; x < width; ++x, row += 3)
            gray[x] = uint8_t(luminance(row[0], row[1], row[2]));
        return;
    }
    // Unpacks indices into gray itself, then replaces each in place with its table entry.
    unpackIndexRow(row, width, bitsPerPixel, gray);
    for (int x = 0; x < width; ++x)
        gray[x] = paletteGray[gray[x]];
}

void unpackIndexRow(const uint8_t* row, int width, int bitsPerPixel, uint8_t* indices)
{
    switch (bitsPerPixel) {
    case 1:
        for (int x = 0; x < width; ++x)
            indices[x] = uint8_t(getBit(row, x));
        break;
    case 4:
        for (int x = 0; x < width; ++x)
            indices[x] = uint8_t(getNibble(row, x));
        break;
    default: std::memcpy(indices, row, size_t(width)); break;
    }
}

void packIndexRow(const uint8_t* indices, int width, int bitsPerPixel, uint8_t* row)
{
    switch (bitsPerPixel) {
    case 1: {
        const int bytes = (width + 7) / 8;
        for (int i = 0; i < bytes; ++i) {
            uint8_t b = 0;
            // end is the number of pixels in this byte. For example, width 11 gives two bytes with
            // ends 8 and 3, leaving the five low bits of the second byte zero.
            const int end = width - 8 * i < 8 ? width - 8 * i : 8;
            for (int k = 0; k < end; ++k)
                b = uint8_t(b | ((indices[8 * i + k] & 1) << (7 - k)));
            row[i] = b;
        }
        break;
    }
    case 4:
        for (int x = 0; x + 1 < width; x += 2)
            row[x / 2] = uint8_t((indices[x] << 4) | (indices[x + 1] & 0x0F));
        // With an odd width, the last index takes the high nibble and the low nibble stays zero;
        // width 3 writes two bytes.
        if (width & 1)
            row[width / 2] = uint8_t(indices[width - 1] << 4);
        break;
    default: std::memcpy(row, indices, size_t(width)); break;
    }
}

void unpackMaskRow(const uint8_t* maskRow, int width, bool byteMask, uint8_t* opaque)
{
    if (!maskRow) {
        // A missing mask counts every pixel as opaque.
        std::memset(opaque, 1, size_t(width));
        return;
    }
    if (byteMask) {
        for (int x = 0; x < width; ++x)
            opaque[x] = maskRow[x] != 0;
        return;
    }
    for (int x = 0; x < width; ++x)
        opaque[x] = uint8_t(getBit(maskRow, x));
}

void packMaskRow(const uint8_t* opaque, int width, bool byteMask, uint8_t* maskRow)
{
    if (byteMask) {
        for (int x = 0; x < width; ++x)
            maskRow[x] = opaque[x] ? 255 : 0;
        return;
    }
    // Only bit 0 of each flag is packed, one bit per pixel.
    packIndexRow(opaque, width, 1, maskRow);
}

} // namespace quill
