/*
 * Tests the GIF flag group in two steps. First, takeGifFlag reads words from an ArgReader into
 * GifFlags and returns NotMine for words it does not know. Then applyGifFlags writes the collected
 * flags into a GIF prompt's options, or into bare GifExportOptions, and refuses prompts of other
 * types. describeFrames turns a request's screen size, loop count and per-frame details into text
 * lines.
 */
#include "cli/gif_flags.h"

#include <gtest/gtest.h>

#include "cli/frame_info.h"
#include "tests/support/image_helpers.h"

namespace quill::cli {
namespace {

TEST(GifFlags, FlagsAnswerTheOptionsPromptAndLeaveTheRest)
{
    std::vector<std::string> words{"--gif87a",       "--interlace",           "--no-icon",
                                   "--single-image", "--no-color-conversion", "--colors"};
    ArgReader args(words);
    GifFlags flags;
    std::string error;
    // The first five words are value-less GIF flags and are each taken; --colors belongs to
    // another group, so the sixth call must return NotMine.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(takeGifFlag(args.next(), args, flags, error), FlagResult::Taken);
    EXPECT_EQ(takeGifFlag(args.next(), args, flags, error), FlagResult::NotMine);

    GifExportPrompt prompt;
    // The prompt is passed as its base type, so the call has to check the prompt's kind; it
    // returns true because this prompt is a GIF one.
    ASSERT_TRUE(applyGifFlags(flags, static_cast<OptionsPrompt&>(prompt)));
    EXPECT_EQ(prompt.options.subType, 0);
    EXPECT_EQ(prompt.options.interlace, 1);
    EXPECT_EQ(prompt.options.createIcon, 0);
    EXPECT_EQ(prompt.options.saveSingleImage, 1);
    EXPECT_EQ(prompt.options.colorConversion, 0);

    // Only interlace is set, so the other options keep their defaults: GIF89a as subType 1 and the
    // icon on.
    GifFlags some;
    some.interlace = 1;
    GifExportOptions defaults;
    applyGifFlags(some, defaults);
    EXPECT_EQ(defaults.subType, 1) << "GIF89a unless asked otherwise";
    EXPECT_EQ(defaults.createIcon, 1);
    EXPECT_EQ(defaults.interlace, 1);

    JpegExportPrompt jpeg;
    // The same flags do not answer a JPEG prompt, and the call returns false.
    EXPECT_FALSE(applyGifFlags(flags, static_cast<OptionsPrompt&>(jpeg)));
}

TEST(GifFlags, FrameDetails)
{
    ImageFileRequest request;
    request.screenWidth = 20;
    request.screenHeight = 10;
    // A loop count of -1 shows as "loop forever"; the 3 set further down shows as "loop 3 times".
    request.loopCount = -1;
    Frame a;
    a.image = testing::makePatternImage(20, 10, 8);
    // Delays count hundredths of a second: 125 prints as 1.25s and frame 1's 7 as 0.07s.
    a.delay = 125;
    a.controlByte = control::withDisposal(0, control::kRestoreBackground);
    Frame b;
    b.image = testing::makePatternImage(3, 4, 4, 1, true);
    b.left = 5;
    b.top = 6;
    b.delay = 7;
    // The disposal word comes first, followed by "transparent" and "waits for input" for the two
    // flag bits.
    b.controlByte = control::withDisposal(control::kUserInput | control::kTransparent, control::kDoNotDispose);
    request.frames = {a, b};
    EXPECT_EQ(describeFrames(request),
              "screen 20x10, loop forever, 2 frames\n"
              "frame 0: 20x10 8-bit at 0,0, delay 1.25s, Restore to background color\n"
              "frame 1: 3x4 4-bit at 5,6, delay 0.07s, Do not dispose, transparent, waits for input\n");
    request.loopCount = 3;
    request.frames.resize(1);
    EXPECT_EQ(describeFrames(request).substr(0, 34), "screen 20x10, loop 3 times, 1 fram");
}

} // namespace
} // namespace quill::cli
