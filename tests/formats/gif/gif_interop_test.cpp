// Differential tests against GIF coders no one here wrote: giflib's tools
// (gifbuild compiles and dumps GIFs with giflib's coder), gifsicle and
// ImageMagick. Both directions: they read what we write, we read what they
// write; pixels, transparency, positions, delays, disposal and loop counts
// must agree.
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "core/pixel_access.h"
#include "formats/gif/gif_codec.h"
#include "tests/formats/gif/gif_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peers.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using Rgb = std::array<uint8_t, 3>;

// One frame as a peer tool reports it.
struct PeerFrame {
    // The frame's position on the logical screen, in pixels.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // Only the gifbuild parser sets this. expectSameFrame ignores it, so tests check it on their
    // own.
    bool interlaced = false;
    std::vector<Rgb> colors;   // per pixel
    std::vector<bool> visible; // per pixel
    int disposal = -1;         // -1: the tool did not say
    // The graphics control block's user-input flag. It stays false when a tool reports nothing.
    bool userInput = false;
    // Delay in hundredths of a second, as stored in the file. -1 makes expectSameFrame skip the
    // comparison.
    int delay = -1;
};

struct PeerAnimation {
    int loop = -1; // the stored loop count; -1: no loop extension
    std::vector<PeerFrame> frames;
};

// ---- our side ----

// A test animation: frames of every depth, with and without masks, at
// different positions, with delays, disposal methods and the user-input flag.
FrameList testFrames()
{
    FrameList frames;
    // The rows cover depths 8, 4 and 1, odd sizes, the largest delay 65535, every disposal value
    // from 0 to 3, and the user-input flag on one frame. Every frame stays inside the 50x32
    // screen; for example, the third reaches 30 + 17 = 47 across and 20 + 9 = 29 down.
    const struct {
        int bits, width, height, left, top;
        bool mask;
        int delay, disposal;
        bool userInput;
    } specs[] = {{8, 40, 30, 0, 0, false, 10, 1, false},
                 {4, 21, 13, 5, 7, true, 20, 2, false},
                 {1, 17, 9, 30, 20, true, 0, 3, true},
                 {8, 33, 25, 10, 3, true, 65535, 0, false},
                 {1, 12, 5, 1, 1, false, 7, 1, false}};
    // A different seed for each frame makes the pixel patterns differ between frames.
    uint32_t seed = 5;
    for (const auto& s : specs) {
        Frame f;
        f.image = testing::makePatternImage(s.width, s.height, s.bits, seed++, s.mask);
        f.left = int16_t(s.left);
        f.top = int16_t(s.top);
        f.delay = uint16_t(s.delay);
        // The control byte packs the disposal method together with the user-input bit.
        f.controlByte = control::withDisposal(s.userInput ? control::kUserInput : 0, s.disposal);
        frames.push_back(f);
    }
    return frames;
}

// Our writer and the gifbuild script both use this screen size.
constexpr int kScreenWidth = 50;
constexpr int kScreenHeight = 32;

