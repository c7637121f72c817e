// LzwEncoder: the GIF LZW encoder.
//
// Pixels are fed row by row; the string goes on across rows. The codes are
// packed least significant bit first and written to the stream in 255-byte
// data sub-blocks.
//
// Code widths: codes start at minimum code size + 1 bits. The width grows
// when the next free code passes the limit (2^width); at width 12 the limit
// is 4095, so right after code 4095 is assigned a clear code (12 bits wide)
// is written and the table starts again.
//
// Known strings live in a direct table: the code of string (prefix code,
// pixel) sits at pixel * 4096 + prefix, 0 where the string is unknown (no
// string ever gets a code below 6). A lookup is one load with no probing;
// the 4096 x 256 16-bit entries (2 MB, one large page where the system gives
// them) stay in the second-level cache, and ordering them by pixel first
// keeps the strings that end in the common colours of a picture close
// together (a fifth faster on a photograph than prefix first). A clear
// empties only the entries that were filled, found through the list of where
// each code went. The table is kept per thread and left empty after use, so
// that the frames of an animation do not each allocate and clear 2 MB.
//
// Codes go into a 64-bit accumulator that stores 8 bytes after every code
// and moves on by the whole bytes it holds; the packed bytes are cut into
// sub-blocks only when a batch of them is written.
#pragma once

#include <cstdint>
#include <memory>

#include "core/file_stream.h"
#include "core/large_pages.h"

namespace quill {

class LzwEncoder {
public:
    static constexpr int kMaxWidth = 12;
    static constexpr int kMaxCodes = 1 << kMaxWidth;

    // Writes the clear code. minCodeSize below 2 is raised to 2; at most 8.
    LzwEncoder(FileStream& stream, int minCodeSize);
    ~LzwEncoder();
    LzwEncoder(const LzwEncoder&) = delete;
    LzwEncoder& operator=(const LzwEncoder&) = delete;

    // False when there was no memory for the string table: encode then does
    // nothing, and the caller fails the save.
    bool ready() const { return table_ != nullptr; }
    // Feeds pixels (one palette index per byte, each below 2^minCodeSize).
    void encode(const uint8_t* pixels, int count);
    // Writes the last string and the end code and flushes the last partial
    // sub-block. The caller then writes the zero-length block.
    void finish();

    struct alignas(kLargePageBytes) StringTable {
        uint16_t codeOf[256 * kMaxCodes]; // by pixel * 4096 + prefix; 0 = unknown
        uint32_t entryOf[kMaxCodes];      // where each assigned code sits in codeOf
    };

private:
    static constexpr int kBlockBytes = 255;
    // Packed bytes gathered before they go out as sub-blocks.
    static constexpr int kBatchBytes = kBlockBytes * 64;
    // One code adds at most 2 whole bytes, and each store writes 8.
    static constexpr int kPackedCapacity = kBatchBytes + 16;

    void emptyTable();
    // Starts a new table after a clear code.
    void restart();
    void writeCode(int code);
    // Writes the whole sub-blocks packed so far (and, when last, the
    // partial one after them).
    void writeBlocks(bool last);

    FileStream& stream_;
    std::unique_ptr<StringTable> table_;
    int prefix_ = -1; // the current string's code; -1 before the first pixel
    int nextFree_ = 0;
    int limit_ = 0;
    int width_ = 0;
    int initialWidth_;
    int clear_;
    int end_;
    uint64_t bits_ = 0; // pending bits (fewer than 8 between codes), lowest first
    int bitCount_ = 0;
    uint8_t* packedEnd_;
    uint8_t packed_[kPackedCapacity];
};

} // namespace quill
