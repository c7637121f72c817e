// Interoperation with independent tools: they read what we write, we read
// what they write, and the pixels agree.
#include <gtest/gtest.h>

#include "core/pixel_access.h"
#include "formats/bmp/bmp_codec.h"
#include "tests/formats/bmp/bmp_test_files.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peer_decoders.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using Decoder = std::optional<testing::RgbPixels> (*)(const fs::path&);

// An 8-bit image with long runs, short runs, literals and odd widths, the
// mix that exercises every branch of the RLE8 encoder.
std::unique_ptr<RasterImage> runsAndLiterals(int width, int height)
{
    // Every third row, and the triangle left of the diagonal (x < y), is overwritten with values
    // constant over stretches of 9 pixels; rows 0 and 15 become all 7. The remaining pattern
    // pixels stay as literals: row 3, for example, holds 0 for x 0 to 8 and 3 for x 9 to 17.
    auto image = testing::makePatternImage(width, height, 8, 3);
    ImageLock lock(*image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((y % 3) == 0 || x < y)
                lock.row(y)[x] = uint8_t(y % 5 == 0 ? 7 : (x / 9) * 3);
    return image;
}

TEST(BmpInterop, PeersReadWhatWeWrite)
{
    // Each peer turns a BMP file into RGB pixels, or gives nothing. bmptoppm is wrapped in a
    // lambda because netpbmRgb takes the tool name as well.
    const struct {
        const char* tool;
        Decoder decode;
    } peers[] = {{"bmptoppm", [](const fs::path& f) { return testing::netpbmRgb("bmptoppm", f); }},
                 {"convert", testing::magickRgb},
                 {"python3", testing::pillowRgb}};
    std::vector<std::unique_ptr<RasterImage>> images;
    // Widths 1, 5, 13 and 300 give rows that end on and off byte and 4-byte boundaries at each
    // depth.
    for (int bpp : {1, 4, 8, 24})
        for (int width : {1, 5, 13, 300})
            images.push_back(testing::makePatternImage(width, 9, bpp, uint32_t(width)));
    // One short single row, and a wide image with an odd width, feed the RLE8 encoder at both
    // extremes.
    images.push_back(runsAndLiterals(5, 1));
    images.push_back(runsAndLiterals(301, 17));

    testing::TempDir dir;
    for (const auto& peer : peers) {
        // A missing peer is a failure, not a skip, so the test cannot pass without running. The
        // Pillow decoder is told apart by pointer, and it also needs a Python with PIL.
        if (!testing::hasTool(peer.tool) || (peer.decode == testing::pillowRgb && testing::pythonWithPil().empty())) {
            ADD_FAILURE() << "peer missing: " << peer.tool << " (scripts/install-deps --with-peers installs it)";
            continue;
        }
        for (const auto& image : images) {
            // The same file name is reused, so each image's save overwrites the one before it.
            const fs::path file = dir / "ours.bmp";
            testing::saveBytes(file, testing::writeBmpBytes(*image));
            const auto theirs = peer.decode(file);
            const std::string what = std::string(peer.tool) + ": " + std::to_string(image->bitsPerPixel()) + " bits, " +
                                     std::to_string(image->width()) + " x " + std::to_string(image->height());
            ASSERT_TRUE(theirs) << what;
            // Pixels are compared as RGB, so a peer's choice of palette or depth does not matter.
            EXPECT_TRUE(testing::sameRgb(testing::toRgb(*image), theirs->rgb, theirs->width, theirs->height)) << what;
        }
    }
}

TEST(BmpInterop, WeReadWhatPeersWrite)
{
    QUILL_REQUIRE_TOOL("ppmtobmp");
    QUILL_REQUIRE_TOOL("convert");
    testing::TempDir dir;
    const std::string python = testing::pythonWithPil();
    ASSERT_FALSE(python.empty()) << "Pillow missing";

    // Sources with few enough colours for every depth.
    const struct {
        int colorsBits;                                 // the source's colours fit this depth
        std::vector<std::vector<std::string>> commands; // "IN" and "OUT" stand for the files
    } cases[] = {
        {1, {{"ppmtobmp", "-bpp", "1", "IN"}, {python, "-c", "", "1"}}},
        {4, {{"ppmtobmp", "-bpp", "4", "IN"}}},
        {8,
         {{"ppmtobmp", "-bpp", "8", "IN"},
          {"convert", "IN", "-type", "Palette", "-compress", "RLE", "BMP3:OUT"},
          {python, "-c", "", "P"}}},
        {24, {{"ppmtobmp", "-bpp", "24", "IN"}, {"convert", "IN", "BMP3:OUT"}, {python, "-c", "", "RGB"}}},
    };
    // The script's arguments are the input, the output and a mode. For 'P' it quantizes to a
    // 256-colour palette; any other mode is a plain conversion. The empty string after -c in the
    // cases is where the script goes.
    static constexpr const char* kPillowSave = "import sys\n"
                                               "from PIL import Image\n"
                                               "im = Image.open(sys.argv[1])\n"
                                               "mode = sys.argv[3]\n"
                                               "im = im.convert(mode) if mode != 'P' else im.quantize(256)\n"
                                               "im.save(sys.argv[2], 'BMP')\n";
    for (const auto& c : cases) {
        // The 1-, 4- and 8-bit cases all start from an 8-bit indexed source, and only the 24-bit
        // case starts from a 24-bit one.
        const int bpp = c.colorsBits == 24 ? 24 : 8;
        auto source = testing::makePatternImage(37, 11, bpp, 5);
        // Masking with (1 << bits) - 1 keeps indices in range, e.g. 13 & 15 = 13 and 13 & 1 = 1.
        // The 1-bit source also gets black and white as entries 0 and 1.
        if (c.colorsBits < 8) { // keep the indices within the smaller depth
            ImageLock lock(*source);
            for (int y = 0; y < 11; ++y)
                for (int x = 0; x < 37; ++x)
                    lock.row(y)[x] &= uint8_t((1 << c.colorsBits) - 1);
            if (c.colorsBits == 1)
                lock.palette()[0] = PaletteEntry{0, 0, 0, 0}, lock.palette()[1] = PaletteEntry{255, 255, 255, 0};
        }
        const testing::RgbPixels want{37, 11, testing::toRgb(*source)};
        const fs::path in = dir / "source.ppm";
        const fs::path out = dir / "theirs.bmp";
        // The tools receive the source as PPM, so they see plain RGB and choose their own
        // palettes.
        ASSERT_TRUE(testing::writePpm(in, want));
        for (auto command : c.commands) {
            // Removing the previous output keeps a tool that writes nothing from passing on an
            // older file.
            fs::remove(out);
            const bool pillow = command[0] == python;
            if (pillow)
                command = {python, "-c", kPillowSave, in.string(), out.string(), command[3]};
            std::string shown;
            for (auto& arg : command) {
                if (arg == "IN")
                    arg = in.string();
                else if (arg == "BMP3:OUT")
                    arg = "BMP3:" + out.string();
                // shown holds the command line for failure messages, with the script abbreviated
                // to "<save>".
                shown += (pillow && arg == kPillowSave ? std::string("<save>") : arg) + " ";
            }
            // ppmtobmp takes no output file name, so out is passed to runTool for its standard
            // output. The other tools get an empty path and write out themselves.
            const bool toStdout = command[0] == "ppmtobmp";
            ASSERT_EQ(testing::runTool(command, nullptr, {}, toStdout ? out : fs::path()), 0) << shown;
            const auto r = testing::readFileWith(readBmp, out);
            ASSERT_EQ(r.code, ResultCode::Ok) << shown;
            EXPECT_TRUE(testing::sameRgb(testing::toRgb(*r.image), want.rgb, 37, 11)) << shown;
        }
    }
}

} // namespace
} // namespace quill
