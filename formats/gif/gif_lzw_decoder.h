// GifLzwDecoder: LZW codes packed least significant bit first into the data
// sub-blocks of a GIF image (a length byte 1..255, then that many bytes; a
// zero length ends the data).
//
// Example, minimum code size 2 (clear 4, end 5, codes 3 bits wide): the codes
// 4, 1, 6, 5 pack into the bytes 0x8C 0x0B:
//   0x8C = 1000 1100   bits 0-2 = 100 (4), bits 3-5 = 001 (1), bits 6-7 = 10
//   0x0B = 0000 1011   bit 0 = 1 -> with the two above 110 (6), bits 1-3 = 101 (5)
// which decode to the pixels 1, 1, 1.
#pragma once

#include <cstdint>
#include <vector>

#include "core/file_stream.h"
#include "formats/gif/lzw_decoder.h"

namespace quill {

class GifLzwDecoder final : public LzwDecoder {
public:
    // minCodeSize must be 0 .. kMaxMinimumCodeSize (the reader checks it).
    // Reads the first codes of the data. Rows receive rowWidth pixels stored
    // at bitsPerPixel (1, 4 or 8).
    GifLzwDecoder(FileStream& stream, int minCodeSize, int rowWidth, int bitsPerPixel);

    int readCode() override { return reader_.next(codeWidth()); }
    int decodeRow(uint8_t* row) override;

    // Skips what is left of the image's data up to and including the
    // zero-length sub-block (unless it has been read already).
    void skipRemainingData();

private:
    friend class LzwDecoder;

    // The bits of the current sub-block; a new one is read when it runs out.
    struct Reader {
        const uint8_t* cursor; // the next unread byte of the sub-block
        const uint8_t* end;
        uint32_t bits; // bits read but not yet used, lowest first
        int bitCount;
        GifLzwDecoder* owner;

        int next(int width)
        {
            while (bitCount < width) {
                if (cursor == end && !owner->nextBlock(*this))
                    return -1;
                bits |= uint32_t(*cursor++) << bitCount;
                bitCount += 8;
            }
            const int code = int(bits & ((1u << width) - 1));
            bits >>= width;
            bitCount -= width;
            return code;
        }
    };

    bool nextBlock(Reader& reader);

    FileStream& stream_;
    int rowWidth_;
    int bitsPerPixel_;
    std::vector<uint8_t> indices_; // one byte per pixel, for 1- and 4-bit rows
    uint8_t block_[255] = {};
    bool dataEnded_ = false; // the zero-length sub-block or the end of the file was met
    Reader reader_{block_, block_, 0, 0, this};
};

} // namespace quill
