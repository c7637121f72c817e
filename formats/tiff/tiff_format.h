// TIFF: the numbers and records shared by the reader and the writer.
//
// A file is an 8-byte header ("II" or "MM", 42, offset of the first image
// file directory) and a chain of directories (IFDs). An IFD is a 2-byte entry
// count, 12-byte entries (tag, type, count, value-or-offset) and the offset of
// the next IFD. Values that fit in the 4-byte field sit in it, left-justified;
// longer ones sit at the offset the field holds. NOTES.md walks a small file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quill::tiff {

inline constexpr uint16_t kMagic = 42;
inline constexpr int kHeaderSize = 8;
inline constexpr int kEntrySize = 12;

namespace tag {
inline constexpr uint16_t kNewSubfileType = 254;
inline constexpr uint16_t kImageWidth = 256;
inline constexpr uint16_t kImageLength = 257;
inline constexpr uint16_t kBitsPerSample = 258;
inline constexpr uint16_t kCompression = 259;
inline constexpr uint16_t kPhotometric = 262;
inline constexpr uint16_t kFillOrder = 266;
inline constexpr uint16_t kStripOffsets = 273;
inline constexpr uint16_t kSamplesPerPixel = 277;
inline constexpr uint16_t kRowsPerStrip = 278;
inline constexpr uint16_t kStripByteCounts = 279;
inline constexpr uint16_t kPlanarConfiguration = 284;
inline constexpr uint16_t kT4Options = 292;
inline constexpr uint16_t kPredictor = 317;
inline constexpr uint16_t kColorMap = 320;
inline constexpr uint16_t kTileWidth = 322;
inline constexpr uint16_t kTileOffsets = 324;
inline constexpr uint16_t kExtraSamples = 338;
} // namespace tag

// Field types and the bytes one value of each takes.
namespace type {
inline constexpr uint16_t kByte = 1;
inline constexpr uint16_t kShort = 3;
inline constexpr uint16_t kLong = 4;
} // namespace type

namespace compression {
inline constexpr uint16_t kNone = 1;
inline constexpr uint16_t kCcittHuffman = 2; // modified Huffman rows, byte-aligned, no end-of-line codes
inline constexpr uint16_t kCcittGroup3 = 3;  // T.4 rows, each after an end-of-line code
inline constexpr uint16_t kLzw = 5;
inline constexpr uint16_t kDeflate = 8;          // zlib data, as libtiff's "zip" writes it
inline constexpr uint16_t kDeflateOld = 32946;   // the same data under the number used before 8
inline constexpr uint16_t kPackBits = 32773;
} // namespace compression

namespace photometric {
inline constexpr uint16_t kWhiteIsZero = 0;
inline constexpr uint16_t kBlackIsZero = 1;
inline constexpr uint16_t kRgb = 2;
inline constexpr uint16_t kPalette = 3;
inline constexpr uint16_t kTransparencyMask = 4;
inline constexpr uint16_t kCmyk = 5;
inline constexpr uint16_t kYCbCr = 6;
inline constexpr uint16_t kCieLab = 7;
} // namespace photometric

inline constexpr uint32_t kSubfileTransparencyMask = 4; // NewSubfileType of the mask IFD
inline constexpr uint16_t kPredictorNone = 1;
inline constexpr uint16_t kPredictorHorizontal = 2;          // each byte stored as the difference to one sample back
inline constexpr uint16_t kPlanarChunky = 1;                 // samples of a pixel stored together
inline constexpr uint16_t kFillOrderLeastSignificant = 2;    // the first pixel of a byte is its lowest bit
inline constexpr uint32_t kT4TwoDimensional = 1;             // T4Options bit 0: rows may be coded 2-D
inline constexpr uint16_t kExtraSampleUnassociatedAlpha = 2; // colours stored as they are, not premultiplied
inline constexpr uint32_t kRowsPerStripDefault = 2147483647;

// The writer keeps every strip at or below this many bytes (one row at least).
inline constexpr uint32_t kMaxStripBytes = 8000;

// One entry as read: its type, count and the 4 raw bytes of its value field
// (still in the file's byte order).
struct TiffField {
    bool present = false;
    uint16_t type = 0;
    uint32_t count = 0;
    uint8_t raw[4] = {};
};

// The fields of one IFD the reader uses, with the defaults of a missing tag.
struct TiffDirectory {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 1;
    bool unequalBitsPerSample = false; // BitsPerSample lists different values
    uint16_t compression = compression::kNone;
    uint16_t photometric = photometric::kWhiteIsZero;
    uint16_t samplesPerPixel = 1;
    uint32_t rowsPerStrip = kRowsPerStripDefault;
    uint16_t predictor = kPredictorNone;
    uint16_t planarConfiguration = kPlanarChunky;
    uint16_t fillOrder = 1;
    uint32_t t4Options = 0;
    bool tiled = false;
    TiffField stripOffsets;
    TiffField stripByteCounts;
    TiffField colorMap;
};

// Horizontal differencing (predictor 2) undone on one row: each byte from the
// sample distance on adds the byte one sample back.
inline void undoHorizontalDifferencing(uint8_t* row, size_t n, size_t sampleDistance)
{
    for (size_t i = sampleDistance; i < n; ++i)
        row[i] = uint8_t(row[i] + row[i - sampleDistance]);
}

// Each byte with its bits in the opposite order (FillOrder 2 data).
constexpr std::array<uint8_t, 256> makeReversedBits()
{
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            r |= ((i >> b) & 1) << (7 - b);
        table[size_t(i)] = uint8_t(r);
    }
    return table;
}
inline constexpr std::array<uint8_t, 256> kReversedBits = makeReversedBits();

} // namespace quill::tiff
