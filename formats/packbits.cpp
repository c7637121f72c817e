/*
 * Decodes PackBits input held in memory into output that is asked for in pieces, and encodes
 * single rows. The decoder keeps the current literal or repeat between calls in its fields, so a
 * call may stop and the next one resume mid-piece. decode first runs a fast loop over whole
 * single-byte pieces, but only when nothing is carried and both sides have room for the largest
 * piece. It then finishes any carried piece and reads control bytes one at a time. copyPiece and
 * fillPiece serve the fast loop with fixed-size overlapping stores. EncodePackBitsRow keeps no
 * state.
 */
#include "formats/packbits.h"

#include <algorithm>
#include <cstring>

namespace quill {

// A unit width outside 1 ... 2 is clamped into it, so a unit always fits the two-byte repeated_
// store: 0 becomes 1 and 4 becomes 2.
PackBitsDecoder::PackBitsDecoder(const uint8_t* data, size_t size, size_t unitBytes, Minus128 minus128)
    : data_(data), size_(size), unit_(std::clamp<size_t>(unitBytes, 1, sizeof repeated_)), minus128_(minus128)
{
}

namespace {

// Copies n bytes (n <= 128 as a rule) in fixed-size steps that the compiler
// turns into vector moves; the last step overlaps the one before, so no byte
// outside [0, n) is written.
inline void copyPiece(uint8_t* out, const uint8_t* in, size_t n)
{
    if (n >= 32) {
        size_t i = 0;
        // With n = 40, one step covers bytes 0 .. 31 (0 + 32 < 40) and the last step covers 8 ..
        // 39, rewriting 8 .. 31 with the same bytes. With n = 32 only the last step runs.
        for (; i + 32 < n; i += 32)
            std::memcpy(out + i, in + i, 32);
        std::memcpy(out + n - 32, in + n - 32, 32);
    } else if (n >= 8) {
        // For n in 8 ... 31, two steps from both ends cover every byte: n = 20 copies 0 .. 15 and
        // then 4 .. 19.
        const size_t half = n >= 16 ? 16 : 8;
        std::memcpy(out, in, half);
        std::memcpy(out + n - half, in + n - half, half);
    } else {
        for (size_t i = 0; i < n; ++i)
            out[i] = in[i];
    }
}

// Fills n bytes with value. From 32 bytes on it copies a 32-byte stack block, with the same
// overlapping last step as copyPiece; shorter fills use one memset.
inline void fillPiece(uint8_t* out, uint8_t value, size_t n)
{
    if (n >= 32) {
        uint8_t block[32];
        std::memset(block, value, sizeof block);
        size_t i = 0;
        for (; i + 32 < n; i += 32)
            std::memcpy(out + i, block, 32);
        std::memcpy(out + n - 32, block, 32);
    } else {
        std::memset(out, value, n);
    }
}

} // namespace

size_t PackBitsDecoder::decode(uint8_t* out, size_t capacity)
{
    size_t o = 0;
    // Whole pieces of single bytes while the largest piece (129 bytes out,
    // 129 in) fits on both sides: no piece is split and nothing is carried.
    if (unit_ == 1 && repeat_ == 0 && literal_ == 0) {
        // Strictly more than 129 input bytes covers a 128-byte literal with its control byte and
        // keeps data_[at_ + 1] in range. 129 output bytes covers the longest repeat, 129 copies
        // under Repeat129.
        while (size_ - at_ > 129 && capacity - o >= 129) {
            const int n = int8_t(data_[at_]);
            if (n >= 0) {
                copyPiece(out + o, data_ + at_ + 1, size_t(n) + 1);
                o += size_t(n) + 1;
                at_ += size_t(n) + 2;
            } else if (n != -128 || minus128_ == Minus128::Repeat129) {
                // 1 - n copies: n = -2 stores 3 bytes; n = -128 under Repeat129 stores 129.
                fillPiece(out + o, data_[at_ + 1], size_t(1 - n));
                o += size_t(1 - n);
                at_ += 2;
            } else {
                // Under NoOperation, -128 consumes only its own control byte.
                at_ += 1;
            }
        }
    }
    // Each pass stores part of a carried repeat, stores part of a carried literal, reads one
    // control byte, or breaks.
    while (o < capacity) {
        if (repeat_ > 0) {
            const size_t k = std::min(repeat_, capacity - o);
            if (unit_ == 1) {
                std::memset(out + o, repeated_[0], k);
            } else {
                // phase_ survives across calls, so a two-byte unit split between calls resumes
                // with the right byte. For unit AB repeated 3 times with capacity 3, one call
                // stores ABA and the next starts with B.
                for (size_t i = 0; i < k; ++i, phase_ = (phase_ + 1) % unit_)
                    out[o + i] = repeated_[phase_];
            }
            o += k;
            repeat_ -= k;
        } else if (literal_ > 0) {
            const size_t k = std::min({literal_, capacity - o, size_ - at_});
            if (k == 0) { // cut short by the end of the input
                // k is 0 only when at_ has reached size_, because both other terms are positive
                // here. Clearing literal_ makes later calls stop at the at_ >= size_ test and
                // return 0.
                literal_ = 0;
                break;
            }
            std::memcpy(out + o, data_ + at_, k);
            at_ += k;
            o += k;
            literal_ -= k;
        } else {
            if (at_ >= size_)
                break;
            const int n = int8_t(data_[at_++]);
            if (n >= 0) {
                // Lengths are kept in bytes, units times unit_: with two-byte units, n = 1 means 4
                // bytes to copy.
                literal_ = size_t(n + 1) * unit_;
            } else if (n != -128 || minus128_ == Minus128::Repeat129) {
                // A repeat whose unit is not wholly present ends the input; at_ moves to the end
                // so that later calls return nothing more.
                if (size_ - at_ < unit_) {
                    at_ = size_;
                    break;
                }
                std::memcpy(repeated_, data_ + at_, unit_);
                at_ += unit_;
                repeat_ = size_t(1 - n) * unit_;
                phase_ = 0;
            }
        }
    }
    return o;
}

// Length 0 writes nothing and returns 0.
size_t EncodePackBitsRow(const uint8_t* bytes, uint8_t* packed, size_t length)
{
    constexpr size_t kMaxPiece = 128;
    const auto threeEqualAt = [&](size_t i) {
        return i + 2 < length && bytes[i] == bytes[i + 1] && bytes[i] == bytes[i + 2];
    };
    size_t out = 0;
    size_t i = 0;
    while (i < length) {
        const size_t left = length - i;
        // Two equal bytes left make a repeat of 2 (control FF). With one byte left threeEqualAt is
        // false, so that byte becomes a literal of 1.
        const bool repeat = left == 2 ? bytes[i] == bytes[i + 1] : threeEqualAt(i);
        size_t n = 1;
        if (repeat) {
            while (n < kMaxPiece && i + n < length && bytes[i + n] == bytes[i])
                ++n;
            packed[out++] = uint8_t(1 - int(n)); // as a signed byte: -1 .. -127
            packed[out++] = bytes[i];
        } else {
            // A literal ends just before three equal bytes so they can start the next repeat: A B
            // C C C gives the literal AB, then the repeat CCC.
            while (n < kMaxPiece && i + n < length && !threeEqualAt(i + n))
                ++n;
            packed[out++] = uint8_t(n - 1);
            std::copy_n(bytes + i, n, packed + out);
            out += n;
        }
        i += n;
    }
    return out;
}

} // namespace quill
