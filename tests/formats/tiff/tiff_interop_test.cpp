// Differential tests: files made by libtiff's tools, netpbm and imagemagick
// decode to the pixels those programs see, and they read what we write.
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/pixel_access.h"
#include "formats/tiff/tiff_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/formats/damaged_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peer_decoders.h"
#include "tests/support/peers.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

using testing::kReadBufferSizes;
using testing::peerPixels;
using testing::RgbPixels;

// A binary PNM: "P4" bits (1 = black), "P5" gray bytes or "P6" RGB bytes.
void writePnm(const std::filesystem::path& path, const char* magic, int width, int height,
              const std::vector<uint8_t>& data)
{
    // Binary mode keeps the pixel bytes from being changed by newline translation on platforms
    // that do that.
    std::ofstream out(path, std::ios::binary);
    out << magic << "\n" << width << " " << height << "\n";
    // P4 has no maximum-value line, so writing "255" there would shift every pixel bit. P5 and P6
    // declare 255, so each sample is one byte.
    if (std::string(magic) != "P4")
        out << "255\n";
    // The data must already be laid out for the magic: packed rows of bits for P4, one byte per
    // pixel for P5, and three bytes per pixel for P6.
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

::testing::AssertionResult decodesTo(const std::filesystem::path& tif, const RgbPixels& want)
{
    // The file is read once, and the same bytes are decoded at each buffer size. A reader that
    // mishandles input cut at some boundary fails here, with that size named.
    const std::vector<uint8_t> bytes = testing::fileBytes(tif);
    for (int bufferSize : kReadBufferSizes) {
        const auto read = testing::readBytesWith(ReadTiff, bytes, bufferSize);
        // The first failure at any buffer size ends the check, and the sizes after it are not
        // tried.
        if (read.code != ResultCode::Ok)
            return ::testing::AssertionFailure() << tif.filename() << ": result " << toInt(read.code);
        if (read.image->width() != want.width || read.image->height() != want.height)
            return ::testing::AssertionFailure()
                   << tif.filename() << ": size " << read.image->width() << "x" << read.image->height();
        // sameRgb's own failure message is kept, and the file name and buffer size are added to
        // it.
        auto same = testing::sameRgb(testing::toRgb(*read.image), want.rgb, want.width, want.height);
        if (!same)
            return same << " (" << tif.filename() << ", buffer " << bufferSize << ")";
    }
    return ::testing::AssertionSuccess();
}

// Each file's expected pixels come from the suite's PNM twin when one is named. Otherwise they
// come from tifftopnm's output on the same file, as for the three palette files.
TEST(TiffInterop, TestSuiteFilesInScopeMatchTheirTwins)
{
    QUILL_REQUIRE_TOOL("tifftopnm");
    // Twins from the suite where there is one, else what libtiff's own tool decodes.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"miniswhite-1c-1b.tiff", "miniswhite-1c-1b.pbm"},
        {"minisblack-1c-8b.tiff", "minisblack-1c-8b.pgm"},
        {"rgb-3c-8b.tiff", "rgb-3c-8b.ppm"},
        {"palette-1c-1b.tiff", ""},
        {"palette-1c-4b.tiff", ""},
        {"palette-1c-8b.tiff", ""},
    };
    for (const auto& [tif, twin] : files) {
        const auto path = testing::testDataPath("libtiff-images/" + tif);
        // An empty twin name selects the peer decoder. peerPixels and readPnm both give an empty
        // result when they fail, which the next line checks.
        const auto want = twin.empty() ? peerPixels({"tifftopnm", path.string()})
                                       : testing::readPnm(testing::testDataPath("libtiff-images/" + twin));
        // ASSERT stops the test at the first file whose expected pixels could not be had, because
        // decodesTo would have nothing to compare against.
        ASSERT_TRUE(want) << tif;
        EXPECT_TRUE(decodesTo(path, *want));
    }
}

