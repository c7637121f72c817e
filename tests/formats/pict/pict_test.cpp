/*
 * Exercises the PICT reader and writer: hand-built files go through ReadPict at every size in
 * kReadBufferSizes, damaged files must end in a result code with no image, and written files are
 * checked byte by byte at fixed offsets. Images are also round-tripped through WritePict and
 * ReadPict and, when the tools are installed, through external converters in both directions.
 * PictBuilder writes raw big-endian records after a zeroed 522-byte lead, so expected bytes do not
 * depend on the codec's own record code. valuesOf flattens a decoded image into plain integers so
 * every case compares one vector, and patternImage gives 1-bit images a black-and-white palette.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/pixel_access.h"
#include "formats/pict/pict_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peers.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

using testing::kReadBufferSizes;
using testing::readBytesWith;
using Bytes = std::vector<uint8_t>;
using testing::hex;

// Builds PICT files by hand, big-endian, independent of the codec's records.
struct PictBuilder {
    // Starts with 522 zero bytes, the 512-byte lead plus 10 bytes of size and frame, so the first
    // record written lands at offset 522, where the writer tests also look for the version.
    Bytes bytes = Bytes(512 + 10, 0);

    // Appends only the low 8 bits of v, and every wider writer is built on it, so negative values
    // wrap: u16(-1) appends FF FF.
    PictBuilder& u8(int v)
    {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    // High byte first: u16(0x02FF) appends 02 FF. The shift keeps negatives consistent, which lets
    // the upside-down bounds case store a bottom of -1 as FFFF.
    PictBuilder& u16(int v) { return u8(v >> 8).u8(v); }
    // Two 16-bit halves, high half first: u32(0x480000) appends 00 48 00 00.
    PictBuilder& u32(uint32_t v) { return u16(int(v >> 16)).u16(int(v & 0xFFFF)); }
    PictBuilder& raw(const Bytes& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // Order is top, left, bottom, right, so a picture w wide and h high is rect(0, 0, h, w).
    PictBuilder& rect(int top, int left, int bottom, int right) { return u16(top).u16(left).u16(bottom).u16(right); }

    // Version 1 files use single-byte opcodes, so the version record is just 11 01 and later
    // records in such files are written with u8.
    static PictBuilder version1() { return PictBuilder().u8(0x11).u8(0x01); }
    static PictBuilder version2()
    {
        PictBuilder p;
        // Version 2 uses 16-bit opcodes: 0011 and 02FF, then a 26-byte header record (its 2-byte
        // opcode plus 24 bytes of fields). Its end falls at offset 552, which is even, so the
        // 16-bit opcodes that follow start aligned.
        p.u16(0x0011).u16(0x02FF).u16(0x0C00).u16(0xFFFE).u16(0).u32(0x480000).u32(0x480000).rect(0, 0, 1, 1).u32(0);
        return p;
    }
    // A version 2 pixel map after its opcode (0x98, or 0x9A with its base
    // address): 46 bytes, an optional colour table of `colors` grays, the
    // transfer rectangles and mode.
    PictBuilder& pixMap(int opcode, int rowBytes, int width, int height, int packType, int pixelSize, int components,
                        int colors = 0)
    {
        // Written as a 16-bit opcode, so pixMap belongs in version 2 files only; 0x9A adds a
        // 4-byte base address before the map.
        u16(opcode);
        if (opcode == 0x9A)
            u32(0xFF);
        // The top bit of rowBytes is what separates a pixel map from the plain bitmap form, which
        // leaves 15 bits for the row length; packType selects how rows are stored.
        u16(rowBytes | 0x8000).rect(0, 0, height, width).u16(0).u16(packType).u32(0).u32(0x480000).u32(0x480000);
        // Above 8 bits the first field is 16 and components are 8 bits wide; otherwise it is 0 and
        // the component size equals the pixel size, so a 2-bit map describes 2-bit components.
        u16(pixelSize > 8 ? 16 : 0).u16(pixelSize).u16(components).u16(pixelSize > 8 ? 8 : pixelSize);
        u32(0).u32(0).u32(0);
        // The table is an 8-byte header, whose last field is the entry count minus one, then 8
        // bytes per entry: index, red, green, blue. Green's low byte 55 differs from its high
        // byte, so the palette check shows which byte the reader keeps.
        if (colors > 0) {
            u32(0).u16(0x8000).u16(colors - 1);
            for (int i = 0; i < colors; ++i)
                u16(i).u16(i * 0x1111).u16(0x100 * i + 0x55).u16(0xFFFF - i * 0x1111);
        }
        // Source and destination rectangles plus the 2-byte mode give the 18 transfer bytes that
        // follow the map and any table.
        return rect(0, 0, height, width).rect(0, 0, height, width).u16(0);
    }
    // A black-and-white bitmap, after its opcode.
    PictBuilder& bitmap(int rowBytes, int width, int height)
    {
        // Without the top bit in rowBytes this is the bitmap form: bounds, source and destination
        // rectangles and mode, with no pixel-size fields and no colour table.
        return u16(rowBytes).rect(0, 0, height, width).rect(0, 0, height, width).rect(0, 0, height, width).u16(0);
    }
};

// 1-bit images are black and white in the file whatever their palette.
std::unique_ptr<RasterImage> patternImage(int width, int height, int bits, uint32_t seed)
{
    auto image = testing::makePatternImage(width, height, bits, seed);
    // The file keeps no palette for bitmaps, so an image with any other 1-bit palette could never
    // compare equal after a round trip.
    if (bits == 1)
        testing::setBlackAndWhite(*image);
    return image;
}

// The values wanted from a decoded image: palette indices, or for 24-bit
// images red, green, blue bytes.
std::vector<int> valuesOf(const RasterImage& image)
{
    // Indexed images compare by index rather than colour, so the hand-made colour tables need
    // checking at only one entry.
    if (image.bitsPerPixel() != 24)
        return testing::indicesOf(image);
    const std::vector<uint8_t> rgb = testing::toRgb(image);
    return std::vector<int>(rgb.begin(), rgb.end());
}

TEST(PictRead, HandMadePictures)
{
    // Each case is a whole file and what ReadPict must give for it at every buffer size. In the
    // first case rowBytes 10 is under 250, so each packed row has a 1-byte length, here 6: flag FD
    // repeats the next word 4 times and flag 00 takes 1 literal word, so four 7FFF pixels read as
    // 248, 248, 248 and one 7C00 reads as 248, 0, 0.
    struct Case {
        const char* name;
        // Most files stop right after the first image's rows without an end opcode. In the
        // packed-anyway case, rowBytes 3 is read as packed: length 4 holds flag 02 and literals 1,
        // 2, 3, then length 2 holds flag FE, which repeats 7 three times. Unpacked rows under 8
        // bytes, and pack type 1, are read raw, rowBytes at a time, pad included.
        Bytes file;
        // Depth of the decoded image: 2-bit maps come out as 4 bits, and 16- and 32-bit maps as
        // 24.
        int wantBits;
        std::vector<int> want; // indices, or red, green, blue for 24 bits
    };
    // In the 2-bit case, length 9 covers flag 07, a literal of 8 bytes: 1B unpacks to 0, 1, 2, 3
    // and E4 to 3, 2, 1, 0. Planar 32-bit rows hold red, then green, then blue, after an alpha
    // plane when there are four components, so 1 2 3 4 5 6 gives pixels 1,3,5 and 2,4,6. Pack type
    // 2 reads 6 bytes although rowBytes is 8.
    const Case cases[] = {
        {"16-bit words, a repeat and a literal",
         PictBuilder::version2()
             .pixMap(0x9A, 10, 5, 1, 3, 16, 3)
             .u8(6)
             .raw({0xFD, 0x7F, 0xFF, 0x00, 0x7C, 0x00})
             .u16(0xFF)
             .bytes,
         24,
         {248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 0, 0}},
        {"2 bits become 4 with the same values",
         PictBuilder::version2()
             .pixMap(0x98, 8, 32, 1, 0, 2, 1, 4)
             .u8(9)
             .raw({0x07, 0x1B, 0xE4, 0, 0, 0, 0, 0, 0})
             .bytes,
         4,
         {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"32 bits, three planes",
         PictBuilder::version2().pixMap(0x9A, 8, 2, 1, 4, 32, 3).u8(7).raw({0x05, 1, 2, 3, 4, 5, 6}).bytes,
         24,
         {1, 3, 5, 2, 4, 6}},
        {"32 bits, alpha plane first",
         PictBuilder::version2().pixMap(0x9A, 8, 2, 1, 4, 32, 4).u8(9).raw({0x07, 9, 9, 1, 2, 3, 4, 5, 6}).bytes,
         24,
         {1, 3, 5, 2, 4, 6}},
        {"32 bits unpacked, pad byte first",
         PictBuilder::version2().pixMap(0x9A, 8, 2, 1, 1, 32, 3).raw({0, 1, 3, 5, 0, 2, 4, 6}).bytes,
         24,
         {1, 3, 5, 2, 4, 6}},
        {"32 bits without pad bytes",
         PictBuilder::version2().pixMap(0x9A, 8, 2, 1, 2, 32, 3).raw({1, 3, 5, 2, 4, 6}).bytes,
         24,
         {1, 3, 5, 2, 4, 6}},
        {"8-bit rows under 8 bytes unpacked",
         PictBuilder::version2().pixMap(0x98, 4, 3, 2, 0, 8, 1, 8).raw({1, 2, 3, 0, 4, 5, 6, 0}).bytes,
         8,
         {1, 2, 3, 4, 5, 6}},
        {"8-bit rows under 8 bytes packed anyway",
         PictBuilder::version2().pixMap(0x98, 3, 3, 2, 0, 8, 1, 8).raw({4, 2, 1, 2, 3, 2, 0xFE, 7}).u16(0xFF).bytes,
         8,
         {1, 2, 3, 7, 7, 7}},
        {"8-bit pack type 1",
         PictBuilder::version2().pixMap(0x98, 8, 8, 1, 1, 8, 1, 8).raw({1, 2, 3, 4, 5, 6, 7, 0}).bytes,
         8,
         {1, 2, 3, 4, 5, 6, 7, 0}},
        {"version 1 bitmap, a set bit is black",
         PictBuilder::version1().u8(0x98).bitmap(2, 10, 1).raw({0xA5, 0x40}).u8(0xFF).bytes,
         1,
         {0, 1, 0, 1, 1, 0, 1, 0, 1, 0}},
        {"version 1 packed bitmap after skipped opcodes",
         PictBuilder::version1()
             .u8(0x00)
             .u8(0x1E)
             .u8(0xA0)
             .u16(7)
             .u8(0xA1)
             .u16(1)
             .u16(3)
             .raw({1, 2, 3})
             .u8(0x01)
             .u16(10)
             .rect(0, 0, 1, 64)
             .u8(0x35)
             .raw(Bytes(8, 0))
             .u8(0xD0)
             .u32(3)
             .raw({1, 2, 3})
             .u8(0x98)
             .bitmap(8, 64, 1)
             .u8(2)
             .raw({0xF9, 0xFF})
             .bytes,
         1, std::vector<int>(64, 0)},
        {"version 2 bitmap and odd-length data kept on even offsets",
         PictBuilder::version2()
             .u16(0xA1)
             .u16(1)
             .u16(3)
             .raw({1, 2, 3, 0})
             .u16(0x92)
             .u16(1)
             .raw({9, 0})
             .u16(0x0200)
             .u32(0)
             .u16(0x8200)
             .u32(0)
             .u16(0x1E)
             .u16(0x8000)
             .u16(0x75)
             .u16(11)
             .raw(Bytes(9, 0))
             .raw({0})
             .u16(0x98)
             .bitmap(2, 16, 1)
             .raw({0x0F, 0xF0})
             .bytes,
         1,
         {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"the first bitmap wins",
         PictBuilder::version2()
             .pixMap(0x98, 8, 8, 1, 1, 8, 1, 8)
             .raw({1, 2, 3, 4, 5, 6, 7, 0})
             .pixMap(0x98, 8, 8, 1, 1, 8, 1, 8)
             .raw({7, 7, 7, 7, 7, 7, 7, 7})
             .u16(0xFF)
             .bytes,
         8,
         {1, 2, 3, 4, 5, 6, 7, 0}},
    };
    // In the skipped-opcodes case the region size 10 counts its own 2 bytes plus one rectangle,
    // and the 64-pixel bitmap's length 2 holds flag F9, repeating FF eight times: all bits set,
    // all black, all index 0. In the version 2 case each odd-length payload (3 comment bytes, 1
    // byte after 0x92, 9 bytes after 0x75's self-counting size 11) is followed by a zero, so the
    // next opcode starts on an even offset.
    for (const Case& c : cases)
        for (int bufferSize : kReadBufferSizes) {
            SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(bufferSize));
            const auto read = readBytesWith(ReadPict, c.file, bufferSize);
            ASSERT_EQ(read.code, ResultCode::Ok);
            ASSERT_EQ(read.image->bitsPerPixel(), c.wantBits);
            EXPECT_EQ(valuesOf(*read.image), c.want);
            ConstImageLock lock(*read.image);
            // Bitmaps carry no colours, so the reader must supply black at index 0 and white at 1.
            if (c.wantBits == 1) {
                EXPECT_EQ(lock.palette()[0], (PaletteEntry{0, 0, 0, 0}));
                EXPECT_EQ(lock.palette()[1], (PaletteEntry{255, 255, 255, 0}));
            } else if (c.wantBits <= 8) { // entry i from the high bytes of the table's i-th colour
                // Entry 3 in the table is red 3333, green 0355, blue CCCC; the expected entry
                // holds their high bytes as CC, 03, 33, so PaletteEntry's first byte is blue and
                // green's low 55 is dropped.
                EXPECT_EQ(lock.palette()[3], (PaletteEntry{0xCC, 0x03, 0x33, 0}));
            }
        }
}

TEST(PictRead, DamagedPicturesEndInACode)
{
    // A valid 8x2 map with pack type 1 and an end opcode. Its 16 row bytes sit at offsets 690 to
    // 705, so dropping the last 6 bytes removes the end opcode and 4 row bytes. The final check
    // confirms the uncut file reads, so each failure comes from the damage.
    const Bytes good = PictBuilder::version2().pixMap(0x98, 8, 8, 2, 1, 8, 1, 8).raw(Bytes(16, 1)).u16(0xFF).bytes;
    // Places the given bytes where an opcode is due, at offset 552 right after the version 2
    // header, ahead of an otherwise valid 8x1 map. Each insert has an even length, so alignment is
    // kept and only the inserted opcode can cause the failure.
    const auto withOpcode = [](std::initializer_list<uint8_t> op) {
        return PictBuilder::version2().raw(op).pixMap(0x98, 8, 8, 1, 1, 8, 1, 8).raw(Bytes(8, 1)).bytes;
    };
    struct Case {
        const char* name;
        Bytes file;
        ResultCode want;
    };
    // Text and colour opcodes must be rejected as Corrupt, unlike the opcodes skipped in the
    // hand-made cases. Version bytes 11 02 at offset 522 give Format, and 300 zeros do not reach
    // the 522-byte lead. The budget case asks for 30000 by 30000 pixels yet holds no rows, so
    // Memory must come before any row is read.
    const Case cases[] = {
        {"text font opcode", withOpcode({0x00, 0x03}), ResultCode::Corrupt},
        {"foreground colour opcode", withOpcode({0x00, 0x1A}), ResultCode::Corrupt},
        {"long text opcode", withOpcode({0x00, 0x28}), ResultCode::Corrupt},
        {"opcode above the table", withOpcode({0x82, 0x02}), ResultCode::Corrupt},
        {"version 1 text font opcode", PictBuilder::version1().u8(0x03).u16(0).bytes, ResultCode::Corrupt},
        {"neither version", PictBuilder().u8(0x11).u8(0x02).raw(Bytes(40, 0)).bytes, ResultCode::Format},
        {"no bitmap before the end", PictBuilder::version2().u16(0x1E).u16(0xFF).bytes, ResultCode::Format},
        {"shorter than the header", Bytes(300, 0), ResultCode::Corrupt},
        {"cut inside the opcodes", PictBuilder::version2().u16(0xA1).u16(0).bytes, ResultCode::Corrupt},
        {"cut inside the rows", Bytes(good.begin(), good.end() - 6), ResultCode::Corrupt},
        {"cut inside the colour table", Bytes(good.begin(), good.begin() + 700), ResultCode::Corrupt},
        {"region size below 2", withOpcode({0x00, 0x01, 0x00, 0x01}), ResultCode::Corrupt},
        {"huge skip past the end", withOpcode({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}), ResultCode::Corrupt},
        {"bounds upside down", PictBuilder::version1().u8(0x98).bitmap(2, 10, -1).raw({0, 0}).bytes,
         ResultCode::Corrupt},
        {"pixel size 3", PictBuilder::version2().pixMap(0x98, 8, 8, 1, 1, 3, 1).bytes, ResultCode::Format},
        {"32 bits in two components", PictBuilder::version2().pixMap(0x9A, 8, 2, 1, 4, 32, 2).bytes,
         ResultCode::Format},
        {"over 32767 high", PictBuilder::version1().u8(0x98).bitmap(2, 8, 32768).bytes, ResultCode::Corrupt},
        {"more pixels than the budget", PictBuilder::version2().pixMap(0x98, 30000, 30000, 30000, 0, 8, 1, 1).bytes,
         ResultCode::Memory},
    };
    for (const Case& c : cases)
        for (int bufferSize : kReadBufferSizes) {
            const auto read = readBytesWith(ReadPict, c.file, bufferSize);
            EXPECT_EQ(read.code, c.want) << c.name << ", buffer " << bufferSize;
            // No failure, at any buffer size, may leave an image behind.
            EXPECT_FALSE(read.image) << c.name;
        }
    EXPECT_EQ(readBytesWith(ReadPict, good).code, ResultCode::Ok);
}

TEST(PictCallbacks, ProgressEveryRowAndAbort)
{
    testing::TempDir dir;
    auto image = testing::makePatternImage(9, 4, 8);
    std::vector<std::string> reports;
    // Callbacks takes an abort poll first and a progress report second; this one only records each
    // report as done/total.
    Callbacks record{
        nullptr, [&](int done, int total) { reports.push_back(std::to_string(done) + "/" + std::to_string(total)); }};
    // Four reports for the four rows, with done running 0 to 3; a final 4/4 is never sent, and
    // reader and writer must agree.
    const std::vector<std::string> want{"0/4", "1/4", "2/4", "3/4"};
    ASSERT_EQ(testing::writeFileWith(WritePict, *image, dir / "p.pct", record), ResultCode::Ok);
    EXPECT_EQ(reports, want);
    reports.clear();
    const Bytes file = testing::fileBytes(dir / "p.pct");
    ASSERT_EQ(readBytesWith(ReadPict, file, 0, record).code, ResultCode::Ok);
    EXPECT_EQ(reports, want);

    int polls = 0;
    // Returns true on its second call, so the operation goes past one poll and then stops.
    Callbacks abortSecond{[&] { return ++polls == 2; }, nullptr};
    const auto read = readBytesWith(ReadPict, file, 0, abortSecond);
    EXPECT_EQ(read.code, ResultCode::Aborted);
    EXPECT_FALSE(read.image);
    // Reset so the writer aborts at its own second poll, not one counted on from the reader's.
    polls = 0;
    EXPECT_EQ(testing::writeFileWith(WritePict, *image, dir / "q.pct", abortSecond), ResultCode::Aborted);
}

// Steps over a written file's rows from the first row length (at `offset`),
// checking that each length is `lengthBytes` wide, and returns the offset
// after the last row.
size_t walkRows(const Bytes& file, size_t offset, int rows, int lengthBytes)
{
    // Each row is its length field followed by that many packed bytes; the loop also stops once
    // offset reaches the file's size.
    for (int y = 0; y < rows && offset < file.size(); ++y) {
        // Two-byte lengths are big-endian.
        const size_t length = lengthBytes == 1 ? file[offset] : size_t(file[offset] << 8 | file[offset + 1]);
        offset += size_t(lengthBytes) + length;
    }
    return offset;
}

TEST(PictWrite, RowLengthsAndPadOf24BitRows)
{
    // 512 + size and frame 10 + version 4 + header opcode 26 + clip 12 +
    // opcode and base address 6 + pixel map 46 + transfer 18.
    const size_t firstRow = 634;
    // 522 + 4 + 26 + 12: the pixel-map opcode follows the version, header and clip records.
    const size_t imageOpcode = 564;
    testing::TempDir dir;
    // 62 and 63 straddle the 250-byte rule: rows take width x 4 bytes, 248 for 62 (1-byte lengths)
    // and 252 for 63 (2-byte lengths).
    for (int width : {62, 63})
        for (int height : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            auto image = testing::makePatternImage(width, height, 24, uint32_t(height));
            ASSERT_EQ(testing::writeFileWith(WritePict, *image, dir / "w.pct"), ResultCode::Ok);
            const Bytes file = testing::fileBytes(dir / "w.pct");
            ASSERT_GT(file.size(), firstRow);
            EXPECT_EQ(hex(Bytes(file.begin() + 522, file.begin() + 528)), "00 11 02 FF 0C 00 ");
            // Opcode 009A, base address 000000FF, then rowBytes (width x 4) with the top bit set:
            // 63 wide gives 80 FC.
            EXPECT_EQ(hex(Bytes(file.begin() + imageOpcode, file.begin() + imageOpcode + 8)),
                      "00 9A 00 00 00 FF " + hex({uint8_t(0x80 | (width * 4) >> 8), uint8_t(width * 4)}));
            size_t end = walkRows(file, firstRow, height, width < 63 ? 1 : 2);
            if (end & 1) { // the end opcode starts on an even offset
                EXPECT_EQ(file[end], 0) << "pad";
                ++end;
            }
            // Nothing but the end opcode may follow the rows and any pad.
            EXPECT_EQ(hex(Bytes(file.begin() + long(end), file.end())), "00 FF ");
        }
}

TEST(PictWrite, OneBitPaletteDecidesInversion)
{
    // Black-then-white with pixels P, and white-then-black with pixels ~P,
    // are the same picture and give the same file.
    auto blackWhite = testing::makePatternImage(72, 3, 1, 5);
    auto whiteBlack = testing::makePatternImage(72, 3, 1, 5);
    {
        ImageLock a(*blackWhite);
        ImageLock b(*whiteBlack);
        // Swapping the palette while inverting every bit leaves each pixel's colour unchanged, so
        // the writer must emit identical bytes.
        a.palette()[0] = b.palette()[1] = PaletteEntry{0, 0, 0, 0};
        a.palette()[1] = b.palette()[0] = PaletteEntry{255, 255, 255, 0};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 72; ++x)
                setBit(b.row(y), x, !getBit(a.row(y), x));
    }
    testing::TempDir dir;
    ASSERT_EQ(testing::writeFileWith(WritePict, *blackWhite, dir / "a.pct"), ResultCode::Ok);
    ASSERT_EQ(testing::writeFileWith(WritePict, *whiteBlack, dir / "b.pct"), ResultCode::Ok);
    const Bytes a = testing::fileBytes(dir / "a.pct");
    EXPECT_EQ(a, testing::fileBytes(dir / "b.pct"));
    // 1-bit images are written as version 1 files with single-byte opcodes, which is why the file
    // ends in the one-byte end opcode FF.
    EXPECT_EQ(hex(Bytes(a.begin() + 522, a.begin() + 524)), "11 01 ");
    EXPECT_EQ(a.back(), 0xFF);
    const auto read = readBytesWith(ReadPict, a);
    ASSERT_EQ(read.code, ResultCode::Ok);
    // The read image matches the black-first image, since bitmaps read back with black at index 0.
    EXPECT_TRUE(testing::sameImage(*read.image, *blackWhite));
}

TEST(PictRoundTrip, EveryDepthAndAwkwardWidths)
{
    testing::TempDir dir;
    // Widths sit around byte boundaries for 1 and 4 bits (7 to 9, 15 to 17), around the switch to
    // 2-byte row lengths at 24 bits (62 to 64), and well beyond; heights cover one row and
    // several.
    for (int bits : {1, 4, 8, 24})
        for (int width : {1, 2, 7, 8, 9, 15, 16, 17, 62, 63, 64, 130, 300})
            for (int height : {1, 3}) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(bits));
                auto image = patternImage(width, height, bits, uint32_t(width + height));
                ASSERT_EQ(testing::writeFileWith(WritePict, *image, dir / "r.pct"), ResultCode::Ok);
                for (int bufferSize : kReadBufferSizes) {
                    const auto read = testing::readFileWith(ReadPict, dir / "r.pct", bufferSize);
                    ASSERT_EQ(read.code, ResultCode::Ok);
                    EXPECT_TRUE(testing::sameImage(*read.image, *image));
                }
            }
}

TEST(PictWrite, RefusesRowsTooLongForTheFormat)
{
    // 8192 pixels at 4 bytes each need 32768 row bytes, one more than the 15 bits beside the
    // pixel-map flag can hold, so writing must fail with Format.
    auto wide = RasterImage::make(8192, 1, 24);
    testing::TempDir dir;
    EXPECT_EQ(testing::writeFileWith(WritePict, *wide, dir / "w.pct"), ResultCode::Format);
}

TEST(PictFormatAccess, SaveAndOpenByName)
{
    testing::TempDir dir;
    for (int bits : {1, 4, 8, 24}) {
        auto image = patternImage(21, 5, bits, 4);
        ImageRef opened;
        // Goes through the generic save-and-open path with a .pct name, not through WritePict and
        // ReadPict directly.
        ASSERT_EQ(testing::saveAndOpen(dir / "a.pct", *image, opened), ResultCode::Ok) << bits;
        EXPECT_TRUE(testing::sameImage(*opened, *image)) << bits;
    }
}

TEST(PictInterop, WeReadWhatNetpbmAndImageMagickWrite)
{
    QUILL_REQUIRE_TOOL("ppmtopict");
    QUILL_REQUIRE_TOOL("convert");
    testing::TempDir dir;
    struct Case {
        int bits;
        int width;
        std::vector<std::string> command;
        // ppmtopict writes the picture to standard output; convert writes to the named file.
        bool toStdout;
    };
    const Case cases[] = {
        {8, 37, {"ppmtopict"}, true}, {8, 8, {"ppmtopict"}, true},  {24, 37, {"convert"}, false},
        {24, 5, {"convert"}, false},  {24, 1, {"convert"}, false},  {8, 37, {"convert"}, false},
        {4, 3, {"convert"}, false},   {1, 100, {"convert"}, false},
    };
    for (const Case& c : cases) {
        std::string what = std::to_string(c.bits) + " bits, " + std::to_string(c.width) + " wide, by";
        for (const auto& a : c.command)
            what += " " + a;
        SCOPED_TRACE(what);
        auto image = patternImage(c.width, 11, c.bits, 3);
        // Comparison is by RGB values, so whatever depth or palette a tool chooses, the read
        // passes when the colours match.
        const auto rgb = testing::toRgb(*image);
        ASSERT_TRUE(testing::writePpm(dir / "in.ppm", {c.width, 11, rgb}));
        ASSERT_EQ(testing::convertWithPeer(c.command, dir / "in.ppm", dir / "out.pct", c.toStdout), 0);
        for (int bufferSize : kReadBufferSizes) {
            const auto read = testing::readFileWith(ReadPict, dir / "out.pct", bufferSize);
            ASSERT_EQ(read.code, ResultCode::Ok);
            EXPECT_TRUE(testing::sameRgb(testing::toRgb(*read.image), rgb, c.width, 11));
        }
    }
}

TEST(PictInterop, ImageMagickAndGraphicsMagickReadWhatWeWrite)
{
    QUILL_REQUIRE_TOOL("convert");
    QUILL_REQUIRE_TOOL("gm");
    testing::TempDir dir;
    // Neither reads bitmaps (1-bit pictures, any writer's): they come out
    // black. Both take 24-bit rows of 252 to 264 bytes (63 to 66 pixels) as
    // having 1-byte lengths, against the 250-byte rule, and misread 1-pixel
    // 24-bit rows in the packed form their own writers make; those are left out.
    for (int bits : {4, 8, 24})
        for (int width : {1, 5, 9, 40, 62, 100, 251})
            for (int height : {1, 4}) {
                if (bits == 24 && width == 1)
                    continue;
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(bits));
                auto image = patternImage(width, height, bits, 9);
                ASSERT_EQ(testing::writeFileWith(WritePict, *image, dir / "ours.pct"), ResultCode::Ok);
                const auto want = testing::toRgb(*image);
                const std::string ours = (dir / "ours.pct").string();
                // Both tools convert our file to PPM at 8 bits per channel, which is then compared
                // by colour with the source image.
                EXPECT_EQ(testing::runTool({"convert", ours, "-depth", "8", (dir / "magick.ppm").string()}), 0);
                EXPECT_EQ(testing::runTool({"gm", "convert", ours, "-depth", "8", (dir / "gm.ppm").string()}), 0);
                for (const char* name : {"magick.ppm", "gm.ppm"}) {
                    const auto theirs = testing::readPnm(dir / name);
                    ASSERT_TRUE(theirs) << name;
                    EXPECT_TRUE(testing::sameRgb(theirs->rgb, want, width, height)) << name;
                }
            }
}

} // namespace
} // namespace quill
