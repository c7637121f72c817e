// The LZW coders on raw code streams (codes in, exact bytes out), the
// encoder's exact code stream around width changes and the 4095 limit, and
// encoder -> decoder round trips.
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "core/file_stream.h"
#include "formats/gif/gif_lzw_decoder.h"
#include "formats/gif/lzw_encoder.h"
#include "formats/gif/tiff_lzw_decoder.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

struct Code {
    int value;
    int width;
};

// Packs codes least significant bit first (GIF) or most significant bit first
// (TIFF) into bytes.
std::vector<uint8_t> packCodes(const std::vector<Code>& codes, bool msbFirst)
{
    std::vector<uint8_t> bytes;
    uint64_t bits = 0;
    int count = 0;
    for (const Code& c : codes) {
        if (msbFirst)
            bits = (bits << c.width) | uint64_t(c.value);
        else
            bits |= uint64_t(c.value) << count;
        count += c.width;
        while (count >= 8) {
            count -= 8;
            bytes.push_back(msbFirst ? uint8_t(bits >> count) : uint8_t(bits));
            if (!msbFirst)
                bits >>= 8;
        }
    }
    if (count > 0)
        bytes.push_back(msbFirst ? uint8_t(bits << (8 - count)) : uint8_t(bits));
    return bytes;
}

