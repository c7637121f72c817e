// Differential tests: PNG and APNG files made by Pillow, imagemagick and
// netpbm decode as Pillow decodes them, and the peers read what we write
// (Pillow, pngcheck, apngdis).
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "core/frame_picture.h"
#include "formats/png/png_codec.h"
#include "tests/formats/codec_io.h"
#include "tests/formats/png/png_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peers.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A picture as red, green, blue and opacity bytes per pixel.
struct Rgba {
    int width = 0;
    int height = 0;
    // Four bytes per pixel, row after row; pillowRgba rejects output whose length is not width *
    // height * 4.
    Bytes pixels;
};

// Pillow's pixels of frame `frame` of a file, as RGBA. 16-bit gray, which
// Pillow keeps at 16 bits, is cut to its high byte.
std::optional<Rgba> pillowRgba(const fs::path& file, int frame = 0)
{
    // The lookup runs once per process; an empty path means no Python with Pillow, and every call
    // then returns nullopt.
    static const std::string python = testing::pythonWithPil();
    if (python.empty())
        return std::nullopt;
    // Prints "W H" and a newline, then the raw RGBA bytes. 16-bit gray is shifted right by 8
    // before conversion, so 0x1234 becomes 0x12, which is why 16-bit comparisons below allow a
    // difference of one.
    static constexpr const char* kScript = "import sys\n"
                                           "import numpy as np\n"
                                           "from PIL import Image\n"
                                           "im = Image.open(sys.argv[1])\n"
                                           "im.seek(int(sys.argv[2]))\n"
                                           "if im.mode in ('I', 'I;16', 'I;16B'):\n"
                                           "    g = (np.array(im).astype(np.uint32) >> 8).astype(np.uint8)\n"
                                           "    im = Image.fromarray(g, 'L')\n"
                                           "im = im.convert('RGBA')\n"
                                           "sys.stdout.buffer.write(b'%d %d\\n' % im.size + im.tobytes())\n";
    std::string out;
    // A nonzero exit covers a missing file and a seek past the last frame, which Pillow raises as
    // an error.
    if (testing::runTool({python, "-c", kScript, file.string(), std::to_string(frame)}, &out) != 0)
        return std::nullopt;
    Rgba r;
    const size_t eol = out.find('\n');
    // The newline must be present before the size is parsed, since the pixels start right after
    // it.
    if (eol == std::string::npos || std::sscanf(out.c_str(), "%d %d", &r.width, &r.height) != 2)
        return std::nullopt;
    r.pixels.assign(out.begin() + long(eol) + 1, out.end());
    if (r.pixels.size() != size_t(r.width) * size_t(r.height) * 4)
        return std::nullopt;
    return r;
}

Rgba rgbaOf(const RasterImage& image)
{
    // The pixel count comes from the opacity buffer, with three colour bytes per opacity byte.
    const Bytes rgb = testing::toRgb(image), opacity = testing::toOpacity(image);
    Rgba r{image.width(), image.height(), {}};
    for (size_t i = 0; i < opacity.size(); ++i)
        r.pixels.insert(r.pixels.end(), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], opacity[i]});
    return r;
}

// The picture frame `index` shows on the whole canvas.
Rgba canvasPicture(const FrameList& frames, int index, int width, int height)
{
    LayerStack stack;
    // The layer stack holds whatever the frame at index shows on the canvas, earlier frames
    // included, per their disposal.
    buildFramePicture(frames, index, width, height, stack);
    Bytes rgb(size_t(width) * size_t(height) * 3), opacity(size_t(width) * size_t(height));
    // The rectangle runs from 0,0 to width-1,height-1; colour rows are 3 * width bytes apart and
    // opacity rows width bytes.
    stack.render(Rect{0, 0, width - 1, height - 1}, rgb.data(), 3 * width, opacity.data(), width);
    Rgba r{width, height, {}};
    for (size_t i = 0; i < opacity.size(); ++i)
        r.pixels.insert(r.pixels.end(), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], opacity[i]});
    return r;
}

