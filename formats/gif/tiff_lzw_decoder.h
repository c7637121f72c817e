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

    struct Reader {
        const uint8_t* cursor; // the next unread byte of the strip
        const uint8_t* end;
        uint32_t bits; // the low bitCount bits are unread, highest first
        int bitCount;

        int next(int width)
        {
            while (bitCount < width) {
                if (cursor == end)
                    return -1;
                bits = (bits << 8) | *cursor++;
                bitCount += 8;
            }
            bitCount -= width;
            return int((bits >> bitCount) & ((1u << width) - 1));
        }
    };

    int rowBytes_;
    int sampleDistance_;
    Reader reader_;
};

// Decodes a whole strip of `rows` rows of rowBytes bytes into out (which
// holds rows * rowBytes bytes). Returns the number of bytes produced; a strip
// whose data ends early leaves the rest of out as it was.
size_t decodeTiffLzwStrip(const uint8_t* data, size_t size, uint8_t* out, int rowBytes, int rows, int sampleDistance);

} // namespace quill
