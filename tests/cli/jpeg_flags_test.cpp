/*
 * Tests the JPEG flag group. takeJpegFlag reads quality, progressive, icon and colour conversion
 * flags into JpegFlags. jpegOptionsFrom turns them into export options, and answerJpegPrompt
 * writes them into a JPEG prompt but refuses any other prompt type. Flags that are not given fall
 * back to quality 75, colour conversion on, progressive off and no icon.
 */
#include "cli/jpeg_flags.h"

#include <gtest/gtest.h>

#include "tests/cli/take_flags.h"

namespace quill::cli {
namespace {

// Runs the flags through the group; the error text, or empty when all parse.
std::string parse(std::vector<std::string> args, JpegFlags& flags)
{
    // takeEveryFlag returns false and fills error on the first refusal, so an empty result means
    // every word was taken.
    std::string error;
    return testing::takeEveryFlag(std::move(args), flags, takeJpegFlag, error) ? std::string() : error;
}

TEST(JpegFlags, DefaultsAndFlags)
{
    struct Case {
        std::vector<std::string> args;
        int quality;
        int progressive, colorConversion, icon;
    };
    // The last two rows give both switches of a pair, and the later one decides, which here brings
    // back the default.
    for (const Case& c : {Case{{}, 75, 0, 1, 0}, Case{{"--quality", "0", "--progressive"}, 0, 1, 1, 0},
                          Case{{"--icon", "--no-color-conversion", "--quality", "100"}, 100, 0, 0, 1},
                          Case{{"--no-color-conversion", "--color-conversion"}, 75, 0, 1, 0},
                          Case{{"--icon", "--no-icon"}, 75, 0, 1, 0}}) {
        JpegFlags flags;
        ASSERT_EQ(parse(c.args, flags), "");
        const JpegExportOptions o = jpegOptionsFrom(flags);
        EXPECT_EQ(o.quality, c.quality);
        EXPECT_EQ(o.progressive, c.progressive);
        EXPECT_EQ(o.colorConversion, c.colorConversion);
        EXPECT_EQ(o.createIcon, c.icon);
    }
}

TEST(JpegFlags, BadQualityIsAnError)
{
    // A missing value, 101, -1 and a non-number are all refused, and each message names --quality;
    // 0 and 100 are accepted above.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--quality"}, {"--quality", "101"}, {"--quality", "-1"}, {"--quality", "high"}}) {
        JpegFlags flags;
        const std::string error = parse(args, flags);
        EXPECT_NE(error.find("--quality"), std::string::npos) << error;
    }
    JpegFlags flags;
    // A word from another group fails with exactly this "not mine" text instead of being skipped.
    EXPECT_EQ(parse({"--interlace"}, flags), "not mine: --interlace");
}

TEST(JpegFlags, AnswerTheJpegPromptOnly)
{
    JpegFlags flags;
    flags.quality = 40;
    flags.progressive = true;
    JpegExportPrompt jpeg;
    // As loaded from stored settings (--use-settings): the flags given decide,
    // the stored values stand for the others; colour conversion stays on.
    jpeg.options.createIcon = 1;
    jpeg.options.quality = 20;
    jpeg.options.colorConversion = 0;
    // Quality and progressive come from the flags. Icon was never given, so the stored 1 is kept,
    // while the stored colour conversion of 0 is set back to 1.
    EXPECT_TRUE(answerJpegPrompt(flags, jpeg));
    EXPECT_EQ(jpeg.options.quality, 40);
    EXPECT_EQ(jpeg.options.progressive, 1);
    EXPECT_EQ(jpeg.options.createIcon, 1);
    EXPECT_EQ(jpeg.options.colorConversion, 1);
    // Once icon is assigned, answering again replaces the stored 1 with 0, unlike the first call.
    flags.icon = false;
    EXPECT_TRUE(answerJpegPrompt(flags, jpeg));
    EXPECT_EQ(jpeg.options.createIcon, 0);
    GifExportPrompt gif;
    // A GIF prompt is not touched, and the call returns false.
    EXPECT_FALSE(answerJpegPrompt(flags, gif));
}

} // namespace
} // namespace quill::cli
