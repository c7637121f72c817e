// The files `quill edit` (and `quill convert --mode`) write, pinned byte for
// byte: a change of the layers underneath must not change what users get.
// Each row names the input, the flags and a hash of the output file (or the
// exit status and message of a refusal). A failing row prints the hash it
// has, so that a deliberate change of output is one edit of the table.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/cli/run_quill.h"
#include "tests/support/file_bytes.h"
#include "tests/support/peers.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

std::string fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

struct Case {
    const char* input; // under the test data, or "gray.tif" (copied in)
    std::vector<std::string> args;
    const char* output;      // file name in the temporary folder
    int exitCode;            // 0: the output's hash is compared
    const char* hashOrError; // the output's hash, or text the message must hold
};

const char* const kRgb = "bmpsuite/g/rgb24.bmp";
const char* const kPal8 = "bmpsuite/g/pal8.bmp";
const char* const kPal4 = "bmpsuite/g/pal4.bmp";
const char* const kPal1 = "bmpsuite/g/pal1.bmp";
const char* const kAlpha = "bmpsuite/q/rgba32.bmp";
const char* const kOutOfBounds = "gif-test-suite/animated_transparent_loop_frames_out_of_bounds.gif";
const char* const kRestorePrevious = "gif-test-suite/animated_transparent_frame_restoreprev_loop.gif";

const Case kEditCases[] = {
    {kRgb, {"--rotate", "90", "--flip", "h"}, "a.tif", 0, "6127890cb845baf3"},
    {kRgb, {"--resize", "60x30", "--method", "bicubic"}, "a.tif", 0, "1f62c8fdc0494989"},
    {kRgb, {"--resize", "200x100", "--method", "nearest"}, "a.tif", 0, "d08f25263eedd43b"},
    // Without --method a 24-bit picture is resized with lanczos.
    {kRgb, {"--resize", "200x100"}, "a.tif", 0, "792752fd35073ab8"},
    {kRgb, {"--resize", "200x100", "--method", "lanczos"}, "a.tif", 0, "792752fd35073ab8"},
    {kRgb, {"--resize", "50%"}, "a.tif", 0, "2d7fb1695c4dab8b"},
    {kRgb, {"--rotate", "30"}, "a.tif", 0, "f423c1f8ce8e533b"},
    {kRgb, {"--rotate", "-45", "--canvas", "300x300"}, "a.tif", 0, "150119e9f76aca4d"},
    {kRgb, {"--filter", "blur", "--filter", "sharpen-more"}, "a.tif", 0, "cf2ffc66f4df68f1"},
    {kRgb, {"--emboss", "135,30"}, "a.tif", 0, "794eab66eddfe074"},
    {kRgb, {"--brightness", "20", "--contrast", "30"}, "a.tif", 0, "e9dd6ca4125273c5"},
    {kRgb, {"--transparency", "32"}, "a.tif", 0, "e648579af38ab90a"},
    {kRgb, {"--invert", "--canvas", "fit"}, "a.tif", 0, "42412877c6f2ba25"},
    {kRgb, {"--canvas", "50x40"}, "a.tif", 0, "8429aab58b678087"},
    {kRgb, {"--rotate", "200", "--resize", "90x70", "--method", "linear"}, "a.gif", 0, "f722cbc52e0025b1"},
    {kPal8, {"--rotate", "270", "--invert"}, "a.bmp", 0, "6e392f04fc4b0b1d"},
    {kPal4, {"--resize", "20x90", "--flip", "v"}, "a.bmp", 0, "fa644a9c54b8f9b7"},
    {kPal1, {"--rotate", "180", "--invert"}, "a.bmp", 0, "04fde3f81ce22d78"},
    {kPal8, {"--rotate", "17"}, "a.gif", 0, "bff014e1c89a6749"},
    {"gray.tif",
     {"--resize", "40x40", "--method", "lanczos", "--filter", "blur-more", "--contrast", "-20"},
     "a.tif",
     0,
     "f13e617e198f8b26"},
    {"gray.tif", {"--emboss", "0,60", "--resize", "30x10", "--method", "bilinear"}, "a.tif", 0, "9988dc90f3b9753c"},
    {kAlpha, {"--rotate", "45", "--transparency", "100"}, "a.tif", 0, "78e74f853cef8a36"},
    {kOutOfBounds, {"--rotate", "90"}, "a.gif", 0, "56d73ced1463a44a"},
    {kOutOfBounds, {"--resize", "50x30"}, "a.gif", 0, "3c4d90ff2d057e6b"},
    {kOutOfBounds, {"--flip", "h", "--flip", "v"}, "a.gif", 0, "d2a4545e074ba3e0"},
    {kOutOfBounds, {"--rotate", "10"}, "a.gif", 0, "f497975a7edee0bd"},
    // Frames cut off by the smaller canvas keep their time as one transparent pixel.
    {kOutOfBounds, {"--canvas", "30x30"}, "a.gif", 0, "c54893700e1bd21c"},
    {kRestorePrevious, {"--invert", "--canvas", "fit"}, "a.gif", 0, "55ae61de16688ba3"},
    {kRestorePrevious, {"--resize", "7x9", "--rotate", "-90"}, "a.gif", 0, "c4b8bcaa58d16b47"},
    // Refusals: nothing is written.
    {kRgb, {"--transparency", "0"}, "a.tif", 1, "nothing is left to save: every frame became transparent"},
    {kPal8, {"--filter", "blur"}, "a.bmp", 1, "needs a 24-bit or grayscale image, not 8-bit indexed colour"},
    {kOutOfBounds, {"--transparency", "10"}, "a.gif", 1, "needs a 24-bit image, not 1-bit"},
    {kPal8,
     {"--resize", "5x5", "--method", "bicubic"},
     "a.bmp",
     1,
     "filtered resizing needs a 24-bit or grayscale image, not 8-bit indexed colour; --method nearest resizes any "
     "image"},
    {kPal1, {"--brightness", "5"}, "a.bmp", 1, "does not apply to 1-bit images, not 1-bit"},
};

