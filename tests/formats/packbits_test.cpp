// PackBits, decoded and encoded by hand-made runs.
#include "formats/packbits.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "tests/formats/codec_io.h"

namespace quill {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::hex;

// The output of each call when the input is decoded in pieces of the given sizes.
std::vector<Bytes> decodeInPieces(const Bytes& in, const std::vector<size_t>& pieces, size_t unit,
                                  PackBitsDecoder::Minus128 minus128 = PackBitsDecoder::Minus128::NoOperation)
{
    // One decoder serves every piece, so a repeat or literal left unfinished when one decode call
    // fills its piece carries on in the next call. The unit size sets how many bytes each repeat
    // copies.
    PackBitsDecoder decoder(in.data(), in.size(), unit, minus128);
    std::vector<Bytes> out;
    for (size_t n : pieces) {
        // Each piece starts as 0xEE and is trimmed to the count decode returns, so a short or
        // empty result shows up as a shorter vector.
        Bytes piece(n, 0xEE);
        piece.resize(decoder.decode(piece.data(), n));
        out.push_back(piece);
    }
    return out;
}

TEST(PackBits, DecodesLiteralsRepeatsAndTheOddCases)
{
    // A header n from 0 to 127 copies the next n + 1 units, and n from -127 to -1 copies one unit
    // 1 - n times. In the first case 0x02 takes 1, 2, 3 and 0xFE (-2) gives three 9s. In the
    // crossing repeat, 0xFB (-5) gives six 7s: four in the first piece and two in the second,
    // before the literal 8.
    const struct {
        const char* name;
        Bytes in;
        std::vector<size_t> pieces;
        size_t unit;
        std::vector<Bytes> want;
    } cases[] = {
        {"literal then repeat", {0x02, 1, 2, 3, 0xFE, 9}, {6}, 1, {{1, 2, 3, 9, 9, 9}}},
        {"128 does nothing", {0x80, 0x00, 7, 0x80}, {2}, 1, {{7}}},
        {"repeat of 128", {0x81, 5}, {200}, 1, {Bytes(128, 5)}},
        {"literal of 128", [] { Bytes b(129, 3); b[0] = 0x7F; return b; }(), {200}, 1, {Bytes(128, 3)}},
        {"a repeat crosses the row end", {0xFB, 7, 0x00, 8}, {4, 4}, 1, {{7, 7, 7, 7}, {7, 7, 8}}},
        {"a literal crosses the row end", {0x04, 1, 2, 3, 4, 5}, {3, 3}, 1, {{1, 2, 3}, {4, 5}}},
        {"a literal cut short", {0x05, 1, 2}, {6}, 1, {{1, 2}}},
        {"a repeat without its byte", {0x01, 1, 2, 0xFD}, {6}, 1, {{1, 2}}},
        {"output past the capacity waits for the next call", {0xF0, 4}, {3, 1}, 1, {{4, 4, 4}, {4}}},
        {"two-byte units", {0xFF, 0x7F, 0xFF, 0x00, 0x12, 0x34}, {6}, 2, {{0x7F, 0xFF, 0x7F, 0xFF, 0x12, 0x34}}},
        {"a two-byte repeat split by the row end", {0xFE, 0xAB, 0xCD}, {3, 3}, 2,
         {{0xAB, 0xCD, 0xAB}, {0xCD, 0xAB, 0xCD}}},
        {"a two-byte literal cut inside a unit", {0x01, 0x11, 0x22, 0x33}, {4}, 2, {{0x11, 0x22, 0x33}}},
        {"no input", {}, {4}, 1, {{}}},
    };
    // Input cut short ends the output at what was read, and a repeat header with no byte after it
    // adds nothing. With two-byte units, 0xFF (-1) repeats the pair 7F FF twice.
    for (const auto& c : cases)
        EXPECT_EQ(decodeInPieces(c.in, c.pieces, c.unit), c.want) << c.name;

    // PICT readers take -128 as a repeat like the others, of one- and two-byte units.
    using Minus128 = PackBitsDecoder::Minus128;
    // With Repeat129 the header 0x80 (-128) is a repeat of 1 - (-128) = 129 units, so two-byte
    // units give 129 copies of AB CD.
    Bytes pairs;
    for (int i = 0; i < 129; ++i)
        pairs.insert(pairs.end(), {0xAB, 0xCD});
    EXPECT_EQ(decodeInPieces({0x80, 9}, {300}, 1, Minus128::Repeat129), std::vector<Bytes>{Bytes(129, 9)});
    EXPECT_EQ(decodeInPieces({0x80, 0xAB, 0xCD}, {300}, 2, Minus128::Repeat129), std::vector<Bytes>{pairs});
}

TEST(PackBits, EncodesPiecesAsTheRowAsks)
{
    const uint8_t A = 0xAA, B = 0xBB, C = 0xCC;
    // With 130 distinct bytes, the encoder's literal stops at 128 (header 0x7F), and the last two
    // bytes, 128 and 129, form a literal with header 0x01.
    Bytes distinct130(130);
    for (int i = 0; i < 130; ++i)
        distinct130[size_t(i)] = uint8_t(i);
    Bytes wantDistinct{0x7F};
    wantDistinct.insert(wantDistinct.end(), distinct130.begin(), distinct130.begin() + 128);
    wantDistinct.insert(wantDistinct.end(), {0x01, 128, 129});
    struct Case {
        const char* name;
        Bytes in;
        Bytes want;
    };
    // Only three or more equal bytes become a repeat, and shorter pairs stay inside literals. 130
    // equal bytes become 0x81 (128 copies) then 0xFF (2 copies); 129 become 0x81 then a one-byte
    // literal.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one byte", {A}, {0x00, A}},
        {"two equal", {A, A}, {0xFF, A}},
        {"two different", {A, B}, {0x01, A, B}},
        {"three equal", {A, A, A}, {0xFE, A}},
        {"a pair is no repeat", {A, A, B}, {0x02, A, A, B}},
        {"literal stops before three equal", {A, A, B, B, B}, {0x01, A, A, 0xFE, B}},
        {"a trailing pair stays in the literal", {A, B, C, C}, {0x03, A, B, C, C}},
        {"repeat of 128 then a pair", Bytes(130, A), {0x81, A, 0xFF, A}},
        {"repeat of 128 then one", Bytes(129, A), {0x81, A, 0x00, A}},
        {"literal of 128 then 2", distinct130, wantDistinct},
    };
    for (const Case& c : cases) {
        // The buffer is sized by packBitsBound, and the count the encoder returns trims it to the
        // bytes actually written.
        Bytes packed(packBitsBound(c.in.size()));
        const size_t n = EncodePackBitsRow(c.in.data(), packed.data(), c.in.size());
        packed.resize(n);
        EXPECT_EQ(hex(packed), hex(c.want)) << c.name;
    }
}