TEST(TiffInterop, TestSuiteFilesOutOfScopeAreRefused)
{
    // Each file must be refused with exactly this code and no image. The 16-bit, two-sample and
    // alpha layouts give Format; LogLuv, JPEG-in-tiles and the LZW variant give Compression.
    const std::vector<std::pair<std::string, ResultCode>> files = {
        {"minisblack-1c-16b.tiff", ResultCode::Format},      {"rgb-3c-16b.tiff", ResultCode::Format},
        {"minisblack-2c-8b-alpha.tiff", ResultCode::Format}, {"logluv-3c-16b.tiff", ResultCode::Compression},
        {"quad-tile.jpg.tiff", ResultCode::Compression},     {"quad-lzw-compat.tiff", ResultCode::Compression},
    };
    for (const auto& [tif, code] : files) {
        // The default buffer size is used here, since the refusal does not depend on how the input
        // is split.
        const auto read = testing::readFileWith(ReadTiff, testing::testDataPath("libtiff-images/" + tif));
        EXPECT_EQ(read.code, code) << tif;
        EXPECT_FALSE(read.image) << tif;
    }
}

// A pattern picture as a PNM file of the given kind, and its pixels.
RgbPixels makeSource(const std::filesystem::path& path, const char* magic, int width, int height)
{
    auto image = testing::makePatternImage(width, height, 24, 11);
    RgbPixels px{width, height, testing::toRgb(*image)};
    std::vector<uint8_t> data;
    if (std::string(magic) == "P6") {
        // P6 keeps the pattern's RGB bytes as they are, so want is the pattern itself.
        data = px.rgb;
    } else if (std::string(magic) == "P5") {
        // For P5 the gray value is the third channel (index i + 2) of each pixel. The expected
        // pixels are then overwritten with that gray, so want matches what any reader of the PGM
        // sees.
        for (size_t i = 0; i < px.rgb.size(); i += 3)
            data.push_back(px.rgb[i + 2]);
        for (size_t i = 0; i < data.size(); ++i)
            std::fill_n(px.rgb.begin() + 3 * i, 3, data[i]);
    } else { // P4: black where the third channel is odd
        // PBM rows are padded to whole bytes. At width 61 that is (61 + 7) / 8 = 8 bytes, the last
        // holding 5 pixels and 3 pad bits.
        const int rowBytes = (width + 7) / 8;
        data.assign(size_t(rowBytes) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = px.rgb.data() + 3 * (size_t(y) * width + x);
                // One test decides both the bit written to the file and the expected colour: black
                // (0, 0, 0) where the bit is set, white (255, 255, 255) otherwise.
                const bool black = p[2] & 1;
                setBit(data.data() + size_t(y) * rowBytes, x, black);
                std::fill_n(p, 3, black ? 0 : 255);
            }
    }
    writePnm(path, magic, width, height, data);
    // The returned pixels are what a peer must see after decoding the file just written.
    return px;
}