// Our frame in the peer's terms (colours, visibility).
PeerFrame asPeerFrame(const Frame& f)
{
    PeerFrame p;
    p.left = f.left;
    p.top = f.top;
    p.width = f.image->width();
    p.height = f.image->height();
    // toRgb gives three bytes per pixel in row order and toOpacity gives one value per pixel; any
    // nonzero opacity counts as visible.
    const auto rgb = testing::toRgb(*f.image);
    const auto opacity = testing::toOpacity(*f.image);
    for (size_t i = 0; i < opacity.size(); ++i) {
        p.colors.push_back({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
        p.visible.push_back(opacity[i] != 0);
    }
    p.disposal = control::disposal(f.controlByte);
    p.userInput = f.controlByte & control::kUserInput;
    p.delay = f.delay;
    return p;
}

// Same placement, visibility, and colour wherever visible; timing and
// disposal where the tool reports them.
void expectSameFrame(const PeerFrame& have, const PeerFrame& want, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(have.left, want.left);
    EXPECT_EQ(have.top, want.top);
    // Sizes are asserted, not just expected, because the pixel loop below indexes both vectors up
    // to want's size.
    ASSERT_EQ(have.width, want.width);
    ASSERT_EQ(have.height, want.height);
    ASSERT_EQ(have.colors.size(), want.colors.size());
    for (size_t i = 0; i < want.colors.size(); ++i) {
        ASSERT_EQ(have.visible[i], want.visible[i])
            << "pixel " << i % size_t(want.width) << "," << i / size_t(want.width);
        // Colours under transparent pixels are not compared; there, only visibility has to agree.
        if (want.visible[i]) {
            ASSERT_EQ(have.colors[i], want.colors[i])
                << "pixel " << i % size_t(want.width) << "," << i / size_t(want.width);
        }
    }
    // A negative delay or disposal means one side did not report it, so the field is compared only
    // when both sides have it.
    if (have.delay >= 0 && want.delay >= 0) {
        EXPECT_EQ(have.delay, want.delay);
    }
    if (have.disposal >= 0 && want.disposal >= 0) {
        EXPECT_EQ(have.disposal, want.disposal);
    }
    // userInput has no "unknown" value, so for tools that drop the flag, callers set the expected
    // value to false.
    EXPECT_EQ(have.userInput, want.userInput);
}

// Decodes the file with our GIF reader and converts each frame to the peer form. A failed read is
// recorded, and whatever frames came back are still returned.
PeerAnimation readWithOurs(const fs::path& path)
{
    const auto r = testing::readGifBytes(testing::fileBytes(path));
    EXPECT_EQ(r.result, ResultCode::Ok) << path;
    PeerAnimation a;
    // Our loopCount is copied as it is; the test-suite comparison maps between our convention and
    // giflib's.
    a.loop = r.loopCount;
    for (const Frame& f : r.frames)
        a.frames.push_back(asPeerFrame(f));
    return a;
}

// Writes our encoding of the frames on the fixed test screen and returns the path so it can be
// passed straight to a reader.
fs::path writeWithOurs(const fs::path& path, const FrameList& frames, int16_t loop, bool interlace)
{
    GifExportOptions options;
    options.interlace = interlace;
    testing::saveBytes(path, testing::writeGifBytes(frames, kScreenWidth, kScreenHeight, loop, options));
    return path;
}

// ---- giflib: gifbuild ----

std::vector<std::string> splitWords(const std::string& line)
{
    // Splitting with stream extraction drops runs of whitespace, so there are no empty words.
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Parses `gifbuild -d`: colour maps with their key characters, graphics
// control blocks, the loop block, and each image's raster (always in row
// order, keys or hex pairs).
PeerAnimation parseGifbuildDump(const std::string& text)
{
    PeerAnimation a;
    std::istringstream in(text);
    std::vector<Rgb> screenMap;
    std::map<char, int> screenKeys;
    // Graphics control and image position lines come before an image's bits line. They collect
    // here and are copied into the frame when its bits arrive.
    PeerFrame pending;
    // The transparent index from the latest graphics control block. -1 means none, and no pixel
    // index can equal it.
    int transparent = -1;
    std::vector<Rgb> imageMap;
    std::map<char, int> imageKeys;
    // A frame uses its own map if one came before its bits, and the screen map otherwise.
    bool haveImageMap = false;
    // Reads rgb lines up to "end". In "rgb R G B is K", the sixth word K is the single character
    // that stands for that entry in the raster.
    auto readMap = [&](std::vector<Rgb>& map, std::map<char, int>& keys) {
        map.clear();
        keys.clear();
        for (std::string line; std::getline(in, line);) {
            const auto w = splitWords(line);
            if (!w.empty() && w[0] == "end")
                return;
            if (w.size() >= 4 && w[0] == "rgb") {
                if (w.size() >= 6)
                    keys[w[5][0]] = int(map.size());
                map.push_back({uint8_t(std::stoi(w[1])), uint8_t(std::stoi(w[2])), uint8_t(std::stoi(w[3]))});
            }
        }
    };
    for (std::string line; std::getline(in, line);) {
        const auto w = splitWords(line);
        if (w.empty())
            continue;
        if (w[0] == "screen" && w.size() >= 2 && w[1] == "map") {
            readMap(screenMap, screenKeys);
        } else if (w[0] == "netscape" && w.size() == 3) {
            // The third word of the netscape line is the stored loop count.
            a.loop = std::stoi(w[2]);
        } else if (w[0] == "graphics") {
            // Reads the graphics control block's own lines up to its end marker.
            for (std::string l; std::getline(in, l);) {
                const auto g = splitWords(l);
                if (!g.empty() && g[0] == "end")
                    break;
                if (g.size() == 3 && g[0] == "disposal")
                    pending.disposal = std::stoi(g[2]);
                else if (g.size() == 4 && g[0] == "user")
                    pending.userInput = g[3] == "on";
                else if (g.size() == 2 && g[0] == "delay")
                    pending.delay = std::stoi(g[1]);
                else if (g.size() == 3 && g[0] == "transparent")
                    transparent = std::stoi(g[2]);
            }
        } else if (w[0] == "image" && w.size() == 3 && w[1] == "left") {
            pending.left = std::stoi(w[2]);
        } else if (w[0] == "image" && w.size() == 3 && w[1] == "top") {
            pending.top = std::stoi(w[2]);
        } else if (w[0] == "image" && w.size() == 2 && w[1] == "interlaced") {
            pending.interlaced = true;
        } else if (w[0] == "image" && w.size() == 2 && w[1] == "map") {
            readMap(imageMap, imageKeys);
            haveImageMap = true;
        } else if (w[0] == "image" && w.size() >= 5 && w[1] == "bits") {
            PeerFrame f = pending;
            f.width = std::stoi(w[2]);
            f.height = std::stoi(w[4]);
            const bool hex = w.size() >= 6 && w[5] == "hex";
            const auto& map = haveImageMap ? imageMap : screenMap;
            const auto& keys = haveImageMap ? imageKeys : screenKeys;
            for (int y = 0; y < f.height; ++y) {
                std::string row;
                std::getline(in, row);
                for (int x = 0; x < f.width; ++x) {
                    // In key mode, a character missing from the map makes at() throw, which fails
                    // the test rather than producing a wrong index.
                    const int index =
                        hex ? std::stoi(row.substr(size_t(2 * x), 2), nullptr, 16) : keys.at(row.at(size_t(x)));
                    f.visible.push_back(index != transparent);
                    // An index past the end of the map becomes black, so there is still one colour
                    // per pixel.
                    f.colors.push_back(size_t(index) < map.size() ? map[size_t(index)] : Rgb{0, 0, 0});
                }
            }
            a.frames.push_back(f);
            // Block state belongs to a single image, so it is cleared once that image is complete.
            pending = PeerFrame{};
            transparent = -1;
            haveImageMap = false;
        }
    }
    return a;
}

// gifbuild -d dumps the file as text. The exit code is checked, but the dump is parsed either way.
PeerAnimation readWithGiflib(const fs::path& path)
{
    std::string dump;
    EXPECT_EQ(testing::runTool({"gifbuild", "-d", path.string()}, &dump), 0);
    return parseGifbuildDump(dump);
}

// A gifbuild script describing our frames: each frame gets its own colour
// map (the frame's palette, plus one entry for transparency) and a graphics
// control block with its timing.
std::string gifbuildScript(const FrameList& frames, int loop, bool interlace)
{
    // While a table has no more entries than this list has characters, each entry gets one
    // character; larger tables switch to hex pairs.
    static const std::string kKeys =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&()*+,-./:;<=>?@[]^_{|}~";
    std::ostringstream s;
    // The screen map has two entries, but every frame writes its own image map, so the screen map
    // never colours a pixel.
    s << "screen width " << kScreenWidth << "\nscreen height " << kScreenHeight << "\n";
    s << "screen map\n\trgb 0 0 0 is 0\n\trgb 255 255 255 is 1\nend\n";
    // A negative loop writes no netscape block.
    if (loop >= 0)
        s << "netscape loop " << loop << "\n";
    for (const Frame& f : frames) {
        const RasterImage& im = *f.image;
        // Transparency takes the entry after the palette, or an 8-bit
        // image's first index no pixel uses.
        int transparent = -1;
        // Example: a masked 4-bit image with 16 palette entries gets transparent index 16. A full
        // 256-entry palette has to reuse an index no pixel takes, or -1 if every index is used.
        if (im.hasMask())
            transparent = im.paletteSize() < 256 ? im.paletteSize() : im.findUnusedIndex().value_or(-1);
        // Example: 16 entries plus transparent index 16 needs 17, so the table doubles 2, 4, 8,
        // 16, 32 and gets 32 entries, the power of two a GIF colour table requires.
        const int entries = std::max(im.paletteSize(), transparent + 1);
        int tableEntries = 2;
        while (tableEntries < entries)
            tableEntries *= 2;
        const bool hex = tableEntries > int(kKeys.size());
        s << "graphics control\n\tdisposal mode " << control::disposal(f.controlByte) << "\n\tuser input flag "
          << ((f.controlByte & control::kUserInput) ? "on" : "off") << "\n\tdelay " << f.delay
          << "\n\ttransparent index " << transparent << "\nend\n";
        s << "image\nimage left " << f.left << "\nimage top " << f.top << "\n";
        if (interlace)
            s << "image interlaced\n";
        s << "image map\n";
        ConstImageLock l(im);
        for (int i = 0; i < tableEntries; ++i) {
            // Entries past the palette, including the one used for transparency, are written as
            // default PaletteEntry values.
            const PaletteEntry e = i < im.paletteSize() ? l.palette()[i] : PaletteEntry{};
            s << "\trgb " << int(e.red) << " " << int(e.green) << " " << int(e.blue);
            if (!hex)
                s << " is " << kKeys[size_t(i)];
            s << "\n";
        }
        s << "end\nimage bits " << im.width() << " by " << im.height() << (hex ? " hex" : "") << "\n";
        for (int y = 0; y < im.height(); ++y) {
            for (int x = 0; x < im.width(); ++x) {
                int index = getIndex(l.row(y), x, im.bitsPerPixel());
                // A masked-out pixel is written as the transparent index, whatever index it holds.
                if (l.mask() && !getBit(l.maskRow(y), x))
                    index = transparent;
                if (hex) {
                    char pair[3];
                    // Three bytes hold the two hex digits and the terminator.
                    std::snprintf(pair, sizeof pair, "%02x", index);
                    s << pair;
                } else {
                    s << kKeys[size_t(index)];
                }
            }
            s << "\n";
        }
    }
    return s.str();
}

TEST(GifInterop, GiflibReadsWhatWeWrite)
{
    QUILL_REQUIRE_TOOL("gifbuild");
    testing::TempDir dir;
    const FrameList frames = testFrames();
    for (bool interlace : {false, true}) {
        // A loop of -1 asks for endless looping.
        const auto path = writeWithOurs(dir / "ours.gif", frames, -1, interlace);
        const PeerAnimation theirs = readWithGiflib(path);
        EXPECT_EQ(theirs.loop, 0) << "forever is stored as 0";
        ASSERT_EQ(theirs.frames.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            // interlaced is not part of expectSameFrame, so it is checked here against the option
            // that was written.
            EXPECT_EQ(theirs.frames[i].interlaced, interlace);
            expectSameFrame(theirs.frames[i], asPeerFrame(frames[i]), "frame " + std::to_string(i));
        }
    }
}

TEST(GifInterop, WeReadWhatGiflibWrites)
{
    QUILL_REQUIRE_TOOL("gifbuild");
    testing::TempDir dir;
    const FrameList frames = testFrames();
    for (bool interlace : {false, true}) {
        const auto script = dir / "frames.txt";
        // The loop count 3 goes into the netscape block and must come back unchanged.
        const std::string text = gifbuildScript(frames, 3, interlace);
        testing::saveBytes(script, std::vector<uint8_t>(text.begin(), text.end()));
        const auto gif = dir / "giflib.gif";
        // Runs gifbuild with the script as its input and the GIF file as its output.
        ASSERT_EQ(testing::runTool({"gifbuild"}, nullptr, script, gif), 0);
        const PeerAnimation ours = readWithOurs(gif);
        EXPECT_EQ(ours.loop, 3);
        ASSERT_EQ(ours.frames.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
            expectSameFrame(ours.frames[i], asPeerFrame(frames[i]), "frame " + std::to_string(i));
    }
}

TEST(GifInterop, TestSuiteFilesDecodeAsGiflibDecodesThem)
{
    QUILL_REQUIRE_TOOL("gifbuild");
    // Every .gif in the shared test-suite folder is decoded by both readers and compared frame by
    // frame.
    for (const auto& entry : fs::directory_iterator(testing::testDataPath("gif-test-suite"))) {
        if (entry.path().extension() != ".gif")
            continue;
        const PeerAnimation theirs = readWithGiflib(entry.path());
        const PeerAnimation ours = readWithOurs(entry.path());
        ASSERT_EQ(ours.frames.size(), theirs.frames.size()) << entry.path();
        // The loop conventions differ. giflib reports 0 for forever where ours gives -1, and a
        // file with no loop block is -1 in the dump but 0 from our reader. Examples: giflib 0 maps
        // to -1, giflib -1 to 0, and giflib 5 stays 5.
        EXPECT_EQ(ours.loop, theirs.loop == 0 ? -1 : (theirs.loop < 0 ? 0 : theirs.loop)) << entry.path();
        for (size_t i = 0; i < ours.frames.size(); ++i)
            expectSameFrame(ours.frames[i], theirs.frames[i],
                            entry.path().filename().string() + " frame " + std::to_string(i));
    }
}

// ---- gifsicle ----

// Loop count and per-image placement, transparency, interlacing, disposal
// and delay from `gifsicle --info`.
struct GifsicleInfo {
    int loop = -1; // stored count; -1 none
    struct Image {
        int left = 0, top = 0, width = 0, height = 0;
        bool transparent = false, interlaced = false;
        // gifsicle's disposal word; "none" when the output gives none.
        std::string disposal = "none";
        // Hundredths of a second, converted from the seconds gifsicle prints.
        int delay = 0;
    };
    std::vector<Image> images;
};

GifsicleInfo gifsicleInfo(const fs::path& path)
{
    std::string text;
    EXPECT_EQ(testing::runTool({"gifsicle", "--info", path.string()}, &text), 0);
    GifsicleInfo info;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto w = splitWords(line);
        if (w.size() >= 2 && w[0] == "loop")
            info.loop = w[1] == "forever" ? 0 : std::stoi(w[2]);
        // An image line is "+ image #N WxH", followed by optional words such as "at X,Y",
        // "transparent" and "interlaced".
        if (w.size() >= 3 && w[0] == "+" && w[1] == "image") {
            GifsicleInfo::Image im;
            // If the word is not of the form WxH, sscanf leaves width and height at 0.
            std::sscanf(w[3].c_str(), "%dx%d", &im.width, &im.height);
            for (size_t k = 4; k < w.size(); ++k) {
                if (w[k] == "at" && k + 1 < w.size())
                    std::sscanf(w[k + 1].c_str(), "%d,%d", &im.left, &im.top);
                im.transparent |= w[k] == "transparent";
                im.interlaced |= w[k] == "interlaced";
            }
            info.images.push_back(im);
        }
        // Disposal and delay can appear on any later line, so each one goes to the most recent
        // image.
        if (w.size() >= 2 && !info.images.empty()) {
            for (size_t k = 0; k + 1 < w.size(); ++k) {
                if (w[k] == "disposal")
                    info.images.back().disposal = w[k + 1];
                if (w[k] == "delay")
                    info.images.back().delay = int(std::lround(std::stod(w[k + 1]) * 100));
            }
        }
    }
    return info;
}

TEST(GifInterop, GifsicleReadsRewritesAndEditsWhatWeWrite)
{
    QUILL_REQUIRE_TOOL("gifsicle");
    testing::TempDir dir;
    const FrameList frames = testFrames();
    // Loop 7 with interlacing on, both of which gifsicle must report.
    const auto ours = writeWithOurs(dir / "ours.gif", frames, 7, true);

    const GifsicleInfo info = gifsicleInfo(ours);
    EXPECT_EQ(info.loop, 7);
    ASSERT_EQ(info.images.size(), frames.size());
    // gifsicle's names for disposal values 0 to 3, indexed by our disposal method.
    const char* disposals[] = {"none", "asis", "background", "previous"};
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& im = info.images[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(im.left, frames[i].left);
        EXPECT_EQ(im.top, frames[i].top);
        EXPECT_EQ(im.width, frames[i].image->width());
        EXPECT_EQ(im.transparent, frames[i].image->hasMask());
        EXPECT_TRUE(im.interlaced);
        EXPECT_EQ(im.delay, frames[i].delay);
        EXPECT_EQ(im.disposal, disposals[control::disposal(frames[i].controlByte)]);
    }

    // gifsicle decodes our data and codes it again with its own encoder.
    const auto rewritten = dir / "rewritten.gif";
    // The rewrite also drops interlacing, so the reread shows that pixels and timing survive a
    // complete re-encode.
    ASSERT_EQ(testing::runTool({"gifsicle", "--no-interlace", ours.string(), "-o", rewritten.string()}), 0);
    // (gifsicle does not keep the user-input flag.)
    const PeerAnimation back = readWithOurs(rewritten);
    EXPECT_EQ(back.loop, 7);
    ASSERT_EQ(back.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        PeerFrame want = asPeerFrame(frames[i]);
        want.userInput = false;
        expectSameFrame(back.frames[i], want, "rewritten frame " + std::to_string(i));
    }

    // gifsicle's own timing, disposal and loop settings.
    const auto edited = dir / "edited.gif";
    // These options replace delay, disposal and loop for every frame. The pixels must survive
    // while those fields take the new values.
    ASSERT_EQ(testing::runTool({"gifsicle", "--delay", "13", "--disposal", "previous", "--loopcount=2", ours.string(),
                                "-o", edited.string()}),
              0);
    const PeerAnimation e = readWithOurs(edited);
    EXPECT_EQ(e.loop, 2);
    for (size_t i = 0; i < e.frames.size(); ++i) {
        PeerFrame want = asPeerFrame(frames[i]);
        want.delay = 13;
        // gifsicle's "previous" is disposal value 3.
        want.disposal = control::kRestorePrevious;
        want.userInput = false;
        expectSameFrame(e.frames[i], want, "edited frame " + std::to_string(i));
    }
}

// ---- ImageMagick ----

// Writes a frame as a PAM with alpha (transparent pixels black, alpha 0).
void writePam(const fs::path& path, const PeerFrame& f)
{
    // Four 8-bit samples per pixel: red, green, blue and alpha.
    std::ostringstream header;
    header << "P7\nWIDTH " << f.width << "\nHEIGHT " << f.height
           << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    const std::string h = header.str();
    std::vector<uint8_t> bytes(h.begin(), h.end());
    for (size_t i = 0; i < f.colors.size(); ++i) {
        const Rgb c = f.visible[i] ? f.colors[i] : Rgb{0, 0, 0};
        bytes.insert(bytes.end(), {c[0], c[1], c[2], uint8_t(f.visible[i] ? 255 : 0)});
    }
    testing::saveBytes(path, bytes);
}

// Reads a PAM (gray or RGB, with or without alpha) into a frame.
PeerFrame readPam(const fs::path& path)
{
    const auto bytes = testing::fileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    // The header ends with "ENDHDR" and a newline, so the pixel data starts 7 bytes after the
    // marker's position.
    const size_t end = text.find("ENDHDR\n");
    PeerFrame f;
    int depth = 0;
    std::istringstream in(text.substr(0, end));
    // Only WIDTH, HEIGHT and DEPTH are read; each sample is taken as one byte, so MAXVAL is
    // assumed to be 255.
    for (std::string key; in >> key;) {
        if (key == "WIDTH")
            in >> f.width;
        else if (key == "HEIGHT")
            in >> f.height;
        else if (key == "DEPTH")
            in >> depth;
    }
    const uint8_t* p = bytes.data() + end + 7;
    for (int i = 0; i < f.width * f.height; ++i, p += depth) {
        const bool color = depth >= 3;
        f.colors.push_back(color ? Rgb{p[0], p[1], p[2]} : Rgb{p[0], p[0], p[0]});
        // Depth 2 is gray with alpha and depth 4 is RGB with alpha, the alpha being the last
        // sample. Depths 1 and 3 have no alpha, so every pixel is visible.
        f.visible.push_back(depth == 2 || depth == 4 ? p[depth - 1] != 0 : true);
    }
    return f;
}

TEST(GifInterop, ImageMagickReadsWhatWeWrite)
{
    QUILL_REQUIRE_TOOL("convert");
    QUILL_REQUIRE_TOOL("identify");
    testing::TempDir dir;
    const FrameList frames = testFrames();
    const auto ours = writeWithOurs(dir / "ours.gif", frames, 2, false);
    std::string meta;
    // Prints delay, disposal name and page offset for each frame on its own line; they are read in
    // that order below.
    ASSERT_EQ(testing::runTool({"identify", "-format", "%T %D %X %Y\n", ours.string()}, &meta), 0);
    std::istringstream lines(meta);
    // ImageMagick's names for disposal values 0 to 3.
    const char* disposals[] = {"Undefined", "None", "Background", "Previous"};
    for (size_t i = 0; i < frames.size(); ++i) {
        int delay = 0;
        std::string disposal, x, y;
        lines >> delay >> disposal >> x >> y;
        EXPECT_EQ(delay, frames[i].delay) << i;
        EXPECT_EQ(disposal, disposals[control::disposal(frames[i].controlByte)]) << i;
        const auto pam = dir / ("frame" + std::to_string(i) + ".pam");
        // Appending [i] selects frame i, and the PAM holds just that frame at its own size; its
        // position comes from the identify offsets.
        ASSERT_EQ(testing::runTool({"convert", ours.string() + "[" + std::to_string(i) + "]", pam.string()}), 0);
        PeerFrame theirs = readPam(pam);
        theirs.left = std::stoi(x);
        theirs.top = std::stoi(y);
        PeerFrame want = asPeerFrame(frames[i]);
        // A PAM cannot carry the user-input flag, so the expected value is false.
        want.userInput = false;
        expectSameFrame(theirs, want, "frame " + std::to_string(i));
    }
}

TEST(GifInterop, WeReadWhatImageMagickWrites)
{
    QUILL_REQUIRE_TOOL("convert");
    testing::TempDir dir;
    const FrameList frames = testFrames();
    const char* disposals[] = {"Undefined", "None", "Background", "Previous"};
    for (bool interlace : {false, true}) {
        std::vector<std::string> args{"convert"};
        for (size_t i = 0; i < frames.size(); ++i) {
            const PeerFrame f = asPeerFrame(frames[i]);
            const auto pam = dir / ("in" + std::to_string(i) + ".pam");
            writePam(pam, f);
            // The delay and disposal are given before each PAM so that they apply to that frame.
            // -page places it on the 50x32 screen at the frame's left and top.
            args.insert(args.end(), {"-delay", std::to_string(f.delay), "-dispose", disposals[f.disposal], "-page",
                                     std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "+" +
                                         std::to_string(f.left) + "+" + std::to_string(f.top),
                                     pam.string()});
        }
        const auto gif = dir / "magick.gif";
        args.insert(args.end(), {"-loop", "4", "-interlace", interlace ? "GIF" : "None", gif.string()});
        ASSERT_EQ(testing::runTool(args), 0);
        const PeerAnimation ours = readWithOurs(gif);
        EXPECT_EQ(ours.loop, 3) << "ImageMagick's -loop counts plays: 4 plays store 3 repetitions";
        ASSERT_EQ(ours.frames.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            PeerFrame want = asPeerFrame(frames[i]);
            // The PAM input cannot carry the user-input flag, so the GIF ImageMagick writes has it
            // off.
            want.userInput = false;
            expectSameFrame(ours.frames[i], want, "frame " + std::to_string(i));
        }
    }
}

} // namespace
} // namespace quill