// Equal opacities within the tolerance, and colours where a pixel shows.
::testing::AssertionResult sameRgba(const Rgba& have, const Rgba& want, int tolerance = 0)
{
    // Sizes are checked first so the pixel loop can index both buffers with the same offsets.
    if (have.width != want.width || have.height != want.height)
        return ::testing::AssertionFailure()
               << "size " << have.width << "x" << have.height << ", want " << want.width << "x" << want.height;
    for (size_t i = 0; i < have.pixels.size(); i += 4)
        for (size_t c = 0; c < 4; ++c) {
            // Colours are skipped where the wanted pixel is fully clear, as decoders may leave any
            // colour there; opacity is always compared. With tolerance 0, want (5,6,7,0) against
            // have (0,0,0,0) passes, against (0,0,0,1) fails.
            if (c < 3 && want.pixels[i + 3] == 0)
                continue;
            // The first channel off by more than the tolerance ends the check, with its pixel
            // number i / 4.
            if (std::abs(int(have.pixels[i + c]) - int(want.pixels[i + c])) > tolerance)
                return ::testing::AssertionFailure() << "pixel " << i / 4 << " channel " << c << ": have "
                                                     << int(have.pixels[i + c]) << ", want " << int(want.pixels[i + c]);
        }
    return ::testing::AssertionSuccess();
}

// Colour type, depth and interlacing of a file, and whether it has tRNS:
// "c3 d8 i1 t".
std::string kindOf(const Bytes& file)
{
    const std::vector<std::string> chunks = testing::listChunks(file);
    if (chunks.empty())
        return "?";
    // Trace for "IHDR 37x23 d8 c3 i1": kind is " d8 c3 i1", d is "d8", rest is "c3 i1", out is "c3
    // d8 i1".
    std::string header = chunks[0]; // "IHDR WxH dD cC iI"
    std::string kind = header.substr(header.find(" d"));
    const std::string d = kind.substr(1, kind.find(' ', 1) - 1);
    const std::string rest = kind.substr(kind.find(" c") + 1);
    std::string out = rest.substr(0, rest.find(' ')) + " " + d + " " + rest.substr(rest.find(" i") + 1);
    // Each tRNS chunk appends " t", so a file with one tRNS ends in a single " t".
    for (const std::string& c : chunks)
        if (c.rfind("tRNS", 0) == 0)
            out += " t";
    return out;
}

// Peer files covering every colour type and depth, interlaced or not, with
// and without tRNS.
class PngPeerFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so no test sees a half-made folder;
        // sources are made only after every check passes.
        for (const char* tool : {"pnmtopng", "convert", "pamdepth", "ppmtopgm", "pgmramp", "pamcut"})
            if (!testing::hasTool(tool))
                GTEST_SKIP() << "tool not installed: " << tool;
        if (testing::pythonWithPil().empty())
            GTEST_SKIP() << "Pillow not installed";
        makeSources();
    }

    fs::path at(const std::string& name) const { return dir / name; }

    // A 37 x 23 picture with gradients and a disc, and small gray ones.
    void makeSources()
    {
        // Inside the disc of squared radius 64 around (18,11) a pixel is (250, 11y, 20); elsewhere
        // (7x, 11y, 128 + x). The largest values, 252, 242 and 164 at x = 36 and y = 22, still fit
        // a byte.
        testing::RgbPixels px{37, 23, {}};
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                const bool disc = (x - 18) * (x - 18) + (y - 11) * (y - 11) < 64;
                px.rgb.insert(px.rgb.end(),
                              {uint8_t(disc ? 250 : x * 7), uint8_t(y * 11), uint8_t(disc ? 20 : 128 + x)});
            }
        testing::writePpm(at("src.ppm"), px);
        // Plain PGM and PBM text: g2 has maxval 3 and g4 maxval 15, giving the small gray depths;
        // mask.pgm is 4 x 3 like the ramp and the cut it serves as alpha for.
        testing::writeText(at("g2.pgm"), "P2 4 3 3\n0 1 2 3 3 2 1 0 1 1 2 2\n");
        testing::writeText(at("g4.pgm"), "P2 5 3 15\n0 3 5 7 9 11 13 15 1 2 4 6 8 10 12\n");
        testing::writeText(at("mask.pgm"), "P2 4 3 255\n0 64 128 255 255 255 0 0 10 20 30 40\n");
        testing::writeText(at("bw.pbm"), "P1 5 3\n1 0 1 0 1 0 1 1 0 0 1 1 1 0 1\n");
    }

    // Makes the file with a shell command (in the work folder).
    void make(const std::string& name, const std::string& command, bool sixteenBits = false)
    {
        // Commands run in the temporary folder so they can use bare file names. A failed ASSERT_EQ
        // leaves only this helper, so the file is not listed but the test goes on, already failed.
        const int status = testing::runTool({"sh", "-c", "cd '" + dir.path().string() + "' && " + command});
        ASSERT_EQ(status, 0) << command;
        // sixteenBits lets the comparison allow a difference of one, since the Pillow script keeps
        // the high byte of each 16-bit sample and the reader rounds.
        files.push_back({name, sixteenBits});
    }

    // Owns the work folder; at() builds paths inside it.
    testing::TempDir dir;
    struct Made {
        std::string name;
        bool sixteenBits;
    };
    // Every file the test decodes and compares, whether made by make() or added by hand.
    std::vector<Made> files;
};

