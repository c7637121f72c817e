// PackBits, the run-length coding of TIFF strips and PICT rows.
//
// A piece starts with a control byte n, read as a signed byte:
//   0 .. 127     the next n + 1 units are copied as they are (a literal)
//   -1 .. -127   the next unit is repeated 1 - n times (a repeat)
//   -128         does nothing in TIFF; PICT readers repeat the next unit
//                129 times (1 - n, as for the other repeats)
// A unit is one byte, except in 16-bit PICT pixel maps, where it is the two
// bytes of a pixel. No encoder writes -128.
//
//   FE AA 02 01 02 03   ->   AA AA AA 01 02 03
#pragma once

#include <cstddef>
#include <cstdint>

namespace quill {

// Decodes PackBits data held in memory. Output is asked for in pieces (a TIFF
// strip row by row), and a piece may continue where the last one stopped, in
// the middle of a literal or a repeat. Input that ends early (a literal cut
// short, a repeat without its unit) ends the output there.
class PackBitsDecoder {
public:
    enum class Minus128 { NoOperation, Repeat129 };

    PackBitsDecoder(const uint8_t* data, size_t size, size_t unitBytes = 1,
                    Minus128 minus128 = Minus128::NoOperation);

    // Writes up to `capacity` bytes of output to `out`; returns how many, fewer
    // only when the input has run out.
    size_t decode(uint8_t* out, size_t capacity);

private:
    const uint8_t* data_;
    size_t size_;
    size_t unit_;
    Minus128 minus128_;
    size_t at_ = 0;
    size_t literal_ = 0;   // bytes of the current literal still to copy
    size_t repeat_ = 0;    // bytes of the current repeat still to store
    size_t phase_ = 0;     // byte of the repeated unit stored next
    uint8_t repeated_[2] = {};
};

// Largest packed size of a row of `length` bytes: one control byte for every
// 128 literal bytes.
constexpr size_t packBitsBound(size_t length) { return length + (length + 127) / 128; }

// PackBits-encodes one row (byte units) into packed (at least
// packBitsBound(length) bytes) and returns the packed length. Each piece is a
// repeat when the next three bytes are equal (up to 128 bytes), otherwise a
// literal (up to 128 bytes, ending just before three equal bytes). Two bytes
// left: a repeat of 2 when equal, else a literal of 2.
size_t EncodePackBitsRow(const uint8_t* bytes, uint8_t* packed, size_t length);

} // namespace quill
