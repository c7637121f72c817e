/*
 * Exercises the PCX codec against files built by hand and by other tools. pcxHeader and put16 lay
 * out the 128-byte header, and trailingPalette the 769-byte palette that follows 8-bit data, so
 * reads are checked without relying on the writer. Tests cover run and escape coding of single
 * rows, a run carried between DecodePcxRow calls through one PcxRunState, and the header and
 * padding the writer emits. They also cover round trips at each depth over every size in
 * kReadBufferSizes, result codes for damaged files and pixel budgets, progress and abort
 * callbacks, opening through the host, and interchange with netpbm and ImageMagick.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "formats/pcx/pcx_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peers.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

using testing::kReadBufferSizes;
using testing::readBytesWith;
using Bytes = std::vector<uint8_t>;
using testing::hex;
using testing::indicesOf;

// Stores v as a little-endian 16-bit value at offset at, keeping only its low 16 bits.
void put16(Bytes& b, size_t at, int v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// A 128-byte header made by hand (not by the codec's own serializer).
Bytes pcxHeader(int bits, int planes, int width, int height, int bytesPerLine)
{
    // Offsets 0 to 3 hold 10, 5, 1 and the bits per plane. Offsets 8 and 10 hold the last x and y
    // (width - 1, height - 1), with the minimums at 4 and 6 left 0. Offset 65 holds the planes, 66
    // the bytes per line and 68 the value 1.
    Bytes h(128, 0);
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = uint8_t(bits);
    put16(h, 8, width - 1);
    put16(h, 10, height - 1);
    h[65] = uint8_t(planes);
    put16(h, 66, bytesPerLine);
    h[68] = 1;
    return h;
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Marker 12 and 256 entries; entry i is (i, 255 - i, i / 2).
Bytes trailingPalette()
{
    Bytes p{12};
    for (int i = 0; i < 256; ++i)
        p.insert(p.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    return p;
}

TEST(PcxEncodeRow, RunsLiteralsAndEscapes)
{
    struct Case {
        const char* name;
        Bytes in;
        Bytes want;
    };
    // A run byte is 0xC0 | count, with counts up to 63, so 100 equal bytes give 0xFF then 0xE5
    // (37). A pair is coded as a run. A lone byte needs the 0xC1 prefix only from 0xC0 up, so 0xBF
    // and the 64th 0x11 stay bare.
    const Case cases[] = {
        {"single high byte is escaped", {0xC5}, {0xC1, 0xC5}},
        {"100 equal bytes split 63 + 37", Bytes(100, 0x07), {0xFF, 0x07, 0xE5, 0x07}},
        {"literals and a pair", {0x01, 0x02, 0x02, 0x03}, {0x01, 0xC2, 0x02, 0x03}},
        {"63 high bytes in one run", Bytes(63, 0xC0), {0xFF, 0xC0}},
        {"64th byte alone", Bytes(64, 0x11), {0xFF, 0x11, 0x11}},
        {"0xBF stays literal", {0xBF, 0xC0, 0xC0}, {0xBF, 0xC2, 0xC0}},
        {"empty row", {}, {}},
    };
    testing::TempDir dir;
    for (const Case& c : cases) {
        FileStream out;
        ASSERT_TRUE(out.open(dir / "row", FileStream::Mode::Write));
        // The returned count must equal the number of bytes the file received.
        const size_t written = EncodePcxRow(out, c.in.data(), c.in.size());
        out.close();
        const Bytes have = testing::fileBytes(dir / "row");
        EXPECT_EQ(hex(have), hex(c.want)) << c.name;
        EXPECT_EQ(written, c.want.size()) << c.name;
    }
}

TEST(PcxDecodeRow, RunCarriedIntoTheNextRow)
{
    // 0x01 is a plain byte, 0xC3 0x09 is a run of three 9s, then come 2, 3 and 4. The three-byte
    // row 0 takes 1, 9, 9, and the third 9 waits in run for row 1.
    const Bytes data{0x01, 0xC3, 0x09, 0x02, 0x03, 0x04};
    // A buffer size of 0 leaves the stream unbuffered.
    for (int bufferSize : kReadBufferSizes) {
        FileStream in;
        in.openMemory(data.data(), data.size());
        if (bufferSize)
            in.startBuffering(bufferSize);
        PcxRunState run;
        Bytes row0(3), row1(4);
        DecodePcxRow(in, run, row0.data(), row0.size());
        DecodePcxRow(in, run, row1.data(), row1.size());
        EXPECT_EQ(hex(row0), hex({0x01, 0x09, 0x09}));
        EXPECT_EQ(hex(row1), hex({0x09, 0x02, 0x03, 0x04}));
        // Every byte was consumed, but none was needed past the end, and only reading past the end
        // sets isAtEnd.
        EXPECT_FALSE(in.isAtEnd());
    }
}

TEST(PcxWrite, HeaderAndEvenBytesPerLine)
{
    struct Case {
        int width;
        int bits;
        int wantBitsPerPlane;
        int wantPlanes;
        int wantBytesPerLine;
    };
    // Depths up to 4 bits are written as 1-bit planes, one plane or four; 8 bits use one plane and
    // 24 bits use three. Bytes per line is the plane's byte count rounded up to even: 11 pixels at
    // 8 bits give 12, and 17 pixels at 4 bits need 3 bytes and get 4.
    const Case cases[] = {
        {9, 1, 1, 1, 2}, {10, 8, 8, 1, 10}, {11, 8, 8, 1, 12}, {9, 4, 1, 4, 2}, {11, 24, 8, 3, 12}, {17, 4, 1, 4, 4},
    };
    testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " pixels at " + std::to_string(c.bits) + " bits");
        auto image = testing::makePatternImage(c.width, 3, c.bits);
        ASSERT_EQ(testing::writeFileWith(WritePcx, *image, dir / "a.pcx"), ResultCode::Ok);
        const Bytes file = testing::fileBytes(dir / "a.pcx");
        ASSERT_GT(file.size(), 128u);
        EXPECT_EQ(file[0], 10);
        EXPECT_EQ(file[1], 5);
        EXPECT_EQ(file[2], 1);
        EXPECT_EQ(file[3], c.wantBitsPerPlane);
        EXPECT_EQ(file[8] | (file[9] << 8), c.width - 1);
        // The 3-row image is stored as its last row index, 2, and the writer puts 100 in bytes 12
        // and 13.
        EXPECT_EQ(file[10] | (file[11] << 8), 2);
        EXPECT_EQ(file[12] | (file[13] << 8), 100);
        EXPECT_EQ(file[65], c.wantPlanes);
        EXPECT_EQ(file[66] | (file[67] << 8), c.wantBytesPerLine);
        EXPECT_EQ(file[68], 1);

        // The padding byte of every plane repeats the plane's last real byte.
        FileStream in;
        // Decodes the first row of all planes from the data after the header.
        in.openMemory(file.data() + 128, file.size() - 128);
        PcxRunState run;
        Bytes row(size_t(c.wantPlanes * c.wantBytesPerLine));
        DecodePcxRow(in, run, row.data(), row.size());
        // A plane needs padding when its real byte count is odd: (width + 7) / 8 for 1-bit planes,
        // width for 8-bit planes.
        const bool padded = (c.bits <= 4 ? (c.width + 7) / 8 : c.width) % 2 == 1;
        if (padded)
            for (int k = 0; k < c.wantPlanes; ++k) {
                const size_t last = size_t((k + 1) * c.wantBytesPerLine - 1);
                EXPECT_EQ(row[last], row[last - 1]) << "plane " << k;
            }
        if (c.bits == 8) {
            // 8-bit files end with the marker 12 and 768 palette bytes, so the marker sits 769
            // bytes from the end.
            EXPECT_EQ(file[file.size() - 769], 12);
        }
    }
}

TEST(PcxRoundTrip, EveryDepthAndAwkwardWidths)
{
    testing::TempDir dir;
    for (int bits : {1, 4, 8, 24})
        for (int width : {1, 7, 8, 9, 10, 11, 63, 64, 65, 130}) {
            SCOPED_TRACE(std::to_string(width) + " pixels at " + std::to_string(bits) + " bits");
            // The width doubles as the pattern seed, so each width gets different pixels.
            auto image = testing::makePatternImage(width, 6, bits, uint32_t(width));
            if (bits == 1) // the reader always gives black and white
                testing::setBlackAndWhite(*image);
            ASSERT_EQ(testing::writeFileWith(WritePcx, *image, dir / "r.pcx"), ResultCode::Ok);
            for (int bufferSize : kReadBufferSizes) {
                const auto read = testing::readFileWith(ReadPcx, dir / "r.pcx", bufferSize);
                ASSERT_EQ(read.code, ResultCode::Ok);
                EXPECT_TRUE(testing::sameImage(*read.image, *image));
            }
        }
}

TEST(PcxRead, HandMadeFiles)
{
    // 1 bit: the coloured header palette is not used.
    Bytes oneBit = pcxHeader(1, 1, 10, 1, 2);
    oneBit[16] = 200, oneBit[17] = 10, oneBit[18] = 10, oneBit[19] = 10, oneBit[20] = 200, oneBit[21] = 10;
    // 0xA5 is 10100101, giving the first eight pixels, and 0x40 gives pixels 8 and 9 as 0 and 1.
    // Both bytes are below 0xC0, so neither needs a run prefix.
    oneBit.insert(oneBit.end(), {0xA5, 0x40});
    // 4 planes: pixel x takes bit 7 - x of each plane, plane k giving bit k.
    Bytes planes4 = pcxHeader(1, 4, 8, 1, 1);
    // Header palette entry i starts at 16 + 3 * i. Only its first byte is set, to 16 * i, so entry
    // 15 reads back as {0, 0, 240, 0}.
    for (int i = 0; i < 16; ++i)
        planes4[size_t(16 + 3 * i)] = uint8_t(16 * i);
    // Planes 0 to 3 are 0xF0, 0xCC, 0xAA and 0x01, and the first two go in as runs of one because
    // they are at least 0xC0. Pixel 0 reads bit 7 of each plane (1, 1, 1, 0), giving 7. Pixel 7
    // reads bit 0 (0, 0, 0, 1), giving 8.
    planes4.insert(planes4.end(), {0xC1, 0xF0, 0xC1, 0xCC, 0xAA, 0x01});
    // 24 bits: red, green and blue planes.
    Bytes rgb = concat(pcxHeader(8, 3, 2, 1, 2), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
    // 8 bits: a run of four crosses from row 0 into row 1.
    Bytes runAcross = concat(concat(pcxHeader(8, 1, 3, 2, 3), {0x01, 0xC4, 0x09, 0x02}), trailingPalette());
    // Bytes per line shorter than the width needs: the missing pixels stay 0.
    Bytes shortLines = concat(concat(pcxHeader(8, 1, 4, 2, 2), {0x05, 0x06, 0x07, 0x08}), trailingPalette());
    // Bytes per line longer than needed: the padding is dropped.
    Bytes longLines = concat(concat(pcxHeader(8, 1, 3, 1, 4), {0x05, 0x06, 0x07, 0x3E}), trailingPalette());

    struct Case {
        const char* name;
        // A reference is enough, since the files are locals that outlive the table.
        const Bytes& file;
        int wantBits;
        int wantWidth;
        std::vector<int> wantIndices; // or, for 24 bits, red, green, blue
    };
    // For 24 bits the red plane 0x10 0x20 comes first, then green and blue, so pixel 0 is 0x10,
    // 0x30, 0x50. In the run across rows, 0xC4 0x09 gives four 9s: two end row 0 and two start row
    // 1. Short lines fill two bytes per row and leave the other two pixels 0, and long lines drop
    // the fourth byte of the row.
    const Case cases[] = {
        {"1 bit", oneBit, 1, 10, {1, 0, 1, 0, 0, 1, 0, 1, 0, 1}},
        {"4 planes", planes4, 4, 8, {7, 3, 5, 1, 6, 2, 4, 8}},
        {"24 bits", rgb, 24, 2, {0x10, 0x30, 0x50, 0x20, 0x40, 0x60}},
        {"run across rows", runAcross, 8, 3, {1, 9, 9, 9, 9, 2}},
        {"short lines", shortLines, 8, 4, {5, 6, 0, 0, 7, 8, 0, 0}},
        {"long lines", longLines, 8, 3, {5, 6, 7}},
    };
    for (const Case& c : cases)
        for (int bufferSize : kReadBufferSizes) {
            SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(bufferSize));
            const auto read = readBytesWith(ReadPcx, c.file, bufferSize);
            ASSERT_EQ(read.code, ResultCode::Ok);
            const RasterImage& image = *read.image;
            ASSERT_EQ(image.bitsPerPixel(), c.wantBits);
            ASSERT_EQ(image.width(), c.wantWidth);
            if (c.wantBits == 24)
                EXPECT_EQ(testing::toRgb(image), Bytes(c.wantIndices.begin(), c.wantIndices.end()));
            else
                EXPECT_EQ(indicesOf(image), c.wantIndices);
            ConstImageLock lock(image);
            if (c.wantBits == 1) {
                EXPECT_EQ(lock.palette()[0], (PaletteEntry{0, 0, 0, 0}));
                EXPECT_EQ(lock.palette()[1], (PaletteEntry{255, 255, 255, 0}));
            } else if (c.wantBits == 4) {
                EXPECT_EQ(lock.palette()[15], (PaletteEntry{0, 0, 240, 0}));
            } else if (c.wantBits == 8) {
                // Trailing palette entry 9 holds the bytes 9, 246, 4, read into the fields in
                // reverse order.
                EXPECT_EQ(lock.palette()[9], (PaletteEntry{4, 246, 9, 0}));
            }
        }
}

TEST(PcxRead, DamagedFilesEndInACode)
{
    Bytes wrongMaker = pcxHeader(8, 1, 2, 2, 2);
    wrongMaker[0] = 11;
    Bytes backwards = pcxHeader(8, 1, 2, 2, 2);
    // An x min of 5 lies past the x max of 1 that a width of 2 gives.
    put16(backwards, 4, 5); // x min beyond x max
    Bytes tooWide = pcxHeader(8, 1, 40000, 1, 2);
    // A valid 4 by 4 file of 16 literal 0x22 bytes with its palette, which the cut-down cases
    // below truncate.
    const Bytes full = concat(concat(pcxHeader(8, 1, 4, 4, 4), Bytes(16, 0x22)), trailingPalette());
    struct Case {
        const char* name;
        Bytes file;
        ResultCode want;
    };
    // Header faults give Corrupt, the plane and bit combinations listed here give Format, and a
    // width above 32767 gives Memory.
    const Case cases[] = {
        {"empty file", {}, ResultCode::Corrupt},
        {"manufacturer not 10", wrongMaker, ResultCode::Corrupt},
        {"header cut short", Bytes(full.begin(), full.begin() + 60), ResultCode::Corrupt},
        {"two planes of one bit", pcxHeader(1, 2, 8, 1, 1), ResultCode::Format},
        {"one plane of two bits", pcxHeader(2, 1, 8, 1, 2), ResultCode::Format},
        {"three planes of one bit", pcxHeader(1, 3, 8, 1, 1), ResultCode::Format},
        {"x min after x max", backwards, ResultCode::Corrupt},
        {"wider than 32767", tooWide, ResultCode::Memory},
        {"image data cut short", Bytes(full.begin(), full.begin() + 128 + 10), ResultCode::Corrupt},
        {"palette cut short", Bytes(full.begin(), full.end() - 100), ResultCode::Corrupt},
    };
    for (const Case& c : cases)
        for (int bufferSize : kReadBufferSizes) {
            const auto read = readBytesWith(ReadPcx, c.file, bufferSize);
            EXPECT_EQ(read.code, c.want) << c.name;
            // No failure may leave an image behind.
            EXPECT_FALSE(read.image) << c.name;
        }
    // The pixel budget of the file.
    EXPECT_EQ(readBytesWith(ReadPcx, full, 0, {}, PixelBudget{15}).code, ResultCode::Memory);
    // The file has 4 × 4 = 16 pixels, so a budget of 15 fails with Memory and a budget of 16
    // reads.
    EXPECT_EQ(readBytesWith(ReadPcx, full, 0, {}, PixelBudget{16}).code, ResultCode::Ok);
}

TEST(PcxRead, BadPaletteMarkerIsShownOnceAndReported)
{
    Bytes file = concat(concat(pcxHeader(8, 1, 2, 1, 2), {0x01, 0x02}), trailingPalette());
    // Offset 130 is the palette marker, after the 128-byte header and two pixel bytes.
    file[130] = 11;
    testing::ScriptedHost host;
    ScopedHost scope(host);
    const auto read = readBytesWith(ReadPcx, file);
    EXPECT_EQ(read.code, ResultCode::Reported);
    EXPECT_FALSE(read.image);
    // Exactly one message box is shown, with this text.
    EXPECT_EQ(host.messageBoxesShown, std::vector<std::string>{"PCX|Not a valid pcx palette !"});
}

TEST(PcxCallbacks, ProgressEveryFourthRowAndAbort)
{
    testing::TempDir dir;
    auto image = testing::makePatternImage(5, 10, 8);
    std::vector<std::string> reports;
    // The first callback polls for abort and the second takes progress as rows done and the total;
    // here only progress is recorded.
    Callbacks record{
        nullptr, [&](int done, int total) { reports.push_back(std::to_string(done) + "/" + std::to_string(total)); }};
    ASSERT_EQ(testing::writeFileWith(WritePcx, *image, dir / "p.pcx", record), ResultCode::Ok);
    // Ten rows report at 0, 4 and 8, that is, every fourth row.
    EXPECT_EQ(reports, (std::vector<std::string>{"0/10", "4/10", "8/10"}));
    reports.clear();
    const Bytes file = testing::fileBytes(dir / "p.pcx");
    ASSERT_EQ(readBytesWith(ReadPcx, file, 0, record).code, ResultCode::Ok);
    EXPECT_EQ(reports, (std::vector<std::string>{"0/10", "4/10", "8/10"}));

    int polls = 0;
    // Abort is requested on the third poll.
    Callbacks abortThird{[&] { return ++polls == 3; }, nullptr};
    const auto read = readBytesWith(ReadPcx, file, 0, abortThird);
    EXPECT_EQ(read.code, ResultCode::Aborted);
    EXPECT_FALSE(read.image);
    // The counter starts over so that the writer is also stopped at its third poll.
    polls = 0;
    EXPECT_EQ(testing::writeFileWith(WritePcx, *image, dir / "q.pcx", abortThird), ResultCode::Aborted);
}

TEST(PcxFormatAccess, SaveAndOpenByName)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    testing::TempDir dir;
    for (int bits : {4, 8, 24}) {
        auto image = testing::makePatternImage(21, 5, bits);
        ImageRef opened;
        ASSERT_EQ(testing::saveAndOpen(dir / "a.pcx", *image, opened), ResultCode::Ok) << bits;
        EXPECT_TRUE(testing::sameImage(*opened, *image)) << bits;
    }
    // A bad palette is shown once, as a message box, and not again as a message.
    auto image8 = testing::makePatternImage(21, 5, 8);
    ImageRef opened;
    ASSERT_EQ(testing::saveAndOpen(dir / "b.pcx", *image8, opened), ResultCode::Ok);
    Bytes file = testing::fileBytes(dir / "b.pcx");
    // Zeroing the byte 769 from the end spoils the palette marker.
    file[file.size() - 769] = 0;
    testing::saveBytes(dir / "b.pcx", file);
    ImageFileRequest open;
    open.fileName = dir / "b.pcx";
    EXPECT_EQ(readImageFile(open), ResultCode::Reported);
    EXPECT_TRUE(open.frames.empty());
    EXPECT_EQ(host.messageBoxesShown.size(), 1u);
    // The message went only to the box, with nothing in the host's messages.
    EXPECT_TRUE(host.messages().empty());
}

// Images whose colours every tool keeps: 24-bit gradients, and indexed
// images with distinct palette colours.
std::unique_ptr<RasterImage> interopImage(int bits, int width, int height)
{
    auto image = testing::makePatternImage(width, height, bits, 7);
    if (bits == 1)
        testing::setBlackAndWhite(*image);
    return image;
}

TEST(PcxInterop, WeReadWhatNetpbmAndImageMagickWrite)
{
    QUILL_REQUIRE_TOOL("ppmtopcx");
    QUILL_REQUIRE_TOOL("convert");
    testing::TempDir dir;
    struct Case {
        int bits;                         // of the source image
        std::vector<std::string> command; // in.ppm is the input, the file goes to stdout or out.pcx
        bool toStdout;
    };
    const Case cases[] = {
        {24, {"ppmtopcx", "-24bit"}, true},
        {8, {"ppmtopcx", "-8bit"}, true},
        {4, {"ppmtopcx", "-planes", "4"}, true},
        {4, {"ppmtopcx", "-packed"}, true},
        {1, {"ppmtopcx"}, true},
        {24, {"convert"}, false},
        {8, {"convert", "-type", "Palette"}, false},
    };
    for (const Case& c : cases) {
        std::string what = std::to_string(c.bits) + " bits by";
        for (const auto& a : c.command)
            what += " " + a;
        SCOPED_TRACE(what);
        auto image = interopImage(c.bits, 37, 11);
        const auto rgb = testing::toRgb(*image);
        // The tools get the image as in.ppm, made from its RGB values.
        ASSERT_TRUE(testing::writePpm(dir / "in.ppm", {37, 11, rgb}));
        // A nonzero exit code from the tool ends the case before anything is read.
        ASSERT_EQ(testing::convertWithPeer(c.command, dir / "in.ppm", dir / "out.pcx", c.toStdout), 0);
        for (int bufferSize : kReadBufferSizes) {
            const auto read = testing::readFileWith(ReadPcx, dir / "out.pcx", bufferSize);
            ASSERT_EQ(read.code, ResultCode::Ok);
            EXPECT_TRUE(testing::sameRgb(testing::toRgb(*read.image), rgb, 37, 11));
        }
    }
}

TEST(PcxInterop, NetpbmAndImageMagickReadWhatWeWrite)
{
    QUILL_REQUIRE_TOOL("pcxtoppm");
    QUILL_REQUIRE_TOOL("convert");
    testing::TempDir dir;
    for (int bits : {1, 4, 8, 24}) {
        // Each depth is written once and then read by both tools.
        auto image = interopImage(bits, 45, 9);
        ASSERT_EQ(testing::writeFileWith(WritePcx, *image, dir / "ours.pcx"), ResultCode::Ok);
        const auto want = testing::toRgb(*image);
        ASSERT_EQ(testing::runTool({"pcxtoppm", (dir / "ours.pcx").string()}, nullptr, {}, dir / "netpbm.ppm"), 0);
        ASSERT_EQ(
            testing::runTool({"convert", (dir / "ours.pcx").string(), "-depth", "8", (dir / "magick.ppm").string()}),
            0);
        // ImageMagick reads every 1-bit PCX (netpbm's too) with a set bit as
        // black whatever the palette says, so only netpbm judges those.
        for (const char* name : {"netpbm.ppm", "magick.ppm"}) {
            if (bits == 1 && std::string(name) == "magick.ppm")
                continue;
            const auto theirs = testing::readPnm(dir / name);
            ASSERT_TRUE(theirs) << bits << " bits, " << name;
            EXPECT_TRUE(testing::sameRgb(theirs->rgb, want, 45, 9)) << bits << " bits, " << name;
        }
    }
}

} // namespace
} // namespace quill
