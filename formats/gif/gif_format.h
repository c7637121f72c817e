// The GIF file's records and constants shared by the reader and the writer.
// (See NOTES.md for a small file walked byte by byte.)
#pragma once

#include <cstdint>
#include <cstring>

namespace quill::gif {

inline constexpr char kSignature87a[] = "GIF87a";
inline constexpr char kSignature89a[] = "GIF89a";
inline constexpr int kSignatureBytes = 6;

// Block introducers.
inline constexpr uint8_t kExtensionIntroducer = 0x21; // "!"
inline constexpr uint8_t kImageSeparator = 0x2C;      // ","
inline constexpr uint8_t kTrailer = 0x3B;             // ";"

// Extension labels.
inline constexpr uint8_t kGraphicControlLabel = 0xF9;
inline constexpr uint8_t kApplicationLabel = 0xFF;

// Packed fields of the logical screen and image descriptors.
inline constexpr uint8_t kColorTableFlag = 0x80; // a global or local table follows
inline constexpr uint8_t kInterlaceFlag = 0x40;  // image descriptor only
inline constexpr uint8_t kTableSizeBits = 0x07;  // the table has 2^(s+1) entries

// Application extensions: an 11-byte identifier in a block of its own.
inline constexpr int kApplicationIdBytes = 11;
inline constexpr char kLoopApplicationId[] = "NETSCAPE2.0"; // sub-block 1: loop count
inline constexpr char kIconApplicationId[] = "Quillonaire"; // the thumbnail record
inline constexpr uint8_t kLoopSubBlockId = 1;
inline constexpr uint8_t kIconSubBlockId = 2;

inline constexpr int kMaxSubBlockBytes = 255;
inline constexpr int kGraphicControlBytes = 4; // packed, delay (2), transparent index

// Raster depth of a colour table's size field s (2^(s+1) entries).
inline int depthForTableSize(int s) { return s == 0 ? 1 : (s <= 3 ? 4 : 8); }

// Interlaced images store rows in four passes:
//
//   row  0 ........ pass 1 (every 8th row from 0)
//   row  1 ........ pass 4 (every 2nd row from 1)
//   row  2 ........ pass 3 (every 4th row from 2)
//   row  3 ........ pass 4
//   row  4 ........ pass 2 (every 8th row from 4)
//   ...
// A pass whose first row lies past the last row is skipped (5 rows: 0 4 2 1 3).
class RowOrder {
public:
    RowOrder(int height, bool interlaced) : height_(height), interlaced_(interlaced) {}

    // The image row that the next row of the file holds. Call height times.
    int next()
    {
        const int row = y_;
        if (!interlaced_) {
            ++y_;
            return row;
        }
        y_ += kSteps[pass_];
        while (y_ >= height_ && pass_ < 3) {
            ++pass_;
            y_ = kStarts[pass_];
        }
        return row;
    }

private:
    static constexpr int kStarts[4] = {0, 4, 2, 1};
    static constexpr int kSteps[4] = {8, 8, 4, 2};
    int height_;
    bool interlaced_;
    int pass_ = 0;
    int y_ = 0;
};

} // namespace quill::gif
