// LzwDecoder: the string table and output logic shared by the GIF and TIFF
// LZW decoders. A variant supplies how codes are read (readCode) and where the
// decoded bytes go (decodeRow); everything about the table lives here.
//
// The table is flat: for every code, its string's length, its first byte,
// its last chunk and the code of everything before that chunk (the first
// three packed into one 32-bit word, the chunk in a 64-bit one). A string is
// cut into chunks of 8 bytes from its start; the last chunk holds the 1 to 8
// bytes left over:
//
//   string  a b c d e f g h i j     length 10
//   chunk   i j . . . . . .         the last (10 - 1) % 8 + 1 = 2 bytes
//   prefix  the code of "a b c d e f g h"
//
// A code's string is written last chunk first, 8 bytes at a time, walking
// back through the prefixes: a string of length n takes (n + 7) / 8 steps,
// not n. A new entry (the previous string plus one byte) copies the
// previous entry's last chunk and prefix and puts its byte into the chunk,
// or starts a new chunk when the previous one was full. Prefix chains
// strictly descend (an entry refers only to older ones), so every walk ends.
//
// Strings are decoded into an internal buffer and copied into the caller's
// rows: the 8-byte stores may run up to 7 bytes past a string's end, which
// must never reach a row. A row that comes out short keeps its remaining
// content.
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
#include <memory>

#include "core/byte_order.h"

// The decoding loop is also built for processors with BMI2 (shifts by a
// register in one instruction), chosen at run time where GCC can do that
// for a template.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
#define QUILL_LZW_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define QUILL_LZW_CLONES
#endif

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

    // No more bytes will come (end code, end of data, invalid code, and
    // everything decoded before it handed out).
    bool finished() const { return finished_ && ready_ == readyEnd_; }
    int codeWidth() const { return width_; }
    int nextFreeCode() const { return nextFree_; }

protected:
    // clearCode: 2^minimum code size (256 for TIFF). earlyChange: 1 when the
    // width grows one code early (TIFF), 0 for GIF.
    LzwDecoder(int clearCode, int initialWidth, int earlyChange);

    // The variant keeps its bit reader in a member `reader_` (a small struct
    // with `int next(int width)` returning the next code or -1); the loop
    // below copies it and the table state into locals, so that writing bytes
    // through a pointer does not force them back to memory.
    //
    // Reads codes up to the first that is not a clear code and makes it the
    // start of the output. Called once by the variant's constructor.
    template <class Variant> void start(Variant& variant);
    // Writes up to `count` decoded bytes to out; returns how many it wrote.
    template <class Variant> int decodeBytes(Variant& variant, uint8_t* out, int count);

private:
    // Bytes decoded per pass before they are copied out; the buffer holds one
    // more string of the longest length and the 8-byte stores' overrun.
    static constexpr int kPassBytes = 16384;
    static constexpr int kBufferBytes = kPassBytes + kMaxCodes + 8;
    // No width change is due (the width is 12).
    static constexpr int kNever = 1 << 30;

    // A code's word: bits 0-11 its string length - 1, bits 12-23 the code of
    // the string before its last chunk (strings longer than 8 bytes), bits
    // 24-31 its first byte.
    static uint32_t lastIndexOf(uint32_t word) { return word & 0xFFF; }
    static uint32_t prefixOf(uint32_t word) { return (word >> 12) & 0xFFF; }
    static uint32_t firstOf(uint32_t word) { return word >> 24; }

    // Decodes codes into the buffer until it holds at least `wanted` bytes
    // (at most kPassBytes), or the data stops.
    template <class Variant> void decodePass(Variant& variant, int wanted);
    // Starts the output after a clear code (or at the start of the data):
    // the first code that is not a clear code, which must be a literal, goes
    // to *out. False when there is none.
    template <class Reader> bool restart(Reader& reader, int& width, int& growAt, int& nextFree, int& previous,
                                         uint8_t* out) const;
    int firstGrowth() const { return initialWidth_ < kMaxWidth ? (1 << initialWidth_) - earlyChange_ : kNever; }

    std::array<uint32_t, kMaxCodes> word_{};
    std::array<uint64_t, kMaxCodes> chunk_{}; // byte i of the chunk in bits 8i .. 8i + 7
    std::unique_ptr<uint8_t[]> buffer_; // bytes decoded, not yet handed out: [ready_, readyEnd_)
    int ready_ = 0;
    int readyEnd_ = 0;

    int clear_;
    int end_;
    int initialWidth_;
    int earlyChange_;
    int width_ = 0;
    int nextFree_ = 0;
    int growAt_ = 0;   // the next free code at which the width grows
    int previous_ = 0; // the code decoded last
    bool finished_ = false;
};