// Wraps bytes into GIF data sub-blocks of at most blockSize bytes, ended by a
// zero-length block.
std::vector<uint8_t> toSubBlocks(const std::vector<uint8_t>& data, size_t blockSize = 255)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < data.size(); i += blockSize) {
        const size_t n = std::min(blockSize, data.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    out.push_back(0);
    return out;
}

// Decodes `rows` rows of `width` 8-bit pixels from sub-blocks; untouched
// pixels stay 0xEE so that "keeps its prior content" shows.
std::vector<uint8_t> decodeGifRows(const std::vector<uint8_t>& subBlocks, int minCodeSize, int width, int rows)
{
    FileStream stream;
    stream.openMemory(subBlocks.data(), subBlocks.size());
    std::vector<uint8_t> out(size_t(width) * size_t(rows), 0xEE);
    GifLzwDecoder decoder(stream, minCodeSize, width, 8);
    for (int y = 0; y < rows; ++y)
        decoder.decodeRow(out.data() + size_t(y) * size_t(width));
    return out;
}

// Width of the j-th code after a clear (j = 0 is the first one, which adds no
// entry), for 8-bit codes: the table passes 511, 1023 and 2047 after codes
// 254, 766 and 1790. TIFF changes one code earlier.
int widthOfCode(int j, bool early)
{
    const int shift = early ? 1 : 0;
    if (j <= 254 - shift)
        return 9;
    if (j <= 766 - shift)
        return 10;
    if (j <= 1790 - shift)
        return 11;
    return 12;
}

// Pixels whose neighbouring pairs never repeat, so that an encoder writes
// every pixel as its own literal and adds a table entry for each pair (the
// greedy "largest unused successor" walk, which visits all 65536 pairs).
std::vector<uint8_t> pixelsWithNewPairs(size_t count)
{
    std::vector<std::vector<bool>> used(256, std::vector<bool>(256, false));
    std::vector<uint8_t> pixels{0};
    while (pixels.size() < count) {
        const int a = pixels.back();
        int b = 255;
        while (used[size_t(a)][size_t(b)])
            --b;
        used[size_t(a)][size_t(b)] = true;
        pixels.push_back(uint8_t(b));
    }
    return pixels;
}

struct RawCase {
    const char* name;
    int minCodeSize;
    std::vector<Code> codes;
    int width;
    int rows;
    std::vector<uint8_t> want;
};

TEST(GifLzwDecoder, RawCodeStreams)
{
    constexpr uint8_t U = 0xEE; // left untouched
    const RawCase cases[] = {
        {"literal then a not-yet-defined code", 2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, 3, 1, {1, 1, 1}},
        {"strings carry over into the next row",
         2,
         {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {6, 4}, {5, 4}},
         3,
         2,
         {1, 2, 1, 2, 1, 2}},
        {"leading clear codes are skipped", 2, {{4, 3}, {4, 3}, {3, 3}, {5, 3}}, 2, 1, {3, U}},
        {"clear mid-stream restarts the table",
         2,
         {{4, 3}, {1, 3}, {1, 3}, {4, 3}, {2, 3}, {6, 3}, {5, 3}},
         6,
         1,
         {1, 1, 2, 2, 2, U}},
        {"a code above the next free code ends the data",
         2,
         {{4, 3}, {1, 3}, {7, 3}, {2, 3}, {5, 3}},
         2,
         2,
         {1, U, U, U}},
        {"an early end code leaves the later rows alone", 2, {{4, 3}, {3, 3}, {5, 3}, {1, 3}}, 2, 2, {3, U, U, U}},
        {"a first code that is not a literal ends the data", 2, {{4, 3}, {6, 3}, {1, 3}}, 2, 1, {U, U}},
        {"the data ending without an end code", 3, {{8, 4}, {2, 4}, {2, 4}, {3, 4}}, 4, 1, {2, 2, 3, U}},
        {"the width grows once the next free code reaches 8",
         2,
         {{4, 3}, {0, 3}, {1, 3}, {0, 3}, {8, 4}, {5, 4}},
         5,
         1,
         {0, 1, 0, 0, 0}},
        {"minimum code size 1 grows past the clear and end codes",
         1,
         {{2, 2}, {1, 2}, {0, 2}, {4, 3}, {3, 3}},
         4,
         1,
         {1, 0, 1, 0}},
    };
    for (const RawCase& c : cases) {
        const auto have = decodeGifRows(toSubBlocks(packCodes(c.codes, false)), c.minCodeSize, c.width, c.rows);
        EXPECT_EQ(have, c.want) << c.name;
    }
}

TEST(GifLzwDecoder, StoresOneAndFourBitRows)
{
    // Pixels 1 0 1 1 0 and 3 0 15 from literal codes (minimum code size 4: clear 16, end 17, 5 bits).
    const std::vector<Code> bits = {{16, 5}, {1, 5}, {0, 5}, {1, 5}, {1, 5}, {0, 5}, {17, 5}};
    const auto data = toSubBlocks(packCodes(bits, false));
    FileStream s1;
    s1.openMemory(data.data(), data.size());
    uint8_t row1[1] = {0};
    GifLzwDecoder oneBit(s1, 4, 5, 1);
    EXPECT_EQ(oneBit.decodeRow(row1), 5);
    EXPECT_EQ(row1[0], 0xB0);

    const auto nibbles = toSubBlocks(packCodes({{16, 5}, {3, 5}, {0, 5}, {15, 5}, {17, 5}}, false));
    FileStream s4;
    s4.openMemory(nibbles.data(), nibbles.size());
    uint8_t row4[2] = {0, 0};
    GifLzwDecoder fourBit(s4, 4, 3, 4);
    EXPECT_EQ(fourBit.decodeRow(row4), 3);
    EXPECT_EQ(row4[0], 0x30);
    EXPECT_EQ(row4[1], 0xF0);
}

TEST(GifLzwDecoder, SubBlockBoundariesAndSkippingTheRest)
{
    // 40 literal codes split into sub-blocks of 1 byte: every code straddles
    // a sub-block boundary. What follows the image data must stay unread.
    const std::vector<uint8_t> pixels = pixelsWithNewPairs(40);
    std::vector<Code> codes{{256, 9}};
    for (uint8_t p : pixels)
        codes.push_back({p, 9});
    codes.push_back({257, 9});
    auto data = toSubBlocks(packCodes(codes, false), 1);
    data.push_back(0x3B);
    FileStream stream;
    stream.openMemory(data.data(), data.size());
    std::vector<uint8_t> row(40);
    GifLzwDecoder decoder(stream, 8, 40, 8);
    EXPECT_EQ(decoder.decodeRow(row.data()), 40);
    EXPECT_EQ(row, pixels);
    decoder.skipRemainingData();
    EXPECT_EQ(stream.readByte(), 0x3B);
}

TEST(GifLzwDecoder, DeferredClearAfterAFullTable)
{
    // Literals fill the table to 4096 entries; the codes that follow, at 12
    // bits, are decoded without new entries until the clear code.
    const std::vector<uint8_t> pixels = pixelsWithNewPairs(3839);
    std::vector<Code> codes{{256, 9}};
    for (size_t j = 0; j < pixels.size(); ++j)
        codes.push_back({pixels[j], widthOfCode(int(j), false)});
    std::vector<uint8_t> want = pixels;
    // Entry 300 was made from codes 42 and 43.
    codes.push_back({7, 12});
    codes.push_back({300, 12});
    want.insert(want.end(), {7, pixels[42], pixels[43]});
    codes.push_back({256, 12});
    codes.push_back({9, 9});
    codes.push_back({257, 9});
    want.push_back(9);

    const auto have = decodeGifRows(toSubBlocks(packCodes(codes, false)), 8, int(want.size()), 1);
    EXPECT_EQ(have, want);
}

TEST(GifLzwDecoder, HostileStreamsStayInBounds)
{
    // A chain as long as the table allows (a run of one pixel value with no
    // clear), straddling tiny rows; and random bytes at every code size.
    std::vector<Code> codes{{4, 3}, {0, 3}};
    int width = 3;
    int nextFree = 6;
    for (int code = 6; code < 4096; ++code) {
        codes.push_back({code, width});
        if (++nextFree == (1 << width) && width < 12)
            ++width;
    }
    // Code k stands for k - 4 zeros: 1 + 2 + ... + 4091 pixels in all.
    const auto longRun = decodeGifRows(toSubBlocks(packCodes(codes, false)), 2, 7, 1200000);
    const size_t produced = size_t(std::count(longRun.begin(), longRun.end(), 0));
    EXPECT_EQ(produced, 4091u * 4092u / 2u);

    uint32_t state = 12345;
    for (int minCodeSize = 0; minCodeSize <= LzwDecoder::kMaxMinimumCodeSize; ++minCodeSize) {
        for (int round = 0; round < 20; ++round) {
            std::vector<uint8_t> noise(600);
            for (auto& b : noise) {
                state = state * 1664525u + 1013904223u;
                b = uint8_t(state >> 24);
            }
            decodeGifRows(toSubBlocks(noise), minCodeSize, 33, 40);
        }
    }
}

// A plain decoder (one vector per table entry) that the fast ones must
// agree with byte for byte: what it produces, and where it stops.
std::vector<uint8_t> referenceDecode(const std::vector<uint8_t>& data, bool msbFirst, int clear, int initialWidth,
                                     int earlyChange)
{
    size_t bit = 0;
    const auto next = [&](int width) {
        if (bit + size_t(width) > data.size() * 8)
            return -1;
        int code = 0;
        for (int b = 0; b < width; ++b, ++bit) {
            const int value = (data[bit / 8] >> (msbFirst ? 7 - bit % 8 : bit % 8)) & 1;
            code = msbFirst ? (code << 1) | value : code | (value << b);
        }
        return code;
    };
    const int end = clear + 1;
    std::vector<std::vector<uint8_t>> table;
    std::vector<uint8_t> out;
    int width = 0;
    int previous = -1; // -1: the next code must be a literal
    for (;;) {
        if (previous < 0) {
            table.clear();
            for (int c = 0; c <= end; ++c)
                table.push_back({uint8_t(c)});
            width = initialWidth;
        }
        const int code = next(width);
        if (code == clear) {
            previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code < 0 || code >= clear)
                return out;
            out.push_back(uint8_t(code));
            previous = code;
            continue;
        }
        const int nextFree = int(table.size());
        if (code < 0 || code == end || code > nextFree)
            return out;
        std::vector<uint8_t> string = code == nextFree ? table[size_t(previous)] : table[size_t(code)];
        if (code == nextFree)
            string.push_back(string[0]);
        out.insert(out.end(), string.begin(), string.end());
        if (nextFree < LzwDecoder::kMaxCodes) {
            table.push_back(table[size_t(previous)]);
            table.back().push_back(string[0]);
            if (int(table.size()) >= (1 << width) - earlyChange && width < LzwDecoder::kMaxWidth)
                ++width;
        }
        previous = code;
    }
}

