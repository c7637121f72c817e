// The records and constants of Macintosh PICT files (private to the codec).
// All numbers in the file are big-endian.
#pragma once

#include <cstdint>

#include "core/byte_order.h"

namespace quill::pict {

// Offset 0: a 512-byte header no one reads. Then the picture size (2 bytes,
// meaningless for large pictures) and the frame rectangle (8), then the
// version opcode.
inline constexpr int kHeaderBytes = 512;
inline constexpr int kSizeAndFrameBytes = 10;

// Version markers right after the frame.
inline constexpr uint8_t kVersion1[2] = {0x11, 0x01};             // then 1-byte opcodes
inline constexpr uint8_t kVersion2[4] = {0x00, 0x11, 0x02, 0xFF}; // then 2-byte opcodes

namespace op {
inline constexpr uint16_t kNop = 0x0000;
inline constexpr uint16_t kClipRegion = 0x0001;
inline constexpr uint16_t kPackBitsRect = 0x0098;
inline constexpr uint16_t kDirectBitsRect = 0x009A;
inline constexpr uint16_t kShortComment = 0x00A0;
inline constexpr uint16_t kLongComment = 0x00A1;
inline constexpr uint16_t kEndOfPicture = 0x00FF;
inline constexpr uint16_t kHeader = 0x0C00;
} // namespace op

// Version 2 header opcode (24 bytes of data).
inline constexpr uint16_t kHeaderVersionExtended = 0xFFFE;
inline constexpr uint32_t kResolution72 = 0x00480000; // 72.0 in 16.16 fixed point

// Row bytes: the top bit marks a pixel map (version 2) rather than a bitmap.
inline constexpr uint16_t kPixMapFlag = 0x8000;
inline constexpr uint16_t kRowBytesMask = 0x7FFF;
// Rows of more than this many bytes carry a 2-byte packed length.
inline constexpr int kMaxRowBytesForByteCount = 250;
// Rows shorter than this are stored unpacked, without a length.
inline constexpr int kMinPackedRowBytes = 8;

// Pack types of a pixel map.
inline constexpr uint16_t kPackDefault = 0;
inline constexpr uint16_t kPackNone = 1;
inline constexpr uint16_t kPackDropPad = 2;    // 32-bit pixels stored as red, green, blue
inline constexpr uint16_t kPackComponents = 4; // 32-bit rows: PackBits over component planes

inline constexpr uint16_t kPixelTypeIndexed = 0;
inline constexpr uint16_t kPixelTypeDirect = 16;
inline constexpr uint32_t kDirectBaseAddress = 0x000000FF;
inline constexpr uint16_t kColorTableDeviceFlag = 0x8000;

// Data sizes in bytes.
inline constexpr int kPixMapBytes = 46;    // row bytes .. reserved
inline constexpr int kRectBytes = 8;       // top, left, bottom, right
inline constexpr int kTransferBytes = 18;  // source and destination rectangles, mode
inline constexpr int kColorEntryBytes = 8; // value, red, green, blue
inline constexpr int kRegionSizeOfRect = 10;

struct Rect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

// The fields of a pixel map this codec uses, in file order.
struct PixMap {
    uint16_t rowBytes = 0; // without the pixel-map flag
    Rect bounds;
    uint16_t version = 0;
    uint16_t packType = 0;
    uint32_t packSize = 0;
    uint32_t horizontalResolution = kResolution72;
    uint32_t verticalResolution = kResolution72;
    uint16_t pixelType = 0;
    uint16_t pixelSize = 0;
    uint16_t componentCount = 0;
    uint16_t componentSize = 0;
    uint32_t planeBytes = 0;
    uint32_t colorTable = 0;
    uint32_t reserved = 0;
};

inline Rect parseRect(const uint8_t* p)
{
    return Rect{int16_t(getBE16(p)), int16_t(getBE16(p + 2)), int16_t(getBE16(p + 4)), int16_t(getBE16(p + 6))};
}
inline uint8_t* putRect(uint8_t* p, const Rect& r)
{
    p = putBE16(p, uint16_t(r.top));
    p = putBE16(p, uint16_t(r.left));
    p = putBE16(p, uint16_t(r.bottom));
    return putBE16(p, uint16_t(r.right));
}

// The pixel-map flag is not part of the result's rowBytes.
inline PixMap parsePixMap(const uint8_t (&b)[kPixMapBytes])
{
    PixMap m;
    m.rowBytes = getBE16(b) & kRowBytesMask;
    m.bounds = parseRect(b + 2);
    m.version = getBE16(b + 10);
    m.packType = getBE16(b + 12);
    m.packSize = getBE32(b + 14);
    m.horizontalResolution = getBE32(b + 18);
    m.verticalResolution = getBE32(b + 22);
    m.pixelType = getBE16(b + 26);
    m.pixelSize = getBE16(b + 28);
    m.componentCount = getBE16(b + 30);
    m.componentSize = getBE16(b + 32);
    m.planeBytes = getBE32(b + 34);
    m.colorTable = getBE32(b + 38);
    m.reserved = getBE32(b + 42);
    return m;
}

// Writes the pixel-map flag with rowBytes.
inline void serializePixMap(const PixMap& m, uint8_t (&b)[kPixMapBytes])
{
    uint8_t* p = putBE16(b, uint16_t(m.rowBytes | kPixMapFlag));
    p = putRect(p, m.bounds);
    p = putBE16(p, m.version);
    p = putBE16(p, m.packType);
    p = putBE32(p, m.packSize);
    p = putBE32(p, m.horizontalResolution);
    p = putBE32(p, m.verticalResolution);
    p = putBE16(p, m.pixelType);
    p = putBE16(p, m.pixelSize);
    p = putBE16(p, m.componentCount);
    p = putBE16(p, m.componentSize);
    p = putBE32(p, m.planeBytes);
    p = putBE32(p, m.colorTable);
    putBE32(p, m.reserved);
}

} // namespace quill::pict
