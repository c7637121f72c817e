#include "cli/gif_flags.h"

#include <gtest/gtest.h>

namespace quill::cli {
namespace {

TEST(GifFlags, FlagsAnswerTheOptionsPromptAndLeaveTheRest)
{
    std::vector<std::string> words{"--gif87a",       "--interlace",           "--no-icon",
                                   "--single-image", "--no-color-conversion", "--colors"};
    ArgReader args(words);
    GifFlags flags;
    std::string error;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(takeGifFlag(args.next(), args, flags, error), FlagResult::Taken);
    EXPECT_EQ(takeGifFlag(args.next(), args, flags, error), FlagResult::NotMine);

    GifExportPrompt prompt;
    ASSERT_TRUE(applyGifFlags(flags, static_cast<OptionsPrompt&>(prompt)));
    EXPECT_EQ(prompt.options.subType, 0);
    EXPECT_EQ(prompt.options.interlace, 1);
    EXPECT_EQ(prompt.options.createIcon, 0);
    EXPECT_EQ(prompt.options.saveSingleImage, 1);
    EXPECT_EQ(prompt.options.colorConversion, 0);

    GifFlags some;
    some.interlace = 1;
    GifExportOptions defaults;
    applyGifFlags(some, defaults);
    EXPECT_EQ(defaults.subType, 1) << "GIF89a unless asked otherwise";
    EXPECT_EQ(defaults.createIcon, 1);
    EXPECT_EQ(defaults.interlace, 1);

    JpegExportPrompt jpeg;
    EXPECT_FALSE(applyGifFlags(flags, static_cast<OptionsPrompt&>(jpeg)));
}

} // namespace
} // namespace quill::cli