// ---- implementation of the templates ----

template <class Reader>
bool LzwDecoder::restart(Reader& reader, int& width, int& growAt, int& nextFree, int& previous, uint8_t* out) const
{
    width = initialWidth_;
    growAt = firstGrowth();
    nextFree = end_ + 1;
    int code;
    do {
        code = reader.next(width);
    } while (code == clear_);
    // Only a literal can start the data: any other code would refer to an
    // entry the table does not hold yet.
    if (code < 0 || code >= clear_)
        return false;
    previous = code;
    *out = uint8_t(code);
    return true;
}

template <class Variant> void LzwDecoder::start(Variant& variant)
{
    buffer_ = std::make_unique_for_overwrite<uint8_t[]>(kBufferBytes);
    if (restart(variant.reader_, width_, growAt_, nextFree_, previous_, buffer_.get()))
        readyEnd_ = 1;
    else
        finished_ = true;
}

template <class Variant> QUILL_LZW_CLONES void LzwDecoder::decodePass(Variant& variant, int wanted)
{
    auto reader = variant.reader_;
    const int clear = clear_;
    const int end = end_;
    const int earlyChange = earlyChange_;
    int width = width_;
    int growAt = growAt_;
    int nextFree = nextFree_;
    int previous = previous_;
    uint32_t* const word = word_.data();
    uint64_t* const chunk = chunk_.data();
    uint8_t* const begin = buffer_.get();
    uint8_t* out = begin;
    uint8_t* const stop = begin + (wanted < kPassBytes ? wanted : kPassBytes);
    bool finished = false;

    while (out < stop) {
        const int code = reader.next(width);
        if (unsigned(code - clear) <= unsigned(end - clear)) [[unlikely]] { // the clear or the end code
            if (code == end || !restart(reader, width, growAt, nextFree, previous, out)) {
                finished = true;
                break;
            }
            ++out;
            continue;
        }
        if (unsigned(code) > unsigned(nextFree)) { // also the end of the data (-1)
            finished = true;
            break;
        }
        const uint32_t previousWord = word[previous];
        // The new entry: the previous string and the first byte of this
        // code's string, which (for the code being defined right now) is the
        // previous string's own first byte.
        if (nextFree < kMaxCodes) {
            const uint64_t tail = firstOf(code == nextFree ? previousWord : word[code]);
            const uint32_t index = lastIndexOf(previousWord) + 1;
            const uint32_t shift = 8 * (index % 8); // 0: the previous chunk was full, a new one starts
            const uint64_t keep = (uint64_t(1) << shift) - 1;
            const uint32_t prefixField = shift ? previousWord & 0xFFF000 : uint32_t(previous) << 12;
            word[nextFree] = index | prefixField | (previousWord & 0xFF000000);
            chunk[nextFree] = (chunk[previous] & keep) | (tail << shift);
            if (++nextFree >= growAt) {
                ++width;
                growAt = width < kMaxWidth ? 2 * growAt + earlyChange : kNever;
            }
        }
        // The string, last chunk first.
        const uint32_t last = lastIndexOf(word[code]);
        uint8_t* at = out + (last & ~7u);
        uint32_t c = uint32_t(code);
        putLE64(at, chunk[c]);
        for (uint32_t steps = last >> 3; steps > 0; --steps) {
            at -= 8;
            c = prefixOf(word[c]);
            putLE64(at, chunk[c]);
        }
        out += last + 1;
        previous = code;
    }

    variant.reader_ = reader;
    width_ = width;
    growAt_ = growAt;
    nextFree_ = nextFree;
    previous_ = previous;
    finished_ = finished;
    ready_ = 0;
    readyEnd_ = int(out - begin);
}

template <class Variant> int LzwDecoder::decodeBytes(Variant& variant, uint8_t* out, int count)
{
    int n = 0;
    for (;;) {
        const int take = readyEnd_ - ready_ < count - n ? readyEnd_ - ready_ : count - n;
        if (take > 0) {
            std::memcpy(out + n, buffer_.get() + ready_, size_t(take));
            ready_ += take;
            n += take;
        }
        if (n == count || finished_)
            return n;
        decodePass(variant, count - n);
    }
}

} // namespace quill