// Each source picture goes through three producers in each PNM kind: pamtotiff uncompressed, with
// PackBits and with LZW; tiffcp recompressing the uncompressed file; and imagemagick's convert.
// Every result must decode to the source pixels at every buffer size.
TEST(TiffInterop, ReadsFilesMadeByNetpbmLibtiffAndImagemagick)
{
    QUILL_REQUIRE_TOOL("pamtotiff");
    QUILL_REQUIRE_TOOL("tiffcp");
    QUILL_REQUIRE_TOOL("convert");
    testing::TempDir dir;
    struct Source {
        const char* magic;
        const char* name;
    };
    for (const Source& s : {Source{"P6", "rgb.ppm"}, Source{"P5", "gray.pgm"}, Source{"P4", "bits.pbm"}}) {
        SCOPED_TRACE(s.name);
        const auto src = dir / s.name;
        // At 37 rows, the strip heights used below (5, 9 and 7) never divide the height, so each
        // file ends with a short strip.
        const RgbPixels want = makeSource(src, s.magic, 61, 37);
        const auto none = dir / "none.tif";
        // pamtotiff writes to standard output, which runTool sends to the file given as its last
        // argument.
        ASSERT_EQ(testing::runTool({"pamtotiff", "-none", src.string()}, nullptr, {}, none), 0);
        EXPECT_TRUE(decodesTo(none, want));
        const auto packbits = dir / "packbits.tif";
        ASSERT_EQ(
            testing::runTool({"pamtotiff", "-packbits", "-rowsperstrip", "5", src.string()}, nullptr, {}, packbits), 0);
        EXPECT_TRUE(decodesTo(packbits, want));
        const auto lzw = dir / "lzw.tif";
        // With 9 rows per strip: 4 full strips and a last strip of 1 row.
        ASSERT_EQ(testing::runTool({"pamtotiff", "-lzw", "-rowsperstrip", "9", src.string()}, nullptr, {}, lzw), 0);
        EXPECT_TRUE(decodesTo(lzw, want));
        // Each tiffcp copy is made from none.tif, so every variant starts from the same
        // uncompressed strips. "lzw:2" adds horizontal differencing to LZW.
        for (const char* c : {"packbits", "none", "lzw", "lzw:2"}) {
            if (std::string(c) == "lzw:2" && std::string(s.magic) == "P4")
                continue; // libtiff differences whole samples of 8 bits or more only
            const auto copied = dir / (std::string("tiffcp-") + c + ".tif");
            // -r 7 gives 6 strips, the last of them 2 rows.
            ASSERT_EQ(testing::runTool({"tiffcp", "-c", c, "-r", "7", none.string(), copied.string()}), 0);
            EXPECT_TRUE(decodesTo(copied, want)) << c;
        }
        // Imagemagick's names for no compression, PackBits-style run lengths and LZW. Its files
        // may also lay out strips differently from libtiff's.
        for (const char* c : {"None", "RLE", "LZW"}) {
            const auto converted = dir / (std::string("im-") + c + ".tif");
            ASSERT_EQ(testing::runTool({"convert", src.string(), "-compress", c, converted.string()}), 0);
            EXPECT_TRUE(decodesTo(converted, want)) << c;
        }
        // Only the RGB and gray sources are put through tiff2rgba; the bilevel one is skipped.
        if (std::string(s.magic) != "P4") {
            const auto rgba = dir / "rgba.tif";
            ASSERT_EQ(testing::runTool({"tiff2rgba", none.string(), rgba.string()}), 0);
            EXPECT_TRUE(decodesTo(rgba, want));
            const auto rgbaLzw = dir / "rgba-lzw.tif"; // horizontal differencing 4 bytes apart
            // -r 3 makes 13 strips over 37 rows, the last of them 1 row.
            ASSERT_EQ(testing::runTool({"tiffcp", "-c", "lzw:2", "-r", "3", rgba.string(), rgbaLzw.string()}), 0);
            EXPECT_TRUE(decodesTo(rgbaLzw, want));
        }
    }
}

// The file with its Compression entry's value changed (8 to 32946, the older
// number of the same Deflate data).
std::vector<uint8_t> withCompression(std::vector<uint8_t> bytes, uint16_t from, uint16_t to)
{
    // A first header byte of 'M' marks big-endian; any other byte is read as little-endian.
    const bool big = bytes[0] == 'M';
    const ByteOrder order = big ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
    const auto get16At = [&](size_t at) { return get16(bytes.data() + at, order); };
    // The first directory's offset is the 32-bit value at byte 4. Only that directory is searched;
    // later pages are left alone.
    const size_t ifd = get32(bytes.data() + 4, order);
    // The directory opens with a 16-bit entry count. Each entry is 12 bytes: tag at +0, type at
    // +2, count at +4 and value at +8. For example, a directory at 8 has its entries at 10, 22, 34
    // and so on.
    for (size_t i = 0, n = get16At(ifd); i < n; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        // An entry is changed only when both its tag and its old value match. A single SHORT value
        // sits in the first two bytes of the value field in either byte order, so the write goes
        // to entry + 8 in the file's own order.
        if (get16At(entry) == 259 && get16At(entry + 8) == from)
            big ? putBE16(bytes.data() + entry + 8, to) : putLE16(bytes.data() + entry + 8, to);
    }
    return bytes;
}

