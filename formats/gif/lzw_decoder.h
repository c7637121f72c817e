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

    // The variant keeps its bit reader in a member `reader_` (a small struct
    // with `int next(int width)` returning the next code or -1); the loops
    // below copy it and the table state into locals, so that writing pixels
    // through a byte pointer does not force them back to memory.
    //
    // Reads codes up to the first that is not a clear code and makes it the
    // start of the output. Called once by the variant's constructor.
    template <class Variant> void start(Variant& variant);
    // Writes up to `count` decoded bytes to out; returns how many it wrote.
    template <class Variant> int decodeBytes(Variant& variant, uint8_t* out, int count);

private:
    // Writes the string of `chain` (followed by `tail` when tail >= 0),
    // `length` bytes in all, from first onwards.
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
    const uint8_t* suffix = suffix_.data();
    const uint16_t* prefix = prefix_.data();
    for (; i > 0; --i) {
        first[i] = suffix[chain];
        chain = prefix[chain];
    }
    first[0] = uint8_t(chain);
}

template <class Variant> void LzwDecoder::start(Variant& variant)
{
    int code;
    do {
        code = variant.reader_.next(width_);
    } while (code == clear_);
    // Only a literal can start the data: any other code would refer to an
    // entry the table does not hold yet.
    if (code < 0 || code >= clear_) {
        finished_ = true;
        return;
    }
    previous_ = code;
    firstByte_ = uint8_t(code);
    pending_[0] = uint8_t(code);
    pendingStart_ = 0;
    pendingEnd_ = 1;
}

template <class Variant> int LzwDecoder::decodeBytes(Variant& variant, uint8_t* out, int count)
{
    int n = 0;
    if (pendingStart_ < pendingEnd_) {
        n = pendingEnd_ - pendingStart_ < count ? pendingEnd_ - pendingStart_ : count;
        std::memcpy(out, pending_.data() + pendingStart_, size_t(n));
        pendingStart_ += n;
    }
    if (n == count || finished_)
        return n;

    auto reader = variant.reader_;
    const int clear = clear_;
    const int end = end_;
    int width = width_;
    int limit = limit_;
    int nextFree = nextFree_;
    int previous = previous_;
    int firstByte = firstByte_;
    uint16_t* const prefix = prefix_.data();
    uint8_t* const suffix = suffix_.data();
    uint16_t* const lengths = length_.data();
    bool finished = false;

    while (n < count) {
        int code = reader.next(width);
        if (code == clear) {
            width = initialWidth_;
            limit = 1 << width;
            nextFree = end + 1;
            do {
                code = reader.next(width);
            } while (code == clear);
            if (code < 0 || code >= clear) { // not a literal: see start()
                finished = true;
                break;
            }
            previous = code;
            firstByte = uint8_t(code);
            out[n++] = uint8_t(code);
            continue;
        }
        if (code < 0 || code == end || code > nextFree) {
            finished = true;
            break;
        }
        // The string of `code`: a table entry, a literal, or (code equal to
        // the next free code) the previous string followed by its own first
        // byte.
        int newFirst;
        if (code < clear) {
            out[n++] = uint8_t(code);
            newFirst = uint8_t(code);
        } else {
            const bool notYetDefined = code == nextFree;
            const int chain = notYetDefined ? previous : code;
            const int length = notYetDefined ? lengths[previous] + 1 : lengths[code];
            const int tail = notYetDefined ? firstByte : -1;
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
            newFirst = first[0];
        }
        if (nextFree < kMaxCodes) {
            prefix[nextFree] = uint16_t(previous);
            suffix[nextFree] = uint8_t(newFirst);
            lengths[nextFree] = uint16_t(lengths[previous] + 1);
            ++nextFree;
            if (nextFree >= limit - earlyChange_ && width < kMaxWidth) {
                ++width;
                limit <<= 1;
            }
        }
        previous = code;
        firstByte = newFirst;
    }

    variant.reader_ = reader;
    width_ = width;
    limit_ = limit;
    nextFree_ = nextFree;
    previous_ = previous;
    firstByte_ = firstByte;
    finished_ = finished;
    return n;
}

} // namespace quill
