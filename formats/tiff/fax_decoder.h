// CCITT one-dimensional (T.4 modified Huffman) rows of TIFF compressions 2 and 3.
//
// A row is a sequence of runs, alternately white and black, starting with
// white (a row that starts black begins with a white run of 0). A run of 64
// or more is a make-up code followed by another code of the same colour; a
// terminating code (0 .. 63) ends the run and switches the colour. The row is
// done when it is full and the last code was a terminating one.
//
// Output bits: white runs are 0, black runs are 1, in both modes; the file's
// photometric interpretation then decides which is which, as it does for
// every other compression.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/file_stream.h"

namespace quill::tiff {

enum class FaxMode {
    Group3 = 1,          // compression 3: an end-of-line code before every row
    ModifiedHuffman = 2, // compression 2: no end-of-line codes; rows start on a byte boundary
};

class FaxDecoder {
public:
    // Reads at most `budget` bytes from the stream's current position.
    // With reverseBits the first pixel of each byte is its lowest bit (FillOrder 2).
    FaxDecoder(FileStream& stream, uint64_t budget, FaxMode mode, int width, bool reverseBits);

    // Decodes the next row into (width + 7) / 8 bytes. False on an unknown
    // code, a run past the row's end, a missing end-of-line code (Group 3) or
    // when the data runs out inside the row.
    bool decodeRow(uint8_t* row);

private:
    bool fill(int bits);
    // Tops the bit buffer up to more than 56 bits while the data lasts.
    void refill(uint64_t& acc, int& bits, size_t& at) const;
    bool skipEndOfLine();
    void alignToByte() { bits_ -= bits_ % 8; }

    std::vector<uint8_t> data_; // the strip, bits in reading order
    std::vector<uint8_t> row_;  // the row being decoded, with 8 bytes to spare
    size_t at_ = 0;             // the next byte of data_ not in acc_
    FaxMode mode_;
    int width_;
    uint64_t acc_ = 0; // the low bits_ bits are unread, most significant first
    int bits_ = 0;
};

} // namespace quill::tiff