const Case kConvertCases[] = {
    {kOutOfBounds, {"--mode", "gray"}, "a.gif", 0, "472703fb301a6fef"},
    {kRgb, {"--mode", "bitmap", "--bitmap-method", "pattern"}, "a.bmp", 0, "0fcf61a52eee4970"},
    {kRgb, {"--mode", "indexed", "--colors", "16"}, "a.bmp", 0, "979942edae3518ba"},
    {kPal8, {"--mode", "rgb"}, "a.tif", 0, "c5767eabe459407e"},
};

class EditOutput : public ::testing::Test {
protected:
    testing::TempDir dir;

    std::string inputPath(const char* input)
    {
        if (std::string(input) != "gray.tif")
            return testing::testDataPath(input).string();
        // The suite's name ends in ".tiff"; the copy is read by its ".tif".
        const fs::path copy = dir / "gray.tif";
        fs::copy_file(testing::testDataPath("libtiff-images/minisblack-1c-8b.tiff"), copy,
                      fs::copy_options::overwrite_existing);
        return copy.string();
    }

    void check(const char* command, const Case& c)
    {
        const fs::path out = dir / c.output;
        fs::remove(out);
        std::vector<std::string> args;
        if (std::string(command) == "edit")
            args = {"edit", inputPath(c.input), "-o", out.string()};
        else
            args = {"convert", inputPath(c.input), out.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown = std::string(command) + " " + c.input;
        for (const auto& a : c.args)
            shown += " " + a;
        const testing::Outcome run = testing::runQuill(dir, args);
        ASSERT_EQ(run.exitCode, c.exitCode) << shown << ": " << run.err;
        if (c.exitCode != 0) {
            // The message starts with the operation's flags (except for the
            // closing check of what is left to save).
            if (c.args.size() == 2 && std::string(c.hashOrError).find("left to save") == std::string::npos) {
                EXPECT_NE(run.err.find(c.args[0] + " " + c.args[1] + ": "), std::string::npos) << run.err;
            }
            EXPECT_NE(run.err.find(c.hashOrError), std::string::npos) << shown << ": " << run.err;
            EXPECT_FALSE(fs::exists(out)) << shown;
            return;
        }
        EXPECT_EQ(fnv1a(testing::fileBytes(out)), c.hashOrError) << shown;
    }
};

TEST_F(EditOutput, EditWritesThePinnedBytes)
{
    for (const Case& c : kEditCases)
        check("edit", c);
}

TEST_F(EditOutput, ConvertModeWritesThePinnedBytes)
{
    for (const Case& c : kConvertCases)
        check("convert", c);
}

} // namespace
} // namespace quill
