// LzwEncoder: the GIF LZW encoder.
//
// Pixels are fed row by row; the string goes on across rows. The codes are
// packed least significant bit first into 255-byte data sub-blocks written to
// the stream as they fill.
//
// Code widths: codes start at minimum code size + 1 bits. The width grows
// when the next free code passes the limit (2^width); at width 12 the limit
// is 4095, so right after code 4095 is assigned a clear code (12 bits wide)
// is written and the table starts again.
//
// Known strings live in an open-addressing table of 5101 slots: a string is
// (prefix code, pixel), its slot starts at (pixel << 4) XOR prefix, and a
// collision steps back by 5101 - slot (1 from slot 0), wrapping around. The
// table never holds more than 4096 strings, so a lookup always ends at the
// string or at an empty slot. A slot holds the string and its code in one
// 32-bit word: prefix (12 bits), pixel (8 bits), code (12 bits).
#pragma once

#include <array>
#include <cstdint>

#include "core/file_stream.h"

namespace quill {

class LzwEncoder {
public:
    static constexpr int kHashSize = 5101;
    static constexpr int kMaxWidth = 12;

    // Writes the clear code. minCodeSize below 2 is raised to 2; at most 8.
    LzwEncoder(FileStream& stream, int minCodeSize);
    LzwEncoder(const LzwEncoder&) = delete;
    LzwEncoder& operator=(const LzwEncoder&) = delete;

    // Feeds pixels (one palette index per byte, each below 2^minCodeSize).
    void encode(const uint8_t* pixels, int count);
    // Writes the last string and the end code and flushes the last partial
    // sub-block. The caller then writes the zero-length block.
    void finish();

private:
    void reset();
    void writeCode(int code);
    // Moves whole bytes from the bit accumulator to the sub-block buffer.
    void drainBits();
    void flushBlock();

    // An empty slot. It equals the word of string (4095, 255) with code 4095,
    // which is never looked up: the table is cleared as soon as code 4095 is
    // assigned.
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

    FileStream& stream_;
    std::array<uint32_t, kHashSize> slots_;
    int prefix_ = -1; // the current string's code; -1 before the first pixel
    int nextFree_ = 0;
    int limit_ = 0;
    int width_ = 0;
    int initialWidth_;
    int clear_;
    int end_;
    uint64_t bits_ = 0; // pending bits, lowest first
    int bitCount_ = 0;
    uint8_t block_[255] = {};
    int blockLength_ = 0;
};

} // namespace quill
