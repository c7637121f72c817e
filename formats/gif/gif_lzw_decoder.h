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

#include "core/byte_order.h"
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

    // The bits of the data, least significant first, from a run of
    // sub-blocks gathered without their length bytes. Each code is taken
    // with one 8-byte load at its byte, so the reader's state is one bit
    // position; the gathered bytes are followed by room for such loads.
    struct Reader {
        const uint8_t* bytes;
        uint64_t bit;     // position of the next code in `bytes`
        uint64_t checkAt; // codes ending at or before this bit need no check
        GifLzwDecoder* owner;

        int next(int width)
        {
            if (bit + uint64_t(width) > checkAt) [[unlikely]] {
                *this = owner->gather(*this);
                if (bit + uint64_t(width) > checkAt)
                    return -1; // fewer bits than a code are left
            }
            const uint64_t at = getLE64(bytes + (bit >> 3)) >> (bit & 7);
            bit += uint64_t(width);
            return int(at & ((1u << width) - 1));
        }
    };

    // Moves the bytes the reader has not passed to the front of the
    // gathering buffer and appends sub-blocks after them while there are
    // any; returns the reader on the new bytes.
    Reader gather(Reader reader);

    // Room for 16 sub-blocks after the few bytes a reader can have left, and
    // for the last load's overrun.
    static constexpr size_t kGatherBytes = 16 * 255 + 16;

    FileStream& stream_;
    int rowWidth_;
    int bitsPerPixel_;
    std::vector<uint8_t> indices_; // one byte per pixel, for 1- and 4-bit rows
    uint8_t gathered_[kGatherBytes + 8] = {};
    size_t gatheredSize_ = 0;
    bool dataEnded_ = false; // the zero-length sub-block or the end of the file was met
    Reader reader_{gathered_, 0, 0, this};
};

} // namespace quill