// Code streams that wander over every rule: mostly codes the table holds
// (recent entries, the one being defined), with clears, end codes, codes
// past the table and non-literals after a clear mixed in at rates that
// differ per stream, so that some fill the table and run on at 12 bits.
std::vector<Code> randomCodeStream(uint32_t& state, int clear, int initialWidth, int earlyChange, size_t length)
{
    const auto random = [&](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    const uint32_t clearRate = random(4) == 0 ? 0 : 1 + random(300); // per 10000 codes
    const uint32_t faultRate = random(3) == 0 ? 0 : random(30);
    std::vector<Code> codes{{clear, initialWidth}};
    int width = initialWidth;
    int nextFree = clear + 2;
    bool afterClear = true;
    while (codes.size() < length) {
        const uint32_t roll = random(10000);
        int code;
        if (roll < clearRate) {
            code = clear;
        } else if (roll < clearRate + faultRate) {
            code = random(2) ? clear + 1 : std::min(nextFree + 1 + int(random(4)), (1 << width) - 1);
        } else if (afterClear) {
            code = int(random(uint32_t(clear)));
        } else {
            const uint32_t pick = random(8);
            code = pick == 0 ? nextFree
                   : pick < 3 || nextFree == clear + 2
                       ? int(random(uint32_t(clear)))
                       : nextFree - 1 - int(random(uint32_t(std::min(nextFree - clear - 2, 40))));
        }
        codes.push_back({code, width});
        if (code == clear) {
            width = initialWidth;
            nextFree = clear + 2;
            afterClear = true;
            continue;
        }
        if (afterClear) {
            afterClear = false;
            continue;
        }
        if (nextFree < LzwDecoder::kMaxCodes && ++nextFree >= (1 << width) - earlyChange && width < 12)
            ++width;
    }
    return codes;
}

TEST(LzwDecoders, AgreeWithAPlainDecoderOnRandomAndHostileStreams)
{
    uint32_t state = 2024;
    for (int round = 0; round < 240; ++round) {
        const bool tiff = round % 2 == 1;
        const int minCodeSize = tiff ? 8 : round / 2 % (LzwDecoder::kMaxMinimumCodeSize + 1);
        const int clear = 1 << minCodeSize;
        const int initialWidth = minCodeSize + 1;
        const int earlyChange = tiff ? 1 : 0;
        state = state * 1664525u + 1013904223u;
        const size_t length = 1 + (state >> 8) % (round % 5 == 0 ? 9000 : 700);
        auto data = packCodes(randomCodeStream(state, clear, initialWidth, earlyChange, length), tiff);
        if (round % 3 == 0 && !data.empty()) // cut short anywhere
            data.resize((state >> 4) % data.size());

        const std::vector<uint8_t> want = referenceDecode(data, tiff, clear, initialWidth, earlyChange);
        const int widths[] = {1, 7, 64, 1000, 12000};
        const int rowWidth = widths[size_t(round) % 5];
        const int rows = int((want.size() + 20) / size_t(rowWidth)) + 1;
        std::vector<uint8_t> expected(size_t(rowWidth) * size_t(rows), 0xEE);
        std::copy(want.begin(), want.end(), expected.begin());

        std::vector<uint8_t> have;
        if (tiff) {
            have.assign(expected.size(), 0xEE);
            EXPECT_EQ(decodeTiffLzwStrip(data.data(), data.size(), have.data(), rowWidth, rows, 0), want.size())
                << "round " << round;
        } else {
            have = decodeGifRows(toSubBlocks(data, 1 + size_t(round) % 255), minCodeSize, rowWidth, rows);
        }
        ASSERT_EQ(have, expected) << "round " << round << ", " << length << " codes, " << want.size() << " bytes";
    }
}

// Writes pixels with the encoder into memory (through a temporary file) and
// returns the data sub-blocks with their zero-length terminator.
std::vector<uint8_t> encodeToBlocks(const std::vector<uint8_t>& pixels, int minCodeSize, int rowWidth)
{
    testing::TempDir dir;
    const auto path = dir / "lzw.bin";
    {
        FileStream stream;
        EXPECT_TRUE(stream.open(path, FileStream::Mode::Write));
        stream.startBuffering();
        LzwEncoder encoder(stream, minCodeSize);
        for (size_t i = 0; i < pixels.size(); i += size_t(rowWidth))
            encoder.encode(pixels.data() + i, int(std::min(pixels.size() - i, size_t(rowWidth))));
        encoder.finish();
        stream.writeByte(0);
        stream.endBuffering();
    }
    FileStream in;
    EXPECT_TRUE(in.open(path, FileStream::Mode::Read));
    std::vector<uint8_t> bytes(size_t(in.length()));
    in.read(bytes.data(), bytes.size());
    return bytes;
}

// Reads the codes back from sub-blocks, least significant bit first, with
// the widths given.
std::vector<int> unpackCodes(const std::vector<uint8_t>& blocks, const std::vector<int>& widths)
{
    std::vector<uint8_t> data;
    for (size_t i = 0; i < blocks.size() && blocks[i] != 0; i += blocks[i] + 1u)
        data.insert(data.end(), blocks.begin() + long(i) + 1, blocks.begin() + long(i) + 1 + blocks[i]);
    std::vector<int> codes;
    size_t bit = 0;
    for (int w : widths) {
        int code = 0;
        for (int b = 0; b < w; ++b, ++bit)
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << b;
        codes.push_back(code);
    }
    return codes;
}

TEST(LzwEncoder, ExactBytesOfASmallImage)
{
    // Pixels 1 1 1 fed one per row at minimum code size 2 (0 and 1 are raised
    // to 2): codes 4 (clear), 1, 6, 5 (end), 3 bits each.
    const std::vector<uint8_t> want = {0x02, 0x8C, 0x0B, 0x00};
    for (int minCodeSize : {0, 1, 2})
        EXPECT_EQ(encodeToBlocks({1, 1, 1}, minCodeSize, 1), want) << "minimum code size " << minCodeSize;
}

TEST(LzwEncoder, WidthChangesAndTheClearAfterCode4095)
{
    // Every pixel pair is new, so each pixel but the last goes out as a
    // literal and assigns one code: pixel j assigns 258 + j. Code 4095 is
    // assigned by pixel 3837; the clear code follows it at 12 bits and
    // pixel 3838 starts again at 9 bits.
    const std::vector<uint8_t> pixels = pixelsWithNewPairs(3845);
    std::vector<int> wantCodes{256};
    std::vector<int> widths{9};
    for (size_t j = 0; j + 1 < pixels.size(); ++j) {
        wantCodes.push_back(pixels[j]);
        widths.push_back(j <= 3837 ? widthOfCode(int(j), false) : 9);
        if (j == 3837) {
            wantCodes.push_back(256);
            widths.push_back(12);
        }
    }
    wantCodes.push_back(pixels.back());
    widths.push_back(9);
    wantCodes.push_back(257);
    widths.push_back(9);

    const auto blocks = encodeToBlocks(pixels, 8, 97);
    EXPECT_EQ(unpackCodes(blocks, widths), wantCodes);
    EXPECT_EQ(decodeGifRows(blocks, 8, int(pixels.size()), 1), pixels);
}

TEST(LzwEncoder, RoundTripsThroughTheDecoder)
{
    struct Case {
        const char* name;
        int minCodeSize;
        int width;
        int height;
        int runLength; // pixels repeat in runs of this length
    };
    const Case cases[] = {
        {"one pixel", 2, 1, 1, 1},
        {"bilevel noise", 2, 61, 17, 1},
        {"16 colours in runs", 4, 200, 50, 7},
        {"256-colour noise: many clear codes", 8, 300, 200, 1},
        {"one colour: strings thousands long", 8, 1000, 300, 1000000},
        {"smooth 256-colour runs", 8, 517, 129, 13},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(size_t(c.width) * size_t(c.height));
        uint32_t state = 99;
        uint8_t value = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i % size_t(c.runLength) == 0) {
                state = state * 1664525u + 1013904223u;
                value = uint8_t((state >> 16) & ((1u << c.minCodeSize) - 1));
            }
            pixels[i] = value;
        }
        const auto blocks = encodeToBlocks(pixels, c.minCodeSize, c.width);
        // Decode with a different row width so that strings straddle rows.
        const int decodeWidth = c.width > 3 ? c.width - 3 : c.width;
        const int rows = int((pixels.size() + size_t(decodeWidth) - 1) / size_t(decodeWidth));
        auto have = decodeGifRows(blocks, c.minCodeSize, decodeWidth, rows);
        have.resize(pixels.size());
        EXPECT_EQ(have, pixels) << c.name;
    }
}