// Each source is recopied by tiffcp with Deflate, in both byte orders and, where allowed, with the
// predictor. Every copy must decode to the source pixels, to exactly what Pillow decodes, and to
// the source again after its compression value is relabelled.
TEST(TiffInterop, ReadsDeflateFilesAsLibtiffAndPillowDo)
{
    QUILL_REQUIRE_TOOL("pamtotiff");
    QUILL_REQUIRE_TOOL("tiffcp");
    QUILL_REQUIRE_TOOL("convert");
    QUILL_REQUIRE_TOOL("tiff2rgba");
    if (testing::pythonWithPil().empty())
        GTEST_SKIP() << "Pillow is not installed";
    testing::TempDir dir;
    // Every sample layout the reader takes: bilevel, gray, palette of 16 and
    // 256 colours, RGB and RGBA; in strips of 7 rows, big-endian too.
    const RgbPixels rgb = makeSource(dir / "rgb.ppm", "P6", 61, 37);
    const RgbPixels gray = makeSource(dir / "gray.pgm", "P5", 61, 37);
    const RgbPixels bits = makeSource(dir / "bits.pbm", "P4", 61, 37);
    // The lambda uses EXPECT rather than ASSERT because gtest's fatal assertions can only be used
    // in functions returning void.
    const auto none = [&](const std::string& src, const std::string& name) {
        const auto tif = dir / name;
        EXPECT_EQ(testing::runTool({"pamtotiff", "-none", (dir / src).string()}, nullptr, {}, tif), 0);
        return tif;
    };
    struct Source {
        std::filesystem::path tif;
        RgbPixels want;
        bool predictor; // libtiff differences whole samples of 8 bits only
    };
    std::vector<Source> sources = {
        {none("rgb.ppm", "rgb.tif"), rgb, true},
        {none("gray.pgm", "gray.tif"), gray, true},
        {none("bits.pbm", "bits.tif"), bits, false},
    };
    for (const char* colors : {"16", "256"}) {
        const auto tif = dir / (std::string("palette") + colors + ".tif");
        ASSERT_EQ(testing::runTool({"convert", (dir / "rgb.ppm").string(), "-colors", colors, "-type", "Palette",
                                    "-compress", "None", tif.string()}),
                  0);
        // A palette file's expected pixels come from this reader decoding the uncompressed copy.
        // Its zip copies are therefore checked for agreement with that, and the Pillow comparison
        // below is the independent check.
        const auto read = testing::readFileWith(ReadTiff, tif);
        ASSERT_EQ(read.code, ResultCode::Ok) << colors;
        // Only the 256-colour file has 8-bit samples and gets the predictor; 16 colours give 4-bit
        // samples.
        sources.push_back({tif, RgbPixels{61, 37, testing::toRgb(*read.image)}, std::string(colors) == "256"});
    }
    const auto rgba = dir / "rgba.tif";
    // sources[0] is the uncompressed rgb.tif, so its four-sample copy must still decode to the rgb
    // pixels.
    ASSERT_EQ(testing::runTool({"tiff2rgba", sources[0].tif.string(), rgba.string()}), 0);
    sources.push_back({rgba, rgb, true});

    for (const Source& s : sources) {
        // c is a std::string, so the comparison with "zip:2" is by value rather than by pointer.
        for (const std::string c : {"zip", "zip:2"}) {
            if (c == "zip:2" && !s.predictor)
                continue;
            for (const char* order : {"-L", "-B"}) {
                SCOPED_TRACE(s.tif.filename().string() + " " + c + " " + order);
                // zip.tif and zip-32946.tif are rewritten on every pass, and the scoped trace
                // names the source, compression and byte order of each failure.
                const auto zip = dir / "zip.tif";
                ASSERT_EQ(testing::runTool({"tiffcp", order, "-c", c, "-r", "7", s.tif.string(), zip.string()}), 0);
                EXPECT_TRUE(decodesTo(zip, s.want));
                const auto pillow = testing::pillowRgb(zip);
                ASSERT_TRUE(pillow) << "Pillow reads it";
                EXPECT_TRUE(decodesTo(zip, *pillow)) << "as Pillow reads it";
                const auto old = dir / "zip-32946.tif";
                // Only the compression value in the first directory changes; the Deflate strips
                // stay byte for byte the same.
                testing::saveBytes(old, withCompression(testing::fileBytes(zip), 8, 32946));
                EXPECT_TRUE(decodesTo(old, s.want)) << "compression 32946";
            }
        }
    }
}

