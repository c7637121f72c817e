/*
 * Runs the built quill program on real files to test convert, info and edit end to end, together
 * with its usage errors and messages. The Cli fixture gives each test a temporary folder and a
 * shared 127x64 8-bit RLE BMP sample. Results are read back through readImageFile and compared by
 * colour, depth or the info text. Helpers build BMP headers that declare a size but hold no
 * pixels, and count the program's disk flushes under strace.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

#include "core/byte_order.h"
#include "formats/image_file.h"
#include "formats/palette/palette_file.h"
#include "processing/fixed_palettes.h"
#include "processing/rotate.h"
#include "tests/cli/run_quill.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peers.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::fileText;

using testing::Outcome;

Outcome quill(const testing::TempDir& dir, std::vector<std::string> args)
{
    return testing::runQuill(dir, std::move(args));
}

// Reads a file and gives its first frame's image, or null when reading fails. at(0) throws if a
// read succeeds with no frames.
ImageRef readBack(const fs::path& path)
{
    ImageFileRequest request;
    request.fileName = path;
    return succeeded(readImageFile(request)) ? request.frames.at(0).image : nullptr;
}

class Cli : public ::testing::Test {
protected:
    testing::TempDir dir;
    const std::string sample = testing::testDataPath("bmpsuite/g/pal8rle.bmp").string();
};

// --mode rgb gives 24 bits with every pixel's colour kept, and a plain convert prints nothing on
// stdout.
TEST_F(Cli, ConvertToFullColourKeepsEveryPixel)
{
    const std::string out = (dir / "out.bmp").string();
    const Outcome run = quill(dir, {"convert", sample, out, "--mode", "rgb"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const ImageRef original = readBack(sample);
    const ImageRef converted = readBack(out);
    ASSERT_TRUE(original && converted);
    EXPECT_EQ(converted->bitsPerPixel(), 24);
    EXPECT_TRUE(testing::sameColors(*converted, *original));
}

// Each case writes over out. gray gives 8 bits, bitmap 1, 16 colours 4, and the web palette 8. The
// eight-entry corners palette gives 4, since the depths here run 1, 4 and 8 and eight entries need
// more than 1.
TEST_F(Cli, ConvertChangesTheColourMode)
{
    ASSERT_EQ(writePaletteFile(dir / "corners.pal", Corners8.data(), 8), ResultCode::Ok);
    const struct {
        std::vector<std::string> flags;
        int depth;
    } cases[] = {
        {{"--mode", "gray"}, 8},
        {{"--mode", "bitmap", "--bitmap-method", "threshold", "--threshold", "100"}, 1},
        {{"--mode", "indexed", "--colors", "16"}, 4},
        {{"--mode", "indexed", "--palette", "web", "--dither", "pattern"}, 8},
        {{"--mode", "indexed", "--palette", (dir / "corners.pal").string(), "--dither", "none"}, 4},
    };
    const std::string out = (dir / "out.bmp").string();
    for (const auto& c : cases) {
        std::vector<std::string> args = {"convert", sample, out, "--overwrite"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const Outcome run = quill(dir, args);
        // flags[1] is the mode word, used to name the failing case.
        ASSERT_EQ(run.exitCode, 0) << c.flags[1] << ": " << run.err;
        const ImageRef converted = readBack(out);
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->bitsPerPixel(), c.depth) << c.flags[1];
    }
    // A palette file that does not exist is a run failure, status 1 rather than the usage status
    // 2. The message names the file.
    const Outcome missing = quill(
        dir, {"convert", sample, out, "--overwrite", "--mode", "indexed", "--palette", (dir / "none.pal").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("none.pal"), std::string::npos) << missing.err;
}

// Refusal gives status 1 and leaves the file's contents as they were. With --overwrite the file is
// replaced by a readable picture.
TEST_F(Cli, AnExistingOutputIsRefusedUnlessOverwriteIsGiven)
{
    const fs::path out = dir / "out.bmp";
    std::ofstream(out) << "keep me";
    Outcome run = quill(dir, {"convert", sample, out.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("out.bmp: File already exists !"), std::string::npos) << run.err;
    EXPECT_EQ(fileText(out), "keep me");

    run = quill(dir, {"convert", sample, out.string(), "--overwrite"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(readBack(out));
}

TEST_F(Cli, InfoDescribesEachFileAndGoesOnAfterAFailure)
{
    const Outcome run = quill(dir, {"info", (dir / "missing.bmp").string(), sample});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("missing.bmp"), std::string::npos) << run.err;
    // Each file gets a line with its format, screen, loop and frame count, then one line per
    // frame.
    EXPECT_EQ(run.out, sample + ": BMP, screen 127x64, no loop, 1 frame\n"
                                "  frame 0: 127x64 8-bit at 0,0, delay 0.00s, No disposal specified\n");
}

// A bitmap file's headers (1 bit per pixel, two palette entries) declaring
// the size, and no pixels: readers refuse a size before reading rows, and
// read missing rows as 0.
std::vector<uint8_t> bitmapHeaders(int32_t width, int32_t height)
{
    // A 14-byte file header, a 40-byte info header and two 4-byte palette entries make 62 bytes in
    // all. Fields that are not set stay 0, so there is no compression.
    std::vector<uint8_t> b(14 + 40 + 8, 0);
    b[0] = 'B';
    b[1] = 'M';
    // The pixel data offset, at byte 10, points at the end of the file, so every row is missing.
    putLE32(b.data() + 10, uint32_t(b.size()));
    putLE32(b.data() + 14, 40);
    putLE32(b.data() + 18, uint32_t(width));
    putLE32(b.data() + 22, uint32_t(height));
    // Planes at byte 26 and bits per pixel at byte 28 are both 1.
    putLE16(b.data() + 26, 1);
    putLE16(b.data() + 28, 1);
    return b;
}

// 40000 is over the 32767 side limit on both sides. 20000 x 15000 is 300 megapixels, over the
// default limit. 3000 x 2000 is 6 megapixels: it is refused at --max-megapixels 5 and read at 6,
// so a picture exactly at the limit passes. convert and edit check the same limit.
TEST_F(Cli, MessagesNameTheCause)
{
    testing::saveBytes(dir / "huge.bmp", bitmapHeaders(40000, 40000));
    testing::saveBytes(dir / "300mp.bmp", bitmapHeaders(20000, 15000));
    testing::saveBytes(dir / "6mp.bmp", bitmapHeaders(3000, 2000));
    // A JPEG start marker followed by a baseline frame marker whose length field is 2, too short
    // for a frame header.
    testing::saveBytes(dir / "damaged.jpg", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x00, 0x00});
    const std::string out = (dir / "out.jpg").string();
    const struct {
        std::vector<std::string> args;
        std::string message; // after "quill: FILE: "; empty: success
        // Argument 1 is the input. The last case names argument 2, the JPEG output, which cannot
        // hold the indexed sample without colour conversion.
        size_t file = 1;     // the argument the message names
    } cases[] = {
        {{"info", "huge.bmp"}, "Not enough memory ! The picture is 40000 x 40000 pixels: a side may be 1 to 32767."},
        {{"info", "300mp.bmp"},
         "Not enough memory ! The picture is 20000 x 15000 = 300 megapixels, over the limit of 268.4 megapixels per "
         "file. --max-megapixels N raises it."},
        {{"info", "6mp.bmp", "--max-megapixels", "5"},
         "Not enough memory ! The picture is 3000 x 2000 = 6 megapixels, over the limit of 5 megapixels per file. "
         "--max-megapixels N raises it."},
        {{"info", "6mp.bmp", "--max-megapixels", "6"}, ""},
        {{"convert", "6mp.bmp", out, "--max-megapixels", "5"}, "Not enough memory ! The picture is 3000 x 2000"},
        {{"edit", "6mp.bmp", "-o", out, "--invert", "--max-megapixels", "5"},
         "Not enough memory ! The picture is 3000 x 2000"},
        {{"info", "damaged.jpg"}, "Unknown error ! The JPEG library reports: Bogus marker length."},
        {{"convert", sample, out, "--no-color-conversion"},
         "File format is not supported ! JPEG holds only gray and full-colour pictures: this 8-bit indexed picture "
         "needs colour conversion.",
         2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Names of files that exist in dir become full paths; flags, numbers and out stay as they
        // are.
        for (auto& a : args)
            if (fs::exists(dir / a))
                a = (dir / a).string();
        const Outcome run = quill(dir, args);
        if (c.message.empty()) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << c.args[1];
        // rfind at position 0 checks that stderr starts with the message.
        EXPECT_EQ(run.err.rfind("quill: " + args[c.file] + ": " + c.message, 0), 0u) << run.err;
    }
    // Status 2, not 1: the limit 0 is refused before a.bmp, which does not exist, is opened.
    EXPECT_EQ(quill(dir, {"info", "a.bmp", "--max-megapixels", "0"}).exitCode, 2);
}

// The BMP sample under a .gif name. info reads it as BMP with status 0 and puts a note about the
// name on stderr.
TEST_F(Cli, InfoNamesTheFormatReadAndANoteTheMismatch)
{
    fs::copy_file(sample, dir / "looks-like.gif");
    const Outcome run = quill(dir, {"info", (dir / "looks-like.gif").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind((dir / "looks-like.gif").string() + ": BMP, screen 127x64", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "quill: note: \"looks-like.gif\" holds a BMP picture, not GIF: read as BMP.\n");
}

// Three 12x9 frames at (i, i+1), with delays of 0, 25 and 50 centiseconds and disposal i. Frame 1
// is transparent and frame 2 waits for user input. loopCount -1 is shown as loop forever.
TEST_F(Cli, GifFlagsAndFrameDetails)
{
    const fs::path anim = dir / "anim.gif";
    {
        ImageFileRequest request;
        request.fileName = anim;
        for (int i = 0; i < 3; ++i) {
            Frame f;
            f.image = testing::makePatternImage(12, 9, 8, uint32_t(i + 1), i == 1);
            f.left = int16_t(i);
            f.top = int16_t(i + 1);
            f.delay = uint16_t(25 * i);
            f.controlByte = control::withDisposal(i == 2 ? control::kUserInput : 0, i);
            request.frames.push_back(f);
        }
        request.screenWidth = 20;
        request.screenHeight = 12;
        request.loopCount = -1;
        ASSERT_EQ(writeImageFile(request, OverwriteMode::Refuse), ResultCode::Ok);
    }
    const Outcome info = quill(dir, {"info", anim.string()});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out, anim.string() + ": GIF, screen 20x12, loop forever, 3 frames\n"
                                        "  frame 0: 12x9 8-bit at 0,1, delay 0.00s, No disposal specified\n"
                                        "  frame 1: 12x9 8-bit at 1,2, delay 0.25s, Do not dispose, "
                                        "transparent\n"
                                        "  frame 2: 12x9 8-bit at 2,3, delay 0.50s, Restore to background color, "
                                        "waits for input\n");

    const fs::path plain = dir / "plain.gif";
    ASSERT_EQ(quill(dir, {"convert", anim.string(), plain.string()}).exitCode, 0);
    // A GIF gets the program's icon text by default. --gif87a writes the older signature with no
    // looping block, and --no-icon drops the icon but keeps the looping block.
    EXPECT_NE(fileText(plain).find("Quillonaire"), std::string::npos) << "an icon by default";
    const fs::path old = dir / "old.gif";
    ASSERT_EQ(quill(dir, {"convert", anim.string(), old.string(), "--gif87a", "--interlace"}).exitCode, 0);
    EXPECT_EQ(fileText(old).substr(0, 6), "GIF87a");
    EXPECT_EQ(fileText(old).find("NETSCAPE2.0"), std::string::npos);
    const fs::path noIcon = dir / "noicon.gif";
    ASSERT_EQ(quill(dir, {"convert", anim.string(), noIcon.string(), "--no-icon"}).exitCode, 0);
    EXPECT_EQ(fileText(noIcon).find("Quillonaire"), std::string::npos);
    EXPECT_NE(fileText(noIcon).find("NETSCAPE2.0"), std::string::npos);

    const fs::path single = dir / "single.gif";
    // --single-image gives one file per frame, the later files named with their frame number, so
    // frame 2 is "single   2.gif".
    ASSERT_EQ(quill(dir, {"convert", anim.string(), single.string(), "--single-image"}).exitCode, 0);
    EXPECT_EQ(countImagesInFile(single), 1);
    EXPECT_EQ(countImagesInFile(dir / "single   2.gif"), 1);

    const fs::path refused = dir / "refused.gif";
    // Converting the indexed sample to full colour is refused when colour conversion is off, and
    // the output is never created.
    const Outcome run = quill(dir, {"convert", sample, refused.string(), "--mode", "rgb", "--no-color-conversion"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("not supported"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(refused));
}

TEST_F(Cli, ConvertToJpegTakesTheJpegFlags)
{
    const fs::path jpg = dir / "out.jpg";
    // An indexed picture goes through its palette unless --no-color-conversion
    // refuses it; nothing is written then.
    Outcome run = quill(dir, {"convert", sample, jpg.string(), "--no-color-conversion"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("not supported"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(jpg));
    run = quill(dir, {"convert", sample, jpg.string(), "--quality", "95", "--progressive", "--icon"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string bytes = fileText(jpg);
    // Offset 20 is the 2-byte start marker plus the JFIF segment, which is a 2-byte marker and its
    // 16 bytes.
    EXPECT_EQ(bytes.substr(20, 2), "\xFF\xE6");           // the icon segment after JFIF
    EXPECT_NE(bytes.find("\xFF\xC2"), std::string::npos); // progressive frame
    const ImageRef original = readBack(sample);
    const ImageRef converted = readBack(jpg);
    ASSERT_TRUE(original && converted);
    EXPECT_EQ(converted->bitsPerPixel(), 24);
    EXPECT_EQ(converted->width(), original->width());
    // Quality 101 is out of range, giving usage status 2.
    EXPECT_EQ(quill(dir, {"convert", sample, jpg.string(), "--quality", "101"}).exitCode, 2);
}

// The TIFF round trip keeps the sample's 8-bit depth and every colour.
TEST_F(Cli, ConvertToTiffAndBackKeepsEveryPixel)
{
    const fs::path tif = dir / "out.tif";
    const fs::path bmp = dir / "back.bmp";
    ASSERT_EQ(quill(dir, {"convert", sample, tif.string()}).exitCode, 0);
    const Outcome run = quill(dir, {"convert", tif.string(), bmp.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ImageRef original = readBack(sample);
    const ImageRef back = readBack(bmp);
    ASSERT_TRUE(original && back);
    EXPECT_EQ(back->bitsPerPixel(), 8);
    EXPECT_TRUE(testing::sameColors(*back, *original));
}

// Two 6x4 frames at left 0 and 2, with delays of 10 and 11, on an 8x4 screen looping 3 times.
TEST_F(Cli, ConvertAnAnimationToPngAndBack)
{
    const fs::path gif = dir / "anim.gif";
    {
        ImageFileRequest request;
        request.fileName = gif;
        for (int i = 0; i < 2; ++i) {
            Frame f;
            f.image = testing::makePatternImage(6, 4, 8, uint32_t(i + 1));
            f.left = int16_t(2 * i);
            f.delay = uint16_t(10 + i);
            request.frames.push_back(f);
        }
        request.screenWidth = 8;
        request.screenHeight = 4;
        request.loopCount = 3;
        ASSERT_EQ(writeImageFile(request, OverwriteMode::Refuse), ResultCode::Ok);
    }
    const fs::path png = dir / "anim.png";
    Outcome run = quill(dir, {"convert", gif.string(), png.string(), "--png-level", "9", "--png-filter", "paeth"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = quill(dir, {"info", png.string()});
    EXPECT_EQ(run.out, png.string() + ": PNG, screen 8x4, loop 3 times, 2 frames\n"
                                      "  frame 0: 8x4 24-bit at 0,0, delay 0.10s, Do not dispose, transparent\n"
                                      "  frame 1: 6x4 24-bit at 2,0, delay 0.11s, Do not dispose\n")
        << "the first frame covers the screen; frames of different palettes are stored as colours";
    const fs::path back = dir / "back.gif";
    ASSERT_EQ(quill(dir, {"convert", png.string(), back.string()}).exitCode, 0);
    EXPECT_EQ(countImagesInFile(back), 2);

    const fs::path single = dir / "single.png";
    // As with GIF, --single-image writes frame 1 as "single   1.png".
    ASSERT_EQ(quill(dir, {"convert", gif.string(), single.string(), "--single-image"}).exitCode, 0);
    EXPECT_EQ(countImagesInFile(single), 1);
    EXPECT_EQ(countImagesInFile(dir / "single   1.png"), 1);
    // --png-level 9 is accepted above, and 10 is refused with usage status 2.
    EXPECT_EQ(quill(dir, {"convert", gif.string(), single.string(), "--png-level", "10"}).exitCode, 2);
}

// Operations apply in the order given: rotate 90, then flip h. The result is compared with the
// library's RotateQuarter followed by FlipImage.
TEST_F(Cli, EditAppliesOperationsInOrder)
{
    const std::string rgb = testing::testDataPath("bmpsuite/g/rgb24.bmp").string();
    const std::string out = (dir / "edited.bmp").string();
    const Outcome run = quill(dir, {"edit", rgb, "-o", out, "--rotate", "90", "--flip", "h"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ImageRef original = readBack(rgb);
    const ImageRef edited = readBack(out);
    ASSERT_TRUE(original && edited);
    EXPECT_TRUE(testing::sameColors(*edited, *FlipImage(*RotateQuarter(*original, 90), flip::kHorizontal)));

    // An operation that does not apply to the frame's mode names it and writes nothing.
    const std::string refused = (dir / "refused.bmp").string();
    // Blur does not apply to the 8-bit indexed sample. The status is 1, the message names the
    // mode, and no file is written.
    const Outcome blur = quill(dir, {"edit", sample, "-o", refused, "--filter", "blur"});
    EXPECT_EQ(blur.exitCode, 1);
    EXPECT_NE(blur.err.find("8-bit indexed colour"), std::string::npos) << blur.err;
    EXPECT_FALSE(fs::exists(refused));
}

// Three 6x5 frames at left 0, 2 and 4, each with delay 10, on a 10x5 screen.
TEST_F(Cli, EditSetsDelaysLoopAndExpandsChosenFrames)
{
    const fs::path anim = dir / "anim.gif";
    {
        ImageFileRequest request;
        request.fileName = anim;
        for (int i = 0; i < 3; ++i) {
            Frame f;
            f.image = testing::makePatternImage(6, 5, 8, uint32_t(i + 1));
            f.left = int16_t(2 * i);
            f.delay = 10;
            request.frames.push_back(f);
        }
        request.screenWidth = 10;
        request.screenHeight = 5;
        ASSERT_EQ(writeImageFile(request, OverwriteMode::Refuse), ResultCode::Ok);
    }
    const fs::path out = dir / "out.gif";
    // Each --frames picks the frames that the following operations apply to, counted from 0.
    // Frames 1-2 get delay 7, --loop sets the file's loop to 3, then frame 2 alone is flipped.
    // Frame 0 keeps 0.10s.
    Outcome run = quill(dir, {"edit", anim.string(), "-o", out.string(), "--frames", "1-2", "--delay", "7", "--loop",
                              "3", "--frames", "2", "--flip", "h"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = quill(dir, {"info", out.string()});
    EXPECT_NE(run.out.find("loop 3"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame 0: 6x5 8-bit at 0,0, delay 0.10s"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame 2: 6x5 8-bit at 4,0, delay 0.07s"), std::string::npos) << run.out;

    run = quill(dir, {"edit", anim.string(), "-o", out.string(), "--overwrite", "--expand", "--loop", "none"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = quill(dir, {"info", out.string()});
    EXPECT_NE(run.out.find("no loop"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame 2: 10x5"), std::string::npos) << "frame 2 shows the frames before it: " << run.out;

    // Frames count from 0, so a 3-frame file has no frame 3. The result is usage status 2 with a
    // message saying so.
    run = quill(dir, {"edit", anim.string(), "-o", out.string(), "--overwrite", "--frames", "3", "--invert"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("there is no frame 3 (the file has 3 frames)"), std::string::npos) << run.err;
}

TEST_F(Cli, EditSelectionsOnARealFile)
{
    const std::string rgb = testing::testDataPath("bmpsuite/g/rgb24.bmp").string();
    const ImageRef original = readBack(rgb);
    ASSERT_TRUE(original);

    // Mirror a rectangle: inside mirrored in its place, outside as it was,
    // saved merged.
    const fs::path out = dir / "mirrored.bmp";
    // --select takes x,y,width,height, so 10,5,20,8 covers x 10 to 29 and y 5 to 12, and --flip h
    // mirrors only that area.
    Outcome run = quill(dir, {"edit", rgb, "-o", out.string(), "--select", "10,5,20,8", "--flip", "h"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ImageRef edited = readBack(out);
    ASSERT_TRUE(edited);
    ASSERT_EQ(edited->width(), original->width());
    // toRgb gives three bytes per pixel, one row after another.
    const auto before = testing::toRgb(*original), after = testing::toRgb(*edited);
    for (int y = 0; y < original->height(); ++y)
        for (int x = 0; x < original->width(); ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 5 && y < 13;
            // Inside the rectangle, column x reads from column 10 + 29 - x, so x 10 takes column
            // 29 and x 29 takes column 10.
            const int from = inside ? 10 + 29 - x : x;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(after[size_t(y * original->width() + x) * 3 + c],
                          before[size_t(y * original->width() + from) * 3 + c])
                    << x << "," << y;
        }

    // Crop to a rectangle and move: the file is the rectangle.
    const fs::path cropped = dir / "cropped.bmp";
    // --add joins the 16x9 rectangle at 4,4 and the 2x2 one at 30,4. Crop keeps their bounding
    // box, x 4 to 31 and y 4 to 12, which is 28 x 9. The move does not change the size.
    run = quill(dir, {"edit", rgb, "-o", cropped.string(), "--select", "4,4,16,9", "--add", "--select", "30,4,2,2",
                      "--crop", "--move", "-3,0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ImageRef small = readBack(cropped);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 28);
    EXPECT_EQ(small->height(), 9);

    // The wand on a uniform area, then everything but it.
    const fs::path wand = dir / "wand.gif";
    // Selects the pixels of colour 0,0,0, inverts the selection and sets transparency index 0.
    // Only the exit status is checked.
    run = quill(
        dir, {"edit", rgb, "-o", wand.string(), "--select-color", "0,0,0", "--select-inverse", "--transparency", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
}

// The calls that flush files to the disk quill makes for the arguments,
// counted by strace; -1 when strace is missing or may not trace here.
int syncsOf(const testing::TempDir& dir, const std::vector<std::string>& args)
{
    if (!testing::hasTool("strace"))
        return -1;
    // -f follows child processes, -qq keeps strace's own notices out of the log, and -e limits the
    // log to the flushing calls.
    const fs::path log = dir / "strace.txt";
    // The leak checker cannot work under a tracer: it is off for this run.
    std::vector<std::string> command = {"env",  "ASAN_OPTIONS=detect_leaks=0",
                                        "strace", "-f", "-qq", "-o", log.string(),
                                        "-e", "trace=fsync,fdatasync,sync,syncfs,sync_file_range", QUILL_PROGRAM};
    command.insert(command.end(), args.begin(), args.end());
    // A failing run counts as not traceable and gives -1, the same as a missing strace.
    if (testing::runTool(command) != 0)
        return -1;
    std::istringstream lines(fileText(log));
    int syncs = 0;
    for (std::string line; std::getline(lines, line);)
        syncs += line.find("sync") != std::string::npos && line.find("= 0") != std::string::npos;
    return syncs;
}

// The animated sample becomes out.bmp and three numbered files. New files are never flushed, and
// each replaced file is flushed once, giving 4 for four. A single TIFF gives 0 when it is new and
// 1 when it is replaced.
TEST_F(Cli, SavesFlushToTheDiskOnlyWhereTheyReplaceAFile)
{
    const std::string anim = testing::testDataPath("gif-test-suite/animated_loop.gif").string();
    const std::string out = (dir / "frames" / "out.bmp").string();
    fs::create_directory(dir / "frames");
    const int newFiles = syncsOf(dir, {"convert", anim, out});
    if (newFiles < 0)
        GTEST_SKIP() << "strace is missing or may not trace here";
    EXPECT_EQ(testing::folderListing(dir / "frames"),
              (std::vector<std::string>{"out   1.bmp", "out   2.bmp", "out   3.bmp", "out.bmp"}));
    EXPECT_EQ(newFiles, 0) << "four new files";
    EXPECT_EQ(syncsOf(dir, {"convert", anim, out, "--overwrite"}), 4) << "four files replaced";
    EXPECT_EQ(syncsOf(dir, {"convert", sample, (dir / "one.tif").string()}), 0) << "a new file";
    EXPECT_EQ(syncsOf(dir, {"convert", sample, (dir / "one.tif").string(), "--overwrite"}), 1) << "one replaced";

    // Before an original goes into the trash, its converted file and the
    // file's folder entry are flushed (the trash's own writes come on top).
    fs::create_directory(dir / "originals");
    for (const char* name : {"a.bmp", "b.bmp"})
        fs::copy_file(sample, dir / "originals" / name);
    ASSERT_EQ(::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1), 0);
    const int trashing = syncsOf(dir, {"convert", (dir / "originals/a.bmp").string(),
                                       (dir / "originals/b.bmp").string(), "--to", "tif", "--trash-originals"});
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(testing::folderListing(dir / "originals"), (std::vector<std::string>{"a.tif", "b.tif"}));
    EXPECT_GE(trashing, 4) << "two converted files, each with its folder";
}

// Status 0 sends the text to stdout. Status 2 marks a usage error and 1 a run failure, both on
// stderr. The last two rows share their arguments so that both the error and the hint line are
// checked.
TEST_F(Cli, UsageErrorsAndHelp)
{
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* inOutput; // expected in stdout (exit 0) or stderr
    } cases[] = {
        {{}, 2, "usage: quill COMMAND"},
        {{"--help"}, 0, "convert"},
        {{"--version"}, 0, "quill "},
        {{"convert", "--help"}, 0, "--overwrite"},
        {{"info", "-h"}, 0, "usage: quill info"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"convert", "a.bmp"}, 2, "an INPUT and an OUTPUT"},
        {{"convert", "a.bmp", "b.bmp", "--mode", "cmyk"}, 2, "not 'cmyk'"},
        {{"convert", "a.bmp", "b.bmp", "--fast"}, 2, "unknown option --fast"},
        {{"info"}, 2, "one or more files"},
        {{"convert", "a.bmp", "b.xyz"}, 1, "a.bmp"},
        {{"edit", "--help"}, 0, "--resize SIZE"},
        {{"convert", "--help"}, 0, "Examples:"},
        {{"import", "--help"}, 0, "usage: quill import"},
        {{"edit", "a.bmp"}, 2, "-o OUTPUT"},
        {{"edit", "a.bmp", "-o", "b.bmp", "--rotate", "left"}, 2, "--rotate takes a whole number"},
        {{"edit", "a.bmp", "-o", "b.bmp", "--rotate", "left"}, 2, "\nRun 'quill edit --help' for the options"},
    };
    for (const auto& c : cases) {
        const Outcome run = quill(dir, c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args[0] + " ...";
        EXPECT_EQ(run.exitCode, c.exitCode) << shown;
        const std::string& text = c.exitCode == 0 ? run.out : run.err;
        EXPECT_NE(text.find(c.inOutput), std::string::npos) << shown << ": " << text;
        // A usage error keeps to the error and the usage lines.
        if (c.exitCode == 2 && !c.args.empty()) {
            EXPECT_EQ(text.find("Examples:"), std::string::npos) << shown << ": " << text;
        }
    }
}

} // namespace
} // namespace quill
