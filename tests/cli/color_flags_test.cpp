/*
 * Tests the command-line colour-mode flags in three stages: takeColorFlag parses words into
 * ColorModeFlags, finishColorFlags settles them, and applyColorMode converts an AnimatedDocument's
 * frames. The local parse helper runs the first two stages in that order, so each test sees either
 * the first failure text or an empty string. Flags start either from their defaults or from
 * colorFlagsFrom over stored settings, which later words override. Conversion tests check that
 * frames get new images, that a shared source image stays unchanged, and that a missing palette
 * file or an abort leaves every frame as loaded.
 */
#include "cli/color_flags.h"

#include <gtest/gtest.h>

#include "edit/command_options.h"
#include "formats/palette/palette_file.h"
#include "processing/fixed_palettes.h"
#include "tests/cli/take_flags.h"
#include "tests/support/image_helpers.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill::cli {
namespace {

// Reads every argument as a colour flag, then settles them; the error text
// (empty on success).
std::string parse(std::vector<std::string> words, ColorModeFlags& flags)
{
    // takeEveryFlag fills error when a word is refused or not owned; finishColorFlags runs only
    // once every word was taken, so checks that need the whole set, such as flags that need a
    // given --mode, happen there.
    std::string error;
    if (!testing::takeEveryFlag(std::move(words), flags, takeColorFlag, error))
        return error;
    return finishColorFlags(flags, error) ? std::string() : error;
}

TEST(ColorFlags, DefaultsAreTheStoredOptionDefaults)
{
    ColorModeFlags flags;
    // Only --mode is given, so every other field must come from the defaults of a fresh
    // ColorModeFlags.
    ASSERT_EQ(parse({"--mode", "indexed"}, flags), "");
    EXPECT_EQ(flags.indexed.palette, PaletteKind::Adaptive);
    EXPECT_EQ(flags.indexed.colorCount, 256);
    EXPECT_EQ(flags.indexed.dither, DitherKind::Diffusion);
    EXPECT_EQ(flags.bitmap.method, BitmapMethod::ErrorDiffusion);
    EXPECT_EQ(flags.bitmap.threshold, 128);
}

// --use-settings: the flags start from the stored options and go over them.
TEST(ColorFlags, StartFromStoredOptions)
{
    MemorySettings stored;
    edit::IndexedOptionsPrompt indexed;
    indexed.options.palette = PaletteKind::FromFile;
    indexed.options.dither = DitherKind::None;
    // store writes the prompt's options into the in-memory settings, and colorFlagsFrom reads them
    // back below.
    indexed.store(stored);
    edit::BitmapOptionsPrompt bitmap;
    bitmap.options.threshold = 90;
    bitmap.store(stored);

    ColorModeFlags flags = colorFlagsFrom(stored);
    EXPECT_EQ(flags.bitmap.threshold, 90);
    // The desktop asks for the palette file each time: the command line needs it named.
    EXPECT_EQ(parse({"--mode", "indexed"}, flags),
              "the stored palette is a file chosen each time: give --palette FILE.pal");
    // The flags are rebuilt from the stored settings because the failed parse above already
    // changed this object.
    flags = colorFlagsFrom(stored);
    ASSERT_EQ(parse({"--mode", "indexed", "--palette", "adaptive", "--colors", "16"}, flags), "");
    EXPECT_EQ(flags.indexed.palette, PaletteKind::Adaptive);
    EXPECT_EQ(flags.indexed.colorCount, 16);
    // Dither was not given on the command line, so the stored None survives while the palette and
    // count are overridden.
    EXPECT_EQ(flags.indexed.dither, DitherKind::None);
}

TEST(ColorFlags, ParsesAndSettlesCombinations)
{
    const struct {
        std::vector<std::string> words;
        PaletteKind kind;
        int colors;
        DitherKind dither;
    } cases[] = {
        {{"--mode", "indexed", "--palette", "web", "--dither", "pattern"}, PaletteKind::Web, 216, DitherKind::Pattern},
        {{"--mode", "indexed", "--palette", "uniform", "--colors", "16"},
         PaletteKind::Uniform,
         8,
         DitherKind::Diffusion},
        {{"--mode", "indexed", "--palette", "extended", "--colors", "100", "--dither", "none"},
         PaletteKind::ExtendedUniform,
         256,
         DitherKind::None},
        {{"--mode", "indexed", "--colors", "37"}, PaletteKind::Adaptive, 37, DitherKind::Diffusion},
        {{"--mode", "indexed", "--palette", "my.PAL"}, PaletteKind::FromFile, 256, DitherKind::Diffusion},
    };
    // Per the table, settling may replace the typed count: uniform with 16 ends at 8, extended
    // with 100 ends at 256, web gives 216 and a file palette 256; only the adaptive palette keeps
    // the typed 37. "my.PAL" is taken as a file, so the extension match ignores case.
    for (const auto& c : cases) {
        ColorModeFlags flags;
        // words[3] is the palette or count value, which names the failing case.
        ASSERT_EQ(parse(c.words, flags), "") << c.words[3];
        EXPECT_EQ(flags.indexed.palette, c.kind);
        EXPECT_EQ(flags.indexed.colorCount, c.colors);
        EXPECT_EQ(flags.indexed.dither, c.dither);
    }
    ColorModeFlags bitmap;
    ASSERT_EQ(parse({"--mode", "bitmap", "--bitmap-method", "threshold", "--threshold", "200"}, bitmap), "");
    EXPECT_EQ(bitmap.bitmap.method, BitmapMethod::Threshold);
    EXPECT_EQ(bitmap.bitmap.threshold, 200);
}

TEST(ColorFlags, RefusesWhatDoesNotFit)
{
    const struct {
        std::vector<std::string> words;
        const char* wantInError;
    } cases[] = {
        {{"--mode", "sepia"}, "gray, bitmap, indexed or rgb"},
        {{"--mode"}, "missing value"},
        {{"--mode", "bitmap", "--threshold", "255"}, "1 to 254"},
        {{"--mode", "indexed", "--colors", "1"}, "2 to 256"},
        {{"--mode", "indexed", "--palette", "colors.act"}, "a .pal file"},
        {{"--mode", "indexed", "--palette", "adaptive", "--dither", "pattern"}, "uniform or web"},
        {{"--mode", "indexed", "--palette", "a.pal", "--colors", "16"}, "the file sets"},
        {{"--colors", "16"}, "need --mode indexed"},
        {{"--mode", "gray", "--threshold", "9"}, "need --mode bitmap"},
    };
    // Each case only needs its expected fragment somewhere in the message, so the wording around
    // it may differ.
    for (const auto& c : cases) {
        ColorModeFlags flags;
        const std::string error = parse(c.words, flags);
        EXPECT_NE(error.find(c.wantInError), std::string::npos) << "have '" << error << "'";
    }
    ColorModeFlags flags;
    // A flag outside the colour set comes back as not owned rather than as a malformed value.
    EXPECT_EQ(parse({"--resize", "5"}, flags), "not mine: --resize");
}

// Two frames showing the same image.
void loadTwoFrames(AnimatedDocument& document, const ImageRef& image, const ImageRef& second = nullptr)
{
    // Both frames point at the same image unless a second is given, so the tests can check that
    // conversion never writes through the shared image.
    FrameList frames(2);
    frames[0].image = image;
    frames[1].image = second ? second : image;
    // The screen size is taken from the first image.
    document.load({int16_t(image->width()), int16_t(image->height()), std::move(frames), 0});
}

TEST(ColorFlags, ConvertsEveryFrameIntoNewImages)
{
    const ImageRef photo = testing::makePatternImage(12, 9, 24, 5, true);
    // The clone is a snapshot to compare against after each conversion.
    const auto before = photo->clone();
    const struct {
        std::vector<std::string> words;
        int depth;
    } cases[] = {
        {{"--mode", "gray"}, 8},
        {{"--mode", "bitmap", "--bitmap-method", "pattern"}, 1},
        {{"--mode", "indexed", "--palette", "uniform", "--colors", "8", "--dither", "pattern"}, 4},
        {{"--mode", "indexed", "--colors", "64"}, 8},
    };
    for (const auto& c : cases) {
        ColorModeFlags flags;
        ASSERT_EQ(parse(c.words, flags), "");
        AnimatedDocument document;
        loadTwoFrames(document, photo);
        ASSERT_EQ(applyColorMode(document, flags), ResultCode::Ok);
        // Both frames held the same source, so their converted images must match pixel for pixel.
        EXPECT_TRUE(testing::sameImage(*document.frames()[0].image, *document.frames()[1].image));
        for (const Frame& frame : document.frames()) {
            // Each frame must get a new image rather than having the shared one converted in
            // place.
            ASSERT_NE(frame.image, photo);
            EXPECT_EQ(frame.image->bitsPerPixel(), c.depth) << c.words[1];
            EXPECT_TRUE(frame.image->hasMask());
        }
        EXPECT_TRUE(testing::sameImage(*photo, *before)) << "the shared image changed";
    }
    // Frames already in the mode keep their image.
    ColorModeFlags rgb;
    ASSERT_EQ(parse({"--mode", "rgb"}, rgb), "");
    AnimatedDocument document;
    loadTwoFrames(document, photo);
    ASSERT_EQ(applyColorMode(document, rgb), ResultCode::Ok);
    // rgb mode on a 24-bit source is expected to leave the frame's image pointer untouched.
    EXPECT_EQ(document.frames()[0].image, photo);
}

TEST(ColorFlags, PaletteFilesAndFailures)
{
    testing::TempDir dir;
    testing::ScriptedHost host;
    ScopedHost scope(host);
    // Writes an eight-colour palette; the indexed result below is expected at 4 bits per pixel.
    ASSERT_EQ(writePaletteFile(dir / "corners.pal", Corners8.data(), 8), ResultCode::Ok);
    const ImageRef photo = testing::makePatternImage(10, 6, 24);

    ColorModeFlags flags;
    ASSERT_EQ(parse({"--mode", "indexed", "--palette", (dir / "corners.pal").string(), "--dither", "none"}, flags), "");
    AnimatedDocument document;
    loadTwoFrames(document, photo);
    ASSERT_EQ(applyColorMode(document, flags), ResultCode::Ok);
    EXPECT_EQ(document.frames()[0].image->bitsPerPixel(), 4);
    EXPECT_EQ(testing::toRgb(*document.frames()[0].image), testing::toRgb(*document.frames()[1].image));

    // Points the already-settled flags at a file that was never written, bypassing parse.
    flags.paletteFile = dir / "missing.pal";
    loadTwoFrames(document, photo);
    // Reported means the failure went to the host as a message, checked below, and the frame keeps
    // its original image.
    EXPECT_EQ(applyColorMode(document, flags), ResultCode::Reported);
    EXPECT_EQ(document.frames()[0].image, photo);
    ASSERT_FALSE(host.messages().empty());
    EXPECT_NE(host.messages().back().find("missing.pal"), std::string::npos);

    // An abort leaves every frame as it was.
    int polls = 0;
    // The callback asks to stop once it has been polled more than seven times; applyColorMode
    // takes it as its third argument.
    const Callbacks stopOnSecondFrame{[&] { return ++polls > 7; }, {}};
    ColorModeFlags gray;
    ASSERT_EQ(parse({"--mode", "gray"}, gray), "");
    const ImageRef second = photo->clone();
    // The frames now hold different images, so the checks below can tell that each one stayed in
    // place after the abort.
    loadTwoFrames(document, photo, second);
    EXPECT_EQ(applyColorMode(document, gray, stopOnSecondFrame), ResultCode::Aborted);
    EXPECT_EQ(document.frames()[0].image, photo);
    EXPECT_EQ(document.frames()[1].image, second);
}

} // namespace
} // namespace quill::cli