TEST(TiffInterop, ReadsImagemagickPaletteAndCmykFiles)
{
    QUILL_REQUIRE_TOOL("convert");
    testing::TempDir dir;
    // Only the file is needed; the expected pixels come from convert itself below.
    makeSource(dir / "rgb.ppm", "P6", 40, 30);
    const auto palette = dir / "palette.tif";
    ASSERT_EQ(testing::runTool(
                  {"convert", (dir / "rgb.ppm").string(), "-colors", "200", "-type", "Palette", palette.string()}),
              0);
    // Imagemagick's colour map holds 16-bit averages; we keep each value's high
    // byte where it rounds, so a channel may be 1 lower.
    const auto paletteWant = peerPixels({"convert", palette.string(), "-depth", "8", "ppm:-"});
    ASSERT_TRUE(paletteWant);
    const auto paletteRead = testing::readFileWith(ReadTiff, palette);
    ASSERT_EQ(paletteRead.code, ResultCode::Ok);
    EXPECT_EQ(paletteRead.image->bitsPerPixel(), 8);
    // The last argument allows each channel to differ by 1, to cover the rounding described above.
    EXPECT_TRUE(testing::sameRgb(testing::toRgb(*paletteRead.image), paletteWant->rgb, 40, 30, 1));

    // CMYK: the samples imagemagick stored, turned into colour as 255 - C - K.
    const auto cmyk = dir / "cmyk.tif";
    ASSERT_EQ(testing::runTool({"convert", (dir / "rgb.ppm").string(), "-colorspace", "CMYK", cmyk.string()}), 0);
    std::string samples;
    // convert writes the raw samples to standard output, which runTool captures in samples: 4
    // bytes per pixel, in C, M, Y, K order.
    ASSERT_EQ(testing::runTool({"convert", cmyk.string(), "-depth", "8", "cmyk:-"}, &samples), 0);
    // 40 x 30 pixels x 4 samples = 4800 bytes; any other size means the layout assumed below is
    // wrong.
    ASSERT_EQ(samples.size(), size_t(40 * 30 * 4));
    std::vector<uint8_t> want;
    for (size_t i = 0; i < samples.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            want.push_back(uint8_t(std::max(0, 255 - uint8_t(samples[i + c]) - uint8_t(samples[i + 3]))));
    EXPECT_TRUE(decodesTo(cmyk, RgbPixels{40, 30, want}));
}

// One row per run length: a white run and a black run of that length, then
// white to the end. The lengths reach every terminating code (0 .. 63), every
// make-up and extended make-up code (64 .. 2560, each with another
// terminating code) of both colours, and white rests longer than any code.
RgbPixels makeRunLengthPicture(const std::filesystem::path& pbm)
{
    std::vector<int> lengths;
    for (int n = 0; n < 64; ++n)
        lengths.push_back(n);
    // For k from 1 to 40, the length is 64k plus (13k mod 64). k = 1 gives 77, k = 5 gives 321,
    // and k = 40 gives 2560 + 8 = 2568, so the terminating part varies from row to row.
    for (int k = 1; k <= 40; ++k)
        lengths.push_back(64 * k + (k * 13) % 64);
    // 2623 = 2560 + 63 is the longest run, with the largest extended make-up code and the largest
    // terminating code.
    lengths.push_back(2560 + 63);
    // 105 rows. Width 5400 fits the longest row's two runs (2623 + 2623 = 5246) with 154 white
    // pixels after them. Row 0, with length 0, is white for all 5400 pixels.
    const int width = 5400, height = int(lengths.size());
    const int rowBytes = (width + 7) / 8;
    std::vector<uint8_t> bits(size_t(rowBytes) * height, 0);
    RgbPixels px{width, height, std::vector<uint8_t>(size_t(width) * height * 3, 255)};
    for (int y = 0; y < height; ++y)
        for (int x = lengths[size_t(y)]; x < 2 * lengths[size_t(y)]; ++x) {
            setBit(bits.data() + size_t(y) * rowBytes, x, 1);
            std::fill_n(px.rgb.begin() + 3 * (size_t(y) * width + x), 3, 0);
        }
    writePnm(pbm, "P4", width, height, bits);
    return px;
}

// The first strip's offset and byte count, as tiffinfo lists them.
std::pair<long, long> firstStrip(const std::filesystem::path& tif)
{
    std::string out;
    // tiffinfo -s lists the strips, and the first strip's line starts with "0: [".
    testing::runTool({"tiffinfo", "-s", tif.string()}, &out);
    const size_t at = out.find("0: [");
    // {0, 0} when the line is missing, which makes the caller's ASSERT_GT on the count fail.
    if (at == std::string::npos)
        return {0, 0};
    long offset = 0, count = 0;
    // If the parse fails, offset and count stay 0 and are caught the same way.
    std::sscanf(out.c_str() + at, "0: [%ld,%ld]", &offset, &count);
    return {offset, count};
}

TEST(TiffInterop, ReadsGroup3FilesFromLibtiffAndFax2tiffWithWhiteAsWhite)
{
    QUILL_REQUIRE_TOOL("pamtotiff");
    QUILL_REQUIRE_TOOL("tiffcp");
    QUILL_REQUIRE_TOOL("fax2tiff");
    QUILL_REQUIRE_TOOL("tiffinfo");
    testing::TempDir dir;
    const auto pbm = dir / "runs.pbm";
    const RgbPixels want = makeRunLengthPicture(pbm);

    // netpbm: one Group 3 strip, WhiteIsZero.
    const auto netpbm = dir / "netpbm.tif";
    // 100000 rows per strip is more than the 105 rows, so the page is one strip.
    ASSERT_EQ(testing::runTool({"pamtotiff", "-g3", "-rowsperstrip", "100000", pbm.string()}, nullptr, {}, netpbm), 0);
    EXPECT_TRUE(decodesTo(netpbm, want));

    // libtiff: many strips ending without an end-of-line code, BlackIsZero,
    // with and without fill bits before each end-of-line code.
    const auto none = dir / "none.tif";
    ASSERT_EQ(testing::runTool({"pamtotiff", "-none", pbm.string()}, nullptr, {}, none), 0);
    for (const char* c : {"g3", "g3:1d:fill"}) {
        const auto g3 = dir / "tiffcp.tif";
        // -r 37 gives 3 strips of 37, 37 and 31 rows.
        ASSERT_EQ(testing::runTool({"tiffcp", "-c", c, "-r", "37", none.string(), g3.string()}), 0);
        EXPECT_TRUE(decodesTo(g3, want)) << c;
    }

    // fax2tiff from raw Group 3 data: 1-D output in strips of 10 rows, with
    // its default bit order (FillOrder 2) and with most significant bits first.
    const auto [offset, count] = firstStrip(netpbm);
    ASSERT_GT(count, 0);
    const std::vector<uint8_t> file = testing::fileBytes(netpbm);
    const auto raw = dir / "page.g3";
    // The slice [offset, offset + count) is taken straight from the file bytes, as tiffinfo
    // reported it.
    testing::saveBytes(raw, std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + count));
    for (const char* order : {"-l", "-m"}) {
        const auto faxed = dir / "fax2tiff.tif";
        ASSERT_EQ(testing::runTool(
                      {"fax2tiff", "-M", "-X", "5400", "-5", order, "-r", "10", "-o", faxed.string(), raw.string()}),
                  0);
        EXPECT_TRUE(decodesTo(faxed, want)) << order;
    }
}