TEST_F(PngPeerFiles, DecodeAsPillowDoes)
{
    // netpbm
    make("n_g1.png", "pnmtopng bw.pbm > n_g1.png");
    make("n_g2.png", "pnmtopng g2.pgm > n_g2.png");
    make("n_g4.png", "pnmtopng g4.pgm > n_g4.png");
    make("n_g1i.png", "pnmtopng -interlace bw.pbm > n_g1i.png");
    // imagemagick quantises to 2, 4 or 14 colours and writes an 8-bit PPM to standard output,
    // which pnmtopng encodes.
    make("n_p1i.png", "convert src.ppm -colors 2 +dither -depth 8 ppm:- | pnmtopng -interlace > n_p1i.png");
    make("n_p2i.png", "convert src.ppm -colors 4 +dither -depth 8 ppm:- | pnmtopng -interlace > n_p2i.png");
    make("n_p4i.png", "convert src.ppm -colors 14 +dither -depth 8 ppm:- | pnmtopng -interlace > n_p4i.png");
    make("n_g4i.png", "pnmtopng -interlace g4.pgm > n_g4i.png");
    // pamdepth raises maxval to 65535, so pnmtopng stores 16-bit samples.
    make("n_g16.png", "pamdepth 65535 g4.pgm | pnmtopng > n_g16.png", true);
    make("n_rgb.png", "pnmtopng -force src.ppm > n_rgb.png");
    make("n_rgbi.png", "pnmtopng -force -interlace src.ppm > n_rgbi.png");
    make("n_rgb16.png", "pamdepth 65535 src.ppm | pnmtopng > n_rgb16.png", true);
    // The transparent value, hex 80, is gray 128, the same value the Pillow gray file gets as
    // transparency.
    make("n_g8ti.png", "ppmtopgm src.ppm | pnmtopng -interlace -transparent =rgb:80/80/80 > n_g8ti.png");
    make("n_rgbt.png", "pnmtopng -force -transparent =rgb:fa/00/14 src.ppm > n_rgbt.png");
    // Ramp and cut are both 4 x 3 so they match mask.pgm, which becomes the alpha channel.
    make("n_ga.png", "pgmramp -lr 4 3 | pnmtopng -alpha mask.pgm > n_ga.png");
    make("n_rgba.png", "pamcut 0 0 4 3 src.ppm | pnmtopng -force -alpha mask.pgm > n_rgba.png");
    // imagemagick
    make("m_p8.png", "convert src.ppm -colors 200 PNG8:m_p8.png");
    make("m_p8i.png", "convert src.ppm -colors 200 -interlace PNG PNG8:m_p8i.png");
    make("m_rgb16.png", "convert src.ppm PNG48:m_rgb16.png", true);
    make("m_p4.png", "convert src.ppm -colors 12 -define png:bit-depth=4 -define png:color-type=3 m_p4.png");
    make("m_p4i.png",
         "convert src.ppm -colors 12 -interlace PNG -define png:bit-depth=4 -define png:color-type=3 m_p4i.png");
    make("m_p8t.png", "convert src.ppm -colors 50 -transparent 'rgb(250,0,20)' PNG8:m_p8t.png");
    make("m_g8.png", "convert src.ppm -colorspace gray -depth 8 -define png:color-type=0 m_g8.png");
    make("m_g8i.png", "convert src.ppm -colorspace gray -depth 8 -interlace PNG -define png:color-type=0 m_g8i.png");
    make("m_g16.png", "convert src.ppm -colorspace gray -depth 16 -define png:color-type=0 m_g16.png", true);
    // -fx sets alpha to column over width ('i/w') or row over height ('j/h'), giving opacity
    // ramps.
    make("m_ga8.png", "convert src.ppm -colorspace gray -alpha set -channel A -fx 'i/w' +channel -depth 8 "
                      "-define png:color-type=4 m_ga8.png");
    make("m_ga16i.png",
         "convert src.ppm -colorspace gray -alpha set -channel A -fx 'j/h' +channel -depth 16 "
         "-interlace PNG -define png:color-type=4 m_ga16i.png",
         true);
    make("m_rgb16i.png", "convert src.ppm -interlace PNG PNG48:m_rgb16i.png", true);
    make("m_rgba8.png", "convert src.ppm -alpha set -channel A -fx 'i/w' +channel PNG32:m_rgba8.png");
    make("m_rgba8i.png", "convert src.ppm -alpha set -channel A -fx 'i/w' +channel -interlace PNG PNG32:m_rgba8i.png");
    make("m_rgba16.png", "convert src.ppm -alpha set -channel A -fx 'j/h' +channel PNG64:m_rgba16.png", true);
    // A 3 x 2 interlaced image leaves Adam7 passes 2, 3 and 5 empty, since they start at column 4
    // or row 4 or row 2; passes 4 and 6 hold one pixel each and pass 7 the three of row 1.
    make("m_tiny_i.png", "convert -size 3x2 xc:red -fill blue -draw 'point 2,1' -interlace PNG PNG24:m_tiny_i.png");
    // Pillow: palettes with a transparent index and with partial opacities,
    // gray with a tRNS value, RGB with a tRNS colour, 16-bit gray.
    const std::string python = testing::pythonWithPil();
    // The script has only single quotes, so it can sit inside the double quotes of the shell
    // command below.
    const std::string script = "from PIL import Image\n"
                               "src = Image.open('src.ppm')\n"
                               "p = src.quantize(16)\n"
                               "p.save('p_p4t.png', transparency=3, bits=4)\n"
                               "q = src.quantize(40)\n"
                               "q.save('p_p8a.png', transparency=bytes(range(0, 240, 6)))\n"
                               "src.convert('L').save('p_g8t.png', transparency=128)\n"

                               "src.save('p_rgbt.png', transparency=(250, 0, 20))\n"
                               "src.convert('1').save('p_g1.png')\n"
                               "src.quantize(2).save('p_p1.png')\n"
                               "src.quantize(4).save('p_p2.png')\n"
                               "src.convert('LA').save('p_ga.png')\n"
                               "src.convert('I').point(lambda v: v * 257).convert('I;16').save('p_g16.png')\n";
    ASSERT_EQ(
        testing::runTool({"sh", "-c", "cd '" + dir.path().string() + "' && " + python + " -c \"" + script + "\""}), 0);
    // These files come from the script, not from make(), so they are listed by hand; only the
    // 16-bit gray one gets the tolerance.
    for (const char* name :
         {"p_p4t.png", "p_p8a.png", "p_g8t.png", "p_rgbt.png", "p_g1.png", "p_p1.png", "p_p2.png", "p_ga.png"})
        files.push_back({name, false});
    files.push_back({"p_g16.png", true});

    std::set<std::string> kinds;
    for (const Made& made : files) {
        const Bytes file = testing::fileBytes(at(made.name));
        kinds.insert(kindOf(file));
        const auto want = pillowRgba(at(made.name));
        ASSERT_TRUE(want) << made.name;
        // Each file is decoded at every read buffer size, so input split at different points must
        // give the same pixels.
        for (int buffer : testing::kReadBufferSizes) {
            const auto r = testing::readPngBytes(file, buffer);
            ASSERT_EQ(r.result, ResultCode::Ok) << made.name;
            // Peer files are stills, so exactly one frame is expected.
            ASSERT_EQ(r.frames.size(), 1u) << made.name;
            EXPECT_TRUE(sameRgba(rgbaOf(*r.frames[0].image), *want, made.sixteenBits ? 1 : 0))
                << made.name << " (" << kindOf(file) << ")";
        }
    }
    // Every colour type and depth came up, and interlacing and tRNS with each family.
    for (const char* kind :
         {"c0 d1 i0",   "c0 d2 i0",   "c0 d4 i0",  "c0 d4 i1", "c0 d8 i0",  "c0 d8 i1",  "c0 d16 i0",
          "c0 d8 i0 t", "c0 d8 i1 t", "c2 d8 i0",  "c2 d8 i1", "c2 d16 i0", "c2 d16 i1", "c2 d8 i0 t",
          "c3 d1 i0",   "c3 d2 i0",   "c3 d4 i0",  "c3 d4 i1", "c3 d8 i0",  "c3 d8 i1",  "c3 d4 i0 t",
          "c3 d8 i0 t", "c4 d8 i0",   "c4 d16 i1", "c6 d8 i0", "c6 d8 i1",  "c6 d16 i0"})
        EXPECT_EQ(kinds.count(kind), 1u) << "no peer file of kind " << kind;
}

