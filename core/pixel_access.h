// Pixel accessors shared by all image code: one packed row, column x.
//
//   1-bit:  byte x/8, bit 0x80 >> (x % 8)      x: 0 1 2 3 4 5 6 7 | 8 ...
//                                               bit: 7 6 5 4 3 2 1 0 | 7 ...
//   4-bit:  byte x/2, even x in the high nibble, odd x in the low nibble
//   8-bit:  byte x
#pragma once

#include <cstdint>

namespace quill {

inline int getBit(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

inline void setBit(uint8_t* row, int x, int value)
{
    const uint8_t bit = uint8_t(0x80u >> (x & 7));
    if (value & 1)
        row[x >> 3] |= bit;
    else
        row[x >> 3] &= uint8_t(~bit);
}

inline int getNibble(const uint8_t* row, int x)
{
    const uint8_t b = row[x >> 1];
    return (x & 1) ? (b & 0x0F) : (b >> 4);
}

inline void setNibble(uint8_t* row, int x, int value)
{
    uint8_t& b = row[x >> 1];
    if (x & 1)
        b = uint8_t((b & 0xF0) | (value & 0x0F));
    else
        b = uint8_t((b & 0x0F) | ((value & 0x0F) << 4));
}

inline int getByte(const uint8_t* row, int x) { return row[x]; }

inline void setByte(uint8_t* row, int x, int value) { row[x] = uint8_t(value); }

// Palette index of pixel x in an indexed row of the given depth (1, 4 or 8).
inline int getIndex(const uint8_t* row, int x, int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return getBit(row, x);
    case 4: return getNibble(row, x);
    default: return row[x];
    }
}

inline void setIndex(uint8_t* row, int x, int bitsPerPixel, int value)
{
    switch (bitsPerPixel) {
    case 1: setBit(row, x, value); break;
    case 4: setNibble(row, x, value); break;
    default: row[x] = uint8_t(value); break;
    }
}

// Zeroes the bits after the last pixel of a packed row (1- and 4-bit rows
// whose pixels end inside a byte), so that equal pictures have equal rows.
inline void clearUnusedBits(uint8_t* row, int64_t width, int bitsPerPixel)
{
    const int usedBits = int((width * bitsPerPixel) % 8);
    if (bitsPerPixel < 8 && usedBits != 0)
        row[(width * bitsPerPixel) / 8] &= uint8_t(0xFF00 >> usedBits);
}

// Mixes a preview colour a over an image colour b: (a*w + (255-w)*b) / 255.
inline uint8_t blendByte(int a, int b, int weight) { return uint8_t((a * weight + (255 - weight) * b) / 255); }

// The one luminance used wherever a colour becomes gray.
inline int luminance(int red, int green, int blue) { return (3 * red + 6 * green + blue) / 10; }

} // namespace quill