// Each file, made by pamtotiff with a different compression and strips of 4 rows over 9 rows (so
// 4, 4 and 1), is handed to expectDamageEndsCleanly. No reference pixels are needed.
TEST(TiffInterop, DamagedPeerFilesEndWithACode)
{
    QUILL_REQUIRE_TOOL("pamtotiff");
    testing::TempDir dir;
    // Small 13 x 9 pictures keep the number of damaged variants tried down.
    makeSource(dir / "rgb.ppm", "P6", 13, 9);
    makeSource(dir / "bits.pbm", "P4", 13, 9);
    const std::vector<std::vector<std::string>> makers = {
        {"pamtotiff", "-lzw", "-predictor", "2", "-rowsperstrip", "4", (dir / "rgb.ppm").string()},
        {"pamtotiff", "-packbits", "-rowsperstrip", "4", (dir / "rgb.ppm").string()},
        {"pamtotiff", "-g3", "-rowsperstrip", "4", (dir / "bits.pbm").string()},
        {"pamtotiff", "-flate", "-predictor", "2", "-rowsperstrip", "4", (dir / "rgb.ppm").string()},
    };
    for (const auto& maker : makers) {
        const auto tif = dir / "made.tif";
        ASSERT_EQ(testing::runTool(maker, nullptr, {}, tif), 0) << maker[1];
        // The trace is named after the compression flag, maker[1], so each failure shows which
        // maker produced the file.
        SCOPED_TRACE(maker[1]);
        testing::expectDamageEndsCleanly(ReadTiff, testing::fileBytes(tif));
    }
}