TEST_F(PngPeerFiles, PillowAnimationsShowAsPillowComposesThem)
{
    // "Over" frames with disposal none and previous: what our frames show
    // matches the canvas the format defines.
    const std::string script =
        "from PIL import Image, ImageDraw\n"
        "frames = []\n"
        "for i in range(4):\n"
        "    im = Image.new('RGBA', (30, 20), (0, 0, 0, 0))\n"
        "    d = ImageDraw.Draw(im)\n"
        "    d.rectangle((i * 5, i * 3, i * 5 + 9, i * 3 + 6), fill=(255, 60 * i, 0, 255))\n"
        "    d.rectangle((0, 0, 29, 1), fill=(0, 0, 255, 255))\n"
        "    frames.append(im)\n"
        "frames[0].save('anim.png', save_all=True, append_images=frames[1:], duration=[40, 30, 20, 10],\n"
        "               loop=2, disposal=[0, 2, 0, 2], blend=[0, 1, 1, 1])\n";
    const std::string python = testing::pythonWithPil();
    ASSERT_EQ(
        testing::runTool({"sh", "-c", "cd '" + dir.path().string() + "' && " + python + " -c \"" + script + "\""}), 0);
    const auto r = testing::readPngBytes(testing::fileBytes(at("anim.png")));
    ASSERT_EQ(r.result, ResultCode::Ok);
    ASSERT_EQ(r.frames.size(), 4u);
    // Pillow's loop=2 is read as 1, matching the reader tests, where a play count n gives n - 1.
    EXPECT_EQ(r.loopCount, 1);
    for (int i = 0; i < 4; ++i) {
        // Durations of 40, 30, 20 and 10 ms become 4, 3, 2 and 1 hundredths.
        EXPECT_EQ(r.frames[size_t(i)].delay, 4 - i) << i;
        const auto want = pillowRgba(at("anim.png"), i);
        ASSERT_TRUE(want);
        // The composed canvas must match Pillow's frame exactly, with no tolerance.
        EXPECT_TRUE(sameRgba(canvasPicture(r.frames, i, 30, 20), *want)) << "frame " << i;
    }
}