TEST(PackBits, EncodedRowsDecodeToThemselves)
{
    Bytes row;
    // Every fifth block of seven bytes is a run of 0x55 and the rest vary with i * 37, so the row
    // mixes repeats and literals.
    for (int i = 0; i < 700; ++i)
        row.push_back(uint8_t((i / 7) % 5 == 0 ? 0x55 : i * 37));
    Bytes packed(packBitsBound(row.size()));
    packed.resize(EncodePackBitsRow(row.data(), packed.data(), row.size()));
    Bytes back(row.size());
    // With the default unit and -128 handling, the whole packed row must decode to exactly
    // row.size() bytes.
    EXPECT_EQ(PackBitsDecoder(packed.data(), packed.size()).decode(back.data(), back.size()), row.size());
    EXPECT_EQ(back, row);
}

// Long data goes through whole pieces at a time; the same data decoded a
// few bytes per call goes one step at a time. Both must agree, and neither
// may write past what it returns (the bytes after it keep their 0xEE).
TEST(PackBits, WholePiecesAndSmallStepsAgree)
{
    std::mt19937 random(7);
    for (auto minus128 : {PackBitsDecoder::Minus128::NoOperation, PackBitsDecoder::Minus128::Repeat129}) {
        Bytes in;
        while (in.size() < 5000) {
            const int n = int(random() % 256) - 128; // every header, -128 included
            in.push_back(uint8_t(n));
            // A header from 0 to 127 is followed by n + 1 bytes and any other header by one byte.
            // Under NoOperation, the byte after -128 is then read as the next header.
            const size_t follow = n >= 0 ? size_t(n) + 1 : 1;
            for (size_t i = 0; i < follow; ++i)
                in.push_back(uint8_t(random()));
        }
        // Dropping three bytes leaves the input ending part way through a piece.
        in.resize(in.size() - 3); // a piece cut short at the end
        for (size_t capacity : {size_t(100000), size_t(4000)}) {
            SCOPED_TRACE("capacity " + std::to_string(capacity));
            const Bytes whole = decodeInPieces(in, {capacity}, 1, minus128).front();
            Bytes steps;
            // capacity / 5 + 1 pieces of five bytes ask for at least capacity bytes in all,
            // decoded a few bytes per call.
            for (const Bytes& piece : decodeInPieces(in, std::vector<size_t>(capacity / 5 + 1, 5), 1, minus128))
                steps.insert(steps.end(), piece.begin(), piece.end());
            // The five-byte steps can ask for up to five bytes past capacity, so the joined output
            // is cut back before comparing.
            steps.resize(std::min(steps.size(), capacity));
            EXPECT_EQ(whole, steps);
            // 200 spare bytes of 0xEE after the capacity reveal any write past the count decode
            // returns.
            Bytes buffer(capacity + 200, 0xEE);
            const size_t produced = PackBitsDecoder(in.data(), in.size(), 1, minus128).decode(buffer.data(), capacity);
            EXPECT_EQ(produced, whole.size());
            EXPECT_TRUE(std::all_of(buffer.begin() + std::ptrdiff_t(produced), buffer.end(),
                                    [](uint8_t b) { return b == 0xEE; }));
        }
    }
}

} // namespace
} // namespace quill
