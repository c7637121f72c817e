// TiffLzwDecoder: LZW strips of TIFF files (compression 5).
//
// Shared with GifLzwDecoder (through LzwDecoder): the string table, the
// clear/end handling, the output of strings across rows and every rule about
// invalid codes, a full table and the end of the data.
//
// Different from GifLzwDecoder:
//   - codes are read most significant bit first from one block of bytes (the
//     strip) with no sub-blocks; the data ends when fewer bits than a code
//     remain;
//   - codes start 9 bits wide with clear code 256 and end code 257, whatever
//     the image depth;
//   - the width grows one code early: when the next free code reaches the
//     limit minus 1 (511, 1023, 2047);
//   - rows are bytes as the strip holds them; with horizontal differencing
//     each byte from the sample distance on adds the byte one sample back
//     in the same row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_order.h"
#include "formats/gif/lzw_decoder.h"

namespace quill {

class TiffLzwDecoder final : public LzwDecoder {
public:
    // Decodes the strip held in data[0 .. size). Each row is rowBytes bytes.
    // sampleDistance: 0 without a predictor; with horizontal differencing the
    // bytes of one sample (1 for depths up to 8, 3 for 24 bits, 4 for 32).
    // The caller keeps the bytes alive while decoding.
    TiffLzwDecoder(const uint8_t* data, size_t size, int rowBytes, int sampleDistance);

    int readCode() override { return reader_.next(codeWidth()); }
    // Fills one row of rowBytes bytes; returns how many it produced.
    int decodeRow(uint8_t* row) override;

private:
    friend class LzwDecoder;

    // The bits of the strip, most significant first. Each code is taken
    // with one 8-byte load at its byte, so the reader's state is one bit
    // position. The loads stay inside the strip until its last 8 bytes,
    // which are copied with zeros after them and read from there.
    struct Reader {
        const uint8_t* bytes;
        uint64_t bit;     // position of the next code in `bytes`
        uint64_t checkAt; // codes ending at or before this bit need no check
        const TiffLzwDecoder* owner;

        int next(int width)
        {
            if (bit + uint64_t(width) > checkAt) [[unlikely]] {
                *this = owner->intoTail(*this);
                if (bit + uint64_t(width) > checkAt)
                    return -1; // fewer bits than a code are left
            }
            const uint64_t at = getBE64(bytes + (bit >> 3)) << (bit & 7);
            bit += uint64_t(width);
            return int(at >> (64 - width));
        }
    };

    // The reader moved onto the copy of the strip's end (unchanged once there).
    Reader intoTail(Reader reader) const;

    static constexpr size_t kTailBytes = 16;

    int rowBytes_;
    int sampleDistance_;
    size_t size_ = 0;
    uint64_t tailStart_ = 0; // the byte of the strip copied to tail_[0]
    uint8_t tail_[kTailBytes + 8] = {};
    Reader reader_;
};

// Decodes a whole strip of `rows` rows of rowBytes bytes into out (which
// holds rows * rowBytes bytes). Returns the number of bytes produced; a strip
// whose data ends early leaves the rest of out as it was.
size_t decodeTiffLzwStrip(const uint8_t* data, size_t size, uint8_t* out, int rowBytes, int rows, int sampleDistance);

} // namespace quill
