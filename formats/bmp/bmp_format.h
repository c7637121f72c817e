// Records and constants of the bitmap format, shared by the reader, the
// writer and the packed-bitmap conversions of this folder only.
//
// File layout (all numbers little-endian):
//
//   file header   14 bytes   "BM", file size, 2 reserved words, offset of the pixels
//   info header   12 (core) or 40 and longer (info, V4, V5: the first 40 bytes alike)
//   [bit masks]   12 bytes   red, green, blue masks after a 40-byte header with bit fields
//   palette       2^bits entries for 1, 4, 8-bit files: blue, green, red, 0
//                 (blue, green, red without the 0 after a core header)
//   pixels        rows bottom row first (top row first for a negative height),
//                 each padded to a multiple of 4 bytes; or RLE8 / RLE4 codes
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/byte_order.h"
#include "core/file_stream.h"
#include "core/image_size.h"
#include "core/progress.h"
#include "core/raster_image.h"
#include "core/result_code.h"

namespace quill::bmp {

inline constexpr uint16_t kFileType = 0x4D42; // "BM" read as a little-endian word (19778)
inline constexpr int kFileHeaderSize = 14;
inline constexpr int kCoreHeaderSize = 12;
inline constexpr int kInfoHeaderSize = 40;
inline constexpr int kLargestHeaderSize = 124; // V5

enum Compression : uint32_t {
    kUncompressed = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3, // uncompressed 16 or 32-bit pixels with red, green, blue masks
};

// RLE escape codes: a zero count followed by one of these.
inline constexpr uint8_t kEndOfLine = 0;
inline constexpr uint8_t kEndOfBitmap = 1;
inline constexpr uint8_t kDelta = 2;

// Bytes of one uncompressed row in a file: rounded up to a multiple of 4.
inline int64_t fileRowBytes(int64_t width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// Copies `pixels` three-byte pixels from `in` to `out` with the first and
// third byte of each swapped: the file's blue, green, red to the image's red,
// green, blue and back. The two must not overlap.
void swapRedBlue(const uint8_t* in, uint8_t* out, size_t pixels);

// Reading: the information header, palette and pixels that follow the file
// header (or start a packed bitmap). A nonzero pixelOffset (from the start of
// the stream) is where the pixels begin; 0 means right after the palette.
// uncompressedOnly refuses RLE (packed bitmaps).
ResultCode decodeDib(FileStream& stream, const Callbacks& callbacks, PixelBudget& budget, uint32_t pixelOffset,
                     bool uncompressedOnly, std::unique_ptr<RasterImage>& out);

// Writing: the 40-byte information header of an image.
void putInfoHeader(uint8_t* out, int width, int height, int bits, uint32_t compression, uint32_t imageSize);
// An image row as the file stores it (24-bit swapped to blue, green,
// red); writes rowBytes bytes and leaves any padding after them untouched.
void fillFileRow(const uint8_t* src, int width, int bits, uint8_t* out);

// RLE8 encoding of one row of `width` pixels followed by the end-of-line
// marker, or the end-of-bitmap marker for the last row. out must hold
// rle8RowBound(width) bytes; returns the bytes written.
inline size_t rle8RowBound(int width) { return 2 * size_t(width) + 16; }
size_t encodeRle8Row(const uint8_t* row, int width, bool lastRow, uint8_t* out);

} // namespace quill::bmp
