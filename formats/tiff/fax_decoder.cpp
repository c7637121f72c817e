#include "formats/tiff/fax_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/byte_order.h"
#include "formats/tiff/tiff_format.h"

namespace quill::tiff {

namespace {

// The code tables of ITU-T T.4 (modified Huffman), 105 entries per colour:
// terminating codes 0 .. 63, make-up codes 64 .. 1728, the extended make-up
// codes 1792 .. 2560 shared by both colours, and the end-of-line code.
struct CodeText {
    const char* bits;
    int run;
};

constexpr int kEndOfLine = -2;

constexpr CodeText kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},         {"1011", 4},
    {"1100", 5},         {"1110", 6},         {"1111", 7},         {"10011", 8},        {"10100", 9},
    {"00111", 10},       {"01000", 11},       {"001000", 12},      {"000011", 13},      {"110100", 14},
    {"110101", 15},      {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},     {"0101000", 24},
    {"0101011", 25},     {"0010011", 26},     {"0100100", 27},     {"0011000", 28},     {"00000010", 29},
    {"00000011", 30},    {"00011010", 31},    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},
    {"00010100", 35},    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},    {"00101101", 44},
    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},    {"00001011", 48},    {"01010010", 49},
    {"01010011", 50},    {"01010100", 51},    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},
    {"01011000", 55},    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},    {"11011", 64},
    {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},   {"00110111", 384},
    {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},   {"011001100", 704},
    {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

constexpr CodeText kBlackCodes[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

constexpr CodeText kSharedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},        {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112},       {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368},       {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560}, {"000000000001", kEndOfLine},
};

// Every code is at most 13 bits long, so the next 13 bits of the data select
// one table slot; each code fills all the slots that start with it.
constexpr int kPeekBits = 13;

// A slot is 16 bits, so that both tables (16 KB each) stay in the cache:
// the code's length in the top 4 bits, its run in the low 12, or kNoRun for
// the end-of-line code and bit patterns that start no code.
constexpr uint16_t kNoRun = 0xFFF;
constexpr int slotRun(uint16_t slot) { return slot & 0xFFF; }
constexpr int slotLength(uint16_t slot) { return slot >> 12; }
using CodeTable = std::array<uint16_t, 1u << kPeekBits>;

constexpr void addCode(CodeTable& table, const CodeText& code)
{
    int length = 0;
    uint32_t value = 0;
    for (const char* p = code.bits; *p; ++p, ++length)
        value = (value << 1) | uint32_t(*p == '1');
    const int free = kPeekBits - length;
    const uint16_t run = code.run < 0 ? kNoRun : uint16_t(code.run);
    for (uint32_t tail = 0; tail < (1u << free); ++tail)
        table[(value << free) | tail] = uint16_t(length << 12 | run);
}

template <size_t N> constexpr CodeTable makeTable(const CodeText (&codes)[N])
{
    CodeTable table{};
    table.fill(kNoRun);
    for (const CodeText& c : codes)
        addCode(table, c);
    for (const CodeText& c : kSharedCodes)
        addCode(table, c);
    return table;
}

// White codes in the first half, black codes in the second: the colour is
// the index's top bit, so the decoding loop has no choice of table to make.
constexpr std::array<uint16_t, 2u << kPeekBits> makeTables()
{
    std::array<uint16_t, 2u << kPeekBits> both{};
    const CodeTable white = makeTable(kWhiteCodes);
    const CodeTable black = makeTable(kBlackCodes);
    for (size_t i = 0; i < white.size(); ++i) {
        both[i] = white[i];
        both[white.size() + i] = black[i];
    }
    return both;
}
constexpr std::array<uint16_t, 2u << kPeekBits> kTables = makeTables();

// Sets bits [x, x + count) of a 1-bit row that has 8 writable bytes to spare
// after it: up to 56 bits at a time with one 8-byte OR, whatever the bit
// position (runs in photographs are short, so one step as a rule).
//   x = 3, count = 7:  byte 0 = ...11111   byte 1 = 11......
void setBlackRun(uint8_t* row, int x, int count)
{
    while (count > 0) {
        const int n = std::min(count, 56);
        uint8_t* at = row + x / 8;
        const uint64_t bits = (~uint64_t(0) << (64 - n)) >> (x % 8);
        putBE64(at, getBE64(at) | bits);
        x += n;
        count -= n;
    }
}

} // namespace

FaxDecoder::FaxDecoder(FileStream& stream, uint64_t budget, FaxMode mode, int width, bool reverseBits)
    : mode_(mode), width_(width)
{
    // The strip's bytes at once (the caller caps the budget by what its rows
    // could need); codes are then taken from memory.
    data_.resize(size_t(budget));
    data_.resize(stream.read(data_.data(), data_.size()));
    if (reverseBits)
        for (uint8_t& b : data_)
            b = kReversedBits[b];
}

bool FaxDecoder::fill(int bits)
{
    refill(acc_, bits_, at_);
    return bits_ >= bits;
}

void FaxDecoder::refill(uint64_t& acc, int& bits, size_t& at) const
{
    if (bits > 55)
        return;
    if (data_.size() - at >= 8) { // whole bytes up to 56 bits in all, with one load
        const int take = (63 - bits) >> 3;
        acc = (acc << (8 * take)) | (getBE64(data_.data() + at) >> (64 - 8 * take));
        at += size_t(take);
        bits += 8 * take;
        return;
    }
    while (bits <= 56 && at < data_.size()) {
        acc = (acc << 8) | data_[at++];
        bits += 8;
    }
}

// An end-of-line code is eleven or more 0 bits and a 1: fill bits before the
// code (T.4 options bit 2, or any zero padding) are taken as part of it.
bool FaxDecoder::skipEndOfLine()
{
    int zeros = 0;
    for (;;) {
        if (!fill(1))
            return false;
        --bits_;
        if ((acc_ >> bits_) & 1)
            return zeros >= 11;
        ++zeros;
    }
}

bool FaxDecoder::decodeRow(uint8_t* out)
{
    // Runs are set in a row of our own with room to spare, then copied out.
    const size_t rowBytes = size_t(width_ + 7) / 8;
    row_.assign(rowBytes + 8, 0);
    uint8_t* row = row_.data();
    if (mode_ == FaxMode::Group3 && !skipEndOfLine()) {
        std::memset(out, 0, rowBytes);
        return false;
    }
    // The bit buffer in locals while the row is decoded.
    uint64_t acc = acc_;
    int bits = bits_;
    size_t at = at_;
    int x = 0;
    bool black = false;
    bool ok = true;
    for (;;) {
        if (bits < kPeekBits)
            refill(acc, bits, at); // fewer bits at the end of the data: the peek is padded with zeros
        const uint32_t peek =
            bits >= kPeekBits ? uint32_t(acc >> (bits - kPeekBits)) : uint32_t(acc << (kPeekBits - bits));
        const uint16_t slot = kTables[(uint32_t(black) << kPeekBits) | (peek & ((1u << kPeekBits) - 1))];
        const int run = slotRun(slot);
        if (run == kNoRun || slotLength(slot) > bits || run > width_ - x) {
            ok = false;
            break;
        }
        bits -= slotLength(slot);
        if (black)
            setBlackRun(row, x, run);
        x += run;
        if (run < 64) { // terminating code
            if (x == width_)
                break;
            black = !black;
        }
    }
    acc_ = acc;
    bits_ = bits;
    at_ = at;
    std::memcpy(out, row, rowBytes);
    if (!ok)
        return false;
    if (mode_ == FaxMode::ModifiedHuffman)
        alignToByte();
    return true;
}

} // namespace quill::tiff