TEST(LzwEncoder, EncodersInTurnAndAtOnceWriteTheSameBytes)
{
    // The string table is kept per thread between encoders: each must leave
    // it empty, and an encoder made while another holds it needs its own.
    std::vector<uint8_t> noise(40000);
    uint32_t state = 7;
    for (uint8_t& p : noise) {
        state = state * 1664525u + 1013904223u;
        p = uint8_t(state >> 24);
    }
    const auto alone = encodeToBlocks(noise, 8, 100);
    {
        testing::TempDir dir;
        FileStream other;
        ASSERT_TRUE(other.open(dir / "other.bin", FileStream::Mode::Write));
        LzwEncoder outer(other, 8);
        outer.encode(noise.data() + 1000, 20000); // many strings known, one clear behind it
        EXPECT_EQ(encodeToBlocks(noise, 8, 100), alone) << "while another encoder is alive";
    }
    EXPECT_EQ(encodeToBlocks(noise, 8, 100), alone) << "after an unfinished encoder";
    EXPECT_EQ(encodeToBlocks(noise, 8, 100), alone) << "in turn";
}

TEST(TiffLzwDecoder, HandMadeStrip)
{
    // Two rows of 4 bytes: 10 20 10 20 / 30 30 30 30, as the codes
    // 256 (clear), 10, 20, 258 (10 20), 30, 261 (30 30, not yet defined), 30, 257 (end).
    const std::vector<Code> codes = {{256, 9}, {10, 9}, {20, 9}, {258, 9}, {30, 9}, {261, 9}, {30, 9}, {257, 9}};
    const auto strip = packCodes(codes, true);
    std::vector<uint8_t> out(8, 0xEE);
    EXPECT_EQ(decodeTiffLzwStrip(strip.data(), strip.size(), out.data(), 4, 2, 0), 8u);
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 20, 10, 20, 30, 30, 30, 30}));

    // Horizontal differencing, one byte per sample: each byte adds the one
    // before it in the same row.
    EXPECT_EQ(decodeTiffLzwStrip(strip.data(), strip.size(), out.data(), 4, 2, 1), 8u);
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 30, 40, 60, 30, 60, 90, 120}));
    // Three bytes per sample (24 bits): the first three bytes stay as decoded.
    EXPECT_EQ(decodeTiffLzwStrip(strip.data(), strip.size(), out.data(), 4, 2, 3), 8u);
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 20, 10, 30, 30, 30, 30, 60}));

    // A strip cut short keeps what it decoded and leaves the rest.
    std::vector<uint8_t> partial(8, 0xEE);
    EXPECT_EQ(decodeTiffLzwStrip(strip.data(), 4, partial.data(), 4, 2, 0), 2u);
    EXPECT_EQ(partial, (std::vector<uint8_t>{10, 20, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(TiffLzwDecoder, WidthGrowsOneCodeEarly)
{
    // 600 literals: code 253 is the last 9-bit code (the table reaches 511
    // after it), code 765 would be the last 10-bit one.
    const std::vector<uint8_t> bytes = pixelsWithNewPairs(600);
    std::vector<Code> codes{{256, 9}};
    for (size_t j = 0; j < bytes.size(); ++j)
        codes.push_back({bytes[j], widthOfCode(int(j), true)});
    codes.push_back({257, widthOfCode(int(bytes.size()), true)});
    const auto strip = packCodes(codes, true);
    std::vector<uint8_t> out(600);
    EXPECT_EQ(decodeTiffLzwStrip(strip.data(), strip.size(), out.data(), 100, 6, 0), 600u);
    EXPECT_EQ(out, bytes);
}

} // namespace
} // namespace quill