// Our files: Pillow reads the same pixels, pngcheck finds nothing wrong,
// apngdis splits animations into the pictures our frames show.
TEST(PngInterop, PeersReadWhatWeWrite)
{
    QUILL_REQUIRE_TOOL("pngcheck");
    QUILL_REQUIRE_TOOL("apngdis");
    if (testing::pythonWithPil().empty())
        GTEST_SKIP() << "Pillow not installed";
    testing::TempDir dir;
    int n = 0;
    // Four depths, each with and without a mask, give eight files, still0 to still7.
    for (int bpp : {1, 4, 8, 24})
        for (bool mask : {false, true}) {
            const auto image = testing::makePatternImage(29, 13, bpp, uint32_t(bpp), mask);
            const fs::path file = dir / ("still" + std::to_string(n++) + ".png");
            testing::saveBytes(file, testing::writePngBytes(*image));
            // pngcheck -q prints only on errors and exits with 0 when it finds none.
            EXPECT_EQ(testing::runTool({"pngcheck", "-q", file.string()}), 0) << file;
            const auto theirs = pillowRgba(file);
            ASSERT_TRUE(theirs) << file;
            EXPECT_TRUE(sameRgba(*theirs, rgbaOf(*image))) << bpp << (mask ? " masked" : "");
        }

    // All frames fit the 24 x 12 canvas: frame 0 spans columns 3 to 22, frame 1 columns 10 to 17
    // and rows 4 to 9, frame 2 rows and columns 1 to 9.
    FrameList frames(4);
    frames[0].image = testing::makePatternImage(20, 10, 24, 1, true);
    frames[0].left = 3;
    frames[0].delay = 12;
    frames[1].image = testing::makePatternImage(8, 6, 8, 2, true);
    frames[1].left = 10;
    frames[1].top = 4;
    frames[1].controlByte = control::withDisposal(0, control::kRestoreBackground);
    frames[2].image = testing::makePatternImage(9, 9, 4, 3, true);
    frames[2].left = 1;
    frames[2].top = 1;
    frames[2].controlByte = control::withDisposal(0, control::kRestorePrevious);
    frames[3].image = testing::makePatternImage(24, 12, 1, 4);
    frames[3].delay = 100;
    const fs::path anim = dir / "anim.png";
    testing::saveBytes(anim, testing::writePngBytes(frames, 24, 12, 3));
    EXPECT_EQ(testing::runTool({"pngcheck", "-q", anim.string()}), 0);
    std::string report;
    // apngdis numbers its files from 1, hence i + 1 below.
    ASSERT_EQ(testing::runTool({"apngdis", anim.string(), "frame"}, &report), 0);
    for (int i = 0; i < 4; ++i) {
        const auto split = pillowRgba(dir / ("frame" + std::to_string(i + 1) + ".png"));
        ASSERT_TRUE(split) << i;
        // Both peers may differ from our composed canvas by one per channel.
        EXPECT_TRUE(sameRgba(*split, canvasPicture(frames, i, 24, 12), 1)) << "apngdis frame " << i;
        const auto pillow = pillowRgba(anim, i);
        ASSERT_TRUE(pillow) << i;
        EXPECT_TRUE(sameRgba(*pillow, canvasPicture(frames, i, 24, 12), 1)) << "Pillow frame " << i;
    }
    std::string info;
    ASSERT_EQ(testing::runTool({testing::pythonWithPil(), "-c",
                                "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                "print(im.n_frames, im.info['loop'], im.info['duration'])",
                                anim.string()},
                               &info),
              0);
    // 4 frames, Pillow's loop 4 for the 3 passed to the writer, and 120 ms for the first frame's
    // delay of 12 hundredths.
    EXPECT_EQ(info, "4 4 120.0\n");
}

} // namespace
} // namespace quill
