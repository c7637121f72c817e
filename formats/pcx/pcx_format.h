// The PCX file header and the constants of the format (private to the codec).
//
// All header numbers are little-endian. Offsets:
//   0 manufacturer (10)   1 version   2 encoding   3 bits per pixel per plane
//   4 x min   6 y min   8 x max   10 y max   12/14 resolution
//   16 sixteen-colour palette (48 bytes, red green blue)   64 reserved
//   65 planes   66 bytes per line (per plane)   68 palette information
//   70 filler up to 128
#pragma once

#include <cstdint>
#include <cstring>

#include "core/byte_order.h"
#include "core/progress.h"
#include "core/result_code.h"

namespace quill::pcx {

inline constexpr int kHeaderSize = 128;
inline constexpr uint8_t kManufacturer = 10;
inline constexpr uint8_t kVersionWritten = 5;
inline constexpr uint8_t kEncodingRunLength = 1;
inline constexpr uint16_t kResolutionWritten = 100;
inline constexpr uint16_t kPaletteInfoColor = 1;
inline constexpr int kHeaderPaletteEntries = 16;

// Image data: a byte with both top bits set counts a run (low six bits) of the
// byte that follows.
inline constexpr uint8_t kRunFlag = 0xC0;
inline constexpr uint8_t kRunCountMask = 0x3F;
inline constexpr int kMaxRun = 63;

// 8-bit files end with this marker and 256 red, green, blue entries.
inline constexpr uint8_t kPaletteMarker = 12;
inline constexpr int kTrailingPaletteEntries = 256;

struct Header {
    uint8_t manufacturer = kManufacturer;
    uint8_t version = kVersionWritten;
    uint8_t encoding = kEncodingRunLength;
    uint8_t bitsPerPixel = 0; // per plane
    uint16_t xMin = 0;
    uint16_t yMin = 0;
    uint16_t xMax = 0;
    uint16_t yMax = 0;
    uint16_t horizontalResolution = kResolutionWritten;
    uint16_t verticalResolution = kResolutionWritten;
    uint8_t palette[3 * kHeaderPaletteEntries] = {}; // red, green, blue
    uint8_t reserved = 0;
    uint8_t planes = 0;
    uint16_t bytesPerLine = 0; // per plane
    uint16_t paletteInfo = kPaletteInfoColor;
};

inline Header parseHeader(const uint8_t (&b)[kHeaderSize])
{
    Header h;
    h.manufacturer = b[0];
    h.version = b[1];
    h.encoding = b[2];
    h.bitsPerPixel = b[3];
    h.xMin = getLE16(b + 4);
    h.yMin = getLE16(b + 6);
    h.xMax = getLE16(b + 8);
    h.yMax = getLE16(b + 10);
    h.horizontalResolution = getLE16(b + 12);
    h.verticalResolution = getLE16(b + 14);
    std::memcpy(h.palette, b + 16, sizeof h.palette);
    h.reserved = b[64];
    h.planes = b[65];
    h.bytesPerLine = getLE16(b + 66);
    h.paletteInfo = getLE16(b + 68);
    return h;
}

// The filler (70 .. 127) is written as zeros.
inline void serializeHeader(const Header& h, uint8_t (&b)[kHeaderSize])
{
    std::memset(b, 0, sizeof b);
    b[0] = h.manufacturer;
    b[1] = h.version;
    b[2] = h.encoding;
    b[3] = h.bitsPerPixel;
    putLE16(b + 4, h.xMin);
    putLE16(b + 6, h.yMin);
    putLE16(b + 8, h.xMax);
    putLE16(b + 10, h.yMax);
    putLE16(b + 12, h.horizontalResolution);
    putLE16(b + 14, h.verticalResolution);
    std::memcpy(b + 16, h.palette, sizeof h.palette);
    b[64] = h.reserved;
    b[65] = h.planes;
    putLE16(b + 66, h.bytesPerLine);
    putLE16(b + 68, h.paletteInfo);
}

// After each row of a PCX read or write: abort, and progress every fourth row.
inline ResultCode rowDone(const Callbacks& callbacks, int& y, int height)
{
    if (callbacks.aborted())
        return ResultCode::Aborted;
    if (y % 4 == 0)
        callbacks.report(y, height);
    ++y;
    return ResultCode::Ok;
}

} // namespace quill::pcx
