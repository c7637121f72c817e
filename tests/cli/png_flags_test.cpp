/*
 * Tests the PNG flag group. takePngFlag reads --png-level, --png-filter and --single-image into
 * PngFlags. pngOptionsFrom maps them to export options, using level 6 and adaptive filtering when
 * they are not given, and answerPngPrompt fills only a PNG prompt. A missing or bad value fails
 * with the flag named in the message, and another group's flag comes back as "not mine".
 */
#include "cli/png_flags.h"

#include <gtest/gtest.h>

#include "tests/cli/take_flags.h"

namespace quill::cli {
namespace {

std::string parse(std::vector<std::string> args, PngFlags& flags)
{
    std::string error;
    return testing::takeEveryFlag(std::move(args), flags, takePngFlag, error) ? std::string() : error;
}

TEST(PngFlags, DefaultsFlagsAndErrors)
{
    struct Case {
        std::vector<std::string> args;
        int level;
        PngFilter filter;
        int single;
    };
    // In the last row --png-filter appears twice, and average replaces up.
    for (const Case& c : {Case{{}, 6, PngFilter::Adaptive, 0},
                          Case{{"--png-level", "0", "--png-filter", "none"}, 0, PngFilter::None, 0},
                          Case{{"--png-filter", "paeth", "--single-image", "--png-level", "9"}, 9, PngFilter::Paeth, 1},
                          Case{{"--png-filter", "up", "--png-filter", "average"}, 6, PngFilter::Average, 0}}) {
        PngFlags flags;
        ASSERT_EQ(parse(c.args, flags), "");
        const PngExportOptions o = pngOptionsFrom(flags);
        EXPECT_EQ(o.compressionLevel, c.level);
        // The options hold the filter as the enum's int16_t value.
        EXPECT_EQ(o.filter, int16_t(c.filter));
        EXPECT_EQ(o.saveSingleImage, c.single);
    }
    // Levels outside 0 to 9, a non-number, a missing value and an unknown filter name are all
    // refused.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--png-level"},
                                                                  {"--png-level", "10"},
                                                                  {"--png-level", "x"},
                                                                  {"--png-filter"},
                                                                  {"--png-filter", "best"}}) {
        PngFlags flags;
        const std::string error = parse(args, flags);
        EXPECT_NE(error.find(args[0]), std::string::npos) << error;
    }
    PngFlags flags;
    EXPECT_EQ(parse({"--quality"}, flags), "not mine: --quality");
}

TEST(PngFlags, AnswerThePngPromptOnly)
{
    PngFlags flags;
    flags.level = 2;
    PngExportPrompt png;
    png.options.saveSingleImage = 1; // as if the stored settings said so: the flags decide
    EXPECT_TRUE(answerPngPrompt(flags, png));
    EXPECT_EQ(png.options.compressionLevel, 2);
    // --single-image was not given, so the stored 1 is replaced by 0.
    EXPECT_EQ(png.options.saveSingleImage, 0);
    JpegExportPrompt jpeg;
    // A JPEG prompt is left alone, and the call returns false.
    EXPECT_FALSE(answerPngPrompt(flags, jpeg));
}

} // namespace
} // namespace quill::cli