// Pictures of each kind the writer stores differently.
std::vector<std::pair<std::string, std::unique_ptr<RasterImage>>> writerSamples()
{
    std::vector<std::pair<std::string, std::unique_ptr<RasterImage>>> samples;
    // Pattern images of 45 x 17 pixels at 1, 4, 8 and 24 bits per pixel.
    for (int bits : {1, 4, 8, 24})
        samples.emplace_back(std::to_string(bits) + "-bit", testing::makePatternImage(45, 17, bits, 21));
    auto bilevel = testing::makePatternImage(45, 17, 1, 22);
    {
        // The lock lives in its own block, so it is released before the image is moved into
        // samples.
        ImageLock lock(*bilevel);
        // Index 0 is set to white and index 1 to black, with the fourth byte 0.
        lock.palette()[0] = {255, 255, 255, 0};
        lock.palette()[1] = {0, 0, 0, 0};
    }
    samples.emplace_back("1-bit white and black", std::move(bilevel));
    auto gray = testing::makePatternImage(45, 17, 8, 23);
    {
        ImageLock lock(*gray);
        for (int i = 0; i < 256; ++i)
            lock.palette()[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
    samples.emplace_back("8-bit gray", std::move(gray));
    // 8001 pixels at 8 bits per pixel give rows of 8001 bytes, 3 rows in all.
    samples.emplace_back("8001-byte rows", testing::makePatternImage(8001, 3, 8, 24));
    return samples;
}

TEST(TiffInterop, PeersReadWhatWeWrite)
{
    QUILL_REQUIRE_TOOL("tifftopnm");
    QUILL_REQUIRE_TOOL("convert");
    testing::TempDir dir;
    // Each sample is written once, and both tifftopnm and convert must then give exactly its own
    // RGB pixels.
    for (const auto& [name, image] : writerSamples()) {
        const auto tif = dir / "ours.tif";
        // ours.tif is overwritten for each sample.
        ASSERT_EQ(testing::writeFileWith(WriteTiff, *image, tif), ResultCode::Ok);
        const std::vector<uint8_t> want = testing::toRgb(*image);
        for (const auto& command : {std::vector<std::string>{"tifftopnm", tif.string()},
                                    std::vector<std::string>{"convert", tif.string(), "-depth", "8", "ppm:-"}}) {
            const auto have = peerPixels(command);
            ASSERT_TRUE(have) << name << " " << command[0];
            EXPECT_TRUE(testing::sameRgb(have->rgb, want, image->width(), image->height()))
                << name << " " << command[0];
        }
    }
}

TEST(TiffInterop, PeersReadOurMasks)
{
    QUILL_REQUIRE_TOOL("convert");
    testing::TempDir dir;
    // 24-bit: colours and opacity as stored, partial opacities included.
    auto rgba = testing::makePatternImage(30, 20, 24, 31, true);
    const auto tif = dir / "rgba.tif";
    ASSERT_EQ(testing::writeFileWith(WriteTiff, *rgba, tif), ResultCode::Ok);
    // With -alpha off, convert gives the colours alone; with -alpha extract, it gives the opacity
    // as a gray picture.
    const auto colours = peerPixels({"convert", tif.string(), "-alpha", "off", "-depth", "8", "ppm:-"});
    const auto alpha = peerPixels({"convert", tif.string(), "-alpha", "extract", "-depth", "8", "ppm:-"});
    ASSERT_TRUE(colours && alpha);
    EXPECT_TRUE(testing::sameRgb(colours->rgb, testing::toRgb(*rgba), 30, 20));
    std::vector<uint8_t> opacity;
    // Each opacity byte is tripled, so sameRgb can compare it with the gray PPM that convert
    // writes.
    for (uint8_t a : testing::toOpacity(*rgba))
        opacity.insert(opacity.end(), 3, a);
    EXPECT_TRUE(testing::sameRgb(alpha->rgb, opacity, 30, 20));

    // Indexed: the mask subfile is the second page, 1 = shown.
    auto indexed = testing::makePatternImage(30, 20, 8, 32, true);
    const auto tif8 = dir / "indexed.tif";
    ASSERT_EQ(testing::writeFileWith(WriteTiff, *indexed, tif8), ResultCode::Ok);
    // "[1]" selects the second page (counting from 0), where the mask is stored.
    const auto page = peerPixels({"convert", tif8.string() + "[1]", "-depth", "8", "ppm:-"});
    ASSERT_TRUE(page);
    // The opacity buffer is reused for the indexed picture's mask.
    opacity.clear();
    for (uint8_t a : testing::toOpacity(*indexed))
        opacity.insert(opacity.end(), 3, a);
    EXPECT_TRUE(testing::sameRgb(page->rgb, opacity, 30, 20));
}

} // namespace
} // namespace quill
