// LzwDecoder: the string table and output logic shared by the GIF and TIFF
// LZW decoders. A variant supplies how codes are read (readCode) and where the
// decoded bytes go (decodeRow); everything about the table lives here.
//
// The table holds, for every code, its prefix code, its last byte (suffix)
// and its string length. Literal codes 0 .. clear-1 stand for themselves.
// A new entry is always made from the previous code, which is a literal or an
// entry older than the new one, so every prefix chain strictly descends and
// ends at a literal within `length` steps: the walk needs no recursion, no
// cycle check and no stack bounds check.
//
// Strings are written straight into the caller's row, last byte first, when
// they fit; a string that straddles the end of a row is written to the
// pending buffer, and its remainder starts the next row.
//
// When decoding stops:
//   - the end code, the end of the data (readCode -1), a code above the next
//     free code, or a first code after a clear that is not a literal: the
//     decoder is finished, and every later row is left as it was;
//   - a full table (4096 entries) keeps decoding the codes that follow
//     without adding entries until a clear code arrives (the "deferred
//     clear" some encoders use).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace quill {

class LzwDecoder {
public:
    static constexpr int kMaxCodes = 4096;
    static constexpr int kMaxWidth = 12;
    // Minimum code sizes above this cannot be held in 4096 codes.
    static constexpr int kMaxMinimumCodeSize = 11;

    virtual ~LzwDecoder() = default;
    LzwDecoder(const LzwDecoder&) = delete;
    LzwDecoder& operator=(const LzwDecoder&) = delete;

    // The next code of the data at the current width, or -1 at its end.
    virtual int readCode() = 0;
    // Fills one row; returns how many pixels (or bytes) it produced. A row
    // that comes out short keeps its remaining content.
    virtual int decodeRow(uint8_t* row) = 0;

    // No more codes will be decoded (end code, end of data, invalid code).
    bool finished() const { return finished_; }
    int codeWidth() const { return width_; }
    int nextFreeCode() const { return nextFree_; }

protected:
    // clearCode: 2^minimum code size (256 for TIFF). earlyChange: 1 when the
    // width grows one code early (TIFF), 0 for GIF.
    LzwDecoder(int clearCode, int initialWidth, int earlyChange);

    // Reads codes up to the first that is not a clear code and makes it the
    // start of the output. Called once by the variant's constructor.
    template <class Variant> void start(Variant& variant);
    // Writes up to `count` decoded bytes to out; returns how many it wrote.
    // Variant::readCode is called directly (the variants are final), so the
    // loop makes no virtual call per code.
    template <class Variant> int decodeBytes(Variant& variant, uint8_t* out, int count);

private:
    void resetTable();
    // Takes a code read right after a clear (or at the start): true when it
    // is a literal and decoding goes on.
    bool beginString(int code);
    // Writes the string of `code` (length `length`) ending at last; the
    // string is that of `chain`, followed by `tail` when tail >= 0.
    void writeString(uint8_t* first, int length, int chain, int tail) const;

    std::array<uint16_t, kMaxCodes> prefix_{};
    std::array<uint8_t, kMaxCodes> suffix_{};
    std::array<uint16_t, kMaxCodes> length_{};
    std::array<uint8_t, kMaxCodes> pending_{}; // a string's bytes not yet in a row
    int pendingStart_ = 0;
    int pendingEnd_ = 0;

    int clear_;
    int end_;
    int initialWidth_;
    int earlyChange_;
    int width_ = 0;
    int nextFree_ = 0;
    int limit_ = 0;
    int previous_ = 0;  // the code decoded last
    int firstByte_ = 0; // first byte of the previous code's string
    bool finished_ = false;
};

// ---- implementation of the templates ----

inline void LzwDecoder::writeString(uint8_t* first, int length, int chain, int tail) const
{
    int i = length - 1;
    if (tail >= 0)
        first[i--] = uint8_t(tail);
    for (; i > 0; --i) {
        first[i] = suffix_[size_t(chain)];
        chain = prefix_[size_t(chain)];
    }
    first[0] = uint8_t(chain);
}

template <class Variant> void LzwDecoder::start(Variant& variant)
{
    int code;
    do {
        code = variant.readCode();
    } while (code == clear_);
    if (beginString(code)) {
        pending_[0] = uint8_t(code);
        pendingStart_ = 0;
        pendingEnd_ = 1;
    }
}

template <class Variant> int LzwDecoder::decodeBytes(Variant& variant, uint8_t* out, int count)
{
    int n = 0;
    if (pendingStart_ < pendingEnd_) {
        n = pendingEnd_ - pendingStart_ < count ? pendingEnd_ - pendingStart_ : count;
        std::memcpy(out, pending_.data() + pendingStart_, size_t(n));
        pendingStart_ += n;
    }
    while (n < count && !finished_) {
        int code = variant.readCode();
        if (code == clear_) {
            resetTable();
            do {
                code = variant.readCode();
            } while (code == clear_);
            if (beginString(code))
                out[n++] = uint8_t(code);
            continue;
        }
        if (code < 0 || code == end_ || code > nextFree_) {
            finished_ = true;
            break;
        }
        // The string of `code`: a table entry, a literal, or (code equal to
        // the next free code) the previous string followed by its own first
        // byte.
        const bool notYetDefined = code == nextFree_;
        const int chain = notYetDefined ? previous_ : code;
        const int length = notYetDefined ? length_[size_t(previous_)] + 1 : length_[size_t(code)];
        const int tail = notYetDefined ? firstByte_ : -1;
        uint8_t* first;
        if (length <= count - n) {
            first = out + n;
            writeString(first, length, chain, tail);
            n += length;
        } else {
            first = pending_.data();
            writeString(first, length, chain, tail);
            const int take = count - n;
            std::memcpy(out + n, first, size_t(take));
            n = count;
            pendingStart_ = take;
            pendingEnd_ = length;
        }
        const int newFirst = first[0];
        if (nextFree_ < kMaxCodes) {
            prefix_[size_t(nextFree_)] = uint16_t(previous_);
            suffix_[size_t(nextFree_)] = uint8_t(newFirst);
            length_[size_t(nextFree_)] = uint16_t(length_[size_t(previous_)] + 1);
            ++nextFree_;
            if (nextFree_ >= limit_ - earlyChange_ && width_ < kMaxWidth) {
                ++width_;
                limit_ <<= 1;
            }
        }
        previous_ = code;
        firstByte_ = newFirst;
    }
    return n;
}

} // namespace quill
