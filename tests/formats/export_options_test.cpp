/*
 * Checks how the GIF, JPEG and PNG export option getters get their values. They come from built-in
 * defaults on a fresh installation, from stored settings when the format's Use Default setting is
 * 1, and from the options prompt otherwise. Each test installs its own ScriptedHost, whose
 * settings start empty and whose optionPromptsShown records the title of every prompt raised.
 * Passing true as the second argument forces the prompt even when Use Default is set, and a null
 * options pointer is then accepted. Accepting a prompt stores all of its values in settings;
 * cancelling stores nothing and leaves the caller's options untouched.
 */
#include "formats/export_options.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace quill {
namespace {

TEST(ExportOptions, FreshInstallationDefaults)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    GifExportOptions gif;
    // This value is one the defaults never produce, so the check below proves the getter overwrote
    // it.
    gif.subType = 7;
    ASSERT_TRUE(GetGifExportOptions(&gif, false));
    EXPECT_EQ(gif.subType, 1); // "GIF89a"
    EXPECT_EQ(gif.createIcon, 1);
    EXPECT_EQ(gif.interlace, 0);
    EXPECT_EQ(gif.saveSingleImage, 0);
    EXPECT_EQ(gif.colorConversion, 1);
    JpegExportOptions jpeg;
    ASSERT_TRUE(GetJpegExportOptions(&jpeg, false));
    EXPECT_EQ(jpeg.quality, 75);
    EXPECT_EQ(jpeg.progressive, 0);
    EXPECT_EQ(jpeg.colorConversion, 0);
    EXPECT_EQ(jpeg.createIcon, 0);
    // Use Default is unset on a fresh installation, so each getter raised its prompt once. Both
    // getters returned true, so a prompt with no scripted answer counts as accepted.
    EXPECT_EQ(host.optionPromptsShown, (std::vector<std::string>{"GIF Export Options", "JPEG"}));
}

TEST(ExportOptions, UseDefaultSkipsTheDialogUnlessForced)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    // With Use Default stored as 1, the getters take the other stored values, such as interlace 1
    // and quality 40, without asking.
    host.settings().write(settings::kGifUseDefault, 1);
    host.settings().write(settings::kGifInterlace, 1);
    host.settings().write(settings::kJpegUseDefault, 1);
    host.settings().write(settings::kJpegQuality, 40);
    GifExportOptions gif;
    ASSERT_TRUE(GetGifExportOptions(&gif, false));
    EXPECT_EQ(gif.interlace, 1);
    JpegExportOptions jpeg;
    ASSERT_TRUE(GetJpegExportOptions(&jpeg, false));
    EXPECT_EQ(jpeg.quality, 40);
    EXPECT_TRUE(host.optionPromptsShown.empty());

    // Forcing shows both prompts even though Use Default is stored, and no options struct is
    // needed to receive the result.
    ASSERT_TRUE(GetGifExportOptions(nullptr, true));
    ASSERT_TRUE(GetJpegExportOptions(nullptr, true));
    EXPECT_EQ(host.optionPromptsShown, (std::vector<std::string>{"GIF Export Options", "JPEG"}));
}

TEST(ExportOptions, OkStoresTheEditedValuesAndCancelStoresNothing)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    // Runs for every prompt the host shows. It edits the GIF prompt's options and its Use Default
    // box as a user would.
    host.editOptionsWith = [](OptionsPrompt& prompt) {
        auto& gif = dynamic_cast<GifExportPrompt&>(prompt);
        gif.options.subType = 0;
        gif.options.interlace = 1;
        gif.useDefault = 1;
    };
    // The first prompt is cancelled and the second is accepted.
    host.optionAnswers = {false, true};

    GifExportOptions gif;
    EXPECT_FALSE(GetGifExportOptions(&gif, false));
    EXPECT_EQ(gif.subType, 1) << "left alone on cancel";
    // Reading a missing key gives its default, so contains is what tells a stored value apart from
    // no value at all.
    auto& stored = dynamic_cast<MemorySettings&>(host.settings());
    EXPECT_FALSE(stored.contains(settings::kGifSubType.section, settings::kGifSubType.name));

    ASSERT_TRUE(GetGifExportOptions(&gif, false));
    EXPECT_EQ(gif.subType, 0);
    EXPECT_EQ(gif.interlace, 1);
    EXPECT_EQ(host.settings().read(settings::kGifSubType), 0);
    EXPECT_EQ(host.settings().read(settings::kGifUseDefault), 1);
    EXPECT_EQ(host.settings().read(settings::kGifCreateIcon), 1) << "all six values are written";
    // createIcon was never edited and its stored value equals the default, so only contains proves
    // it was written along with the rest.
    EXPECT_TRUE(stored.contains(settings::kGifCreateIcon.section, settings::kGifCreateIcon.name));
}

} // namespace
} // namespace quill

namespace quill {
namespace {

TEST(ExportOptions, PngDefaultsAndStoredValuesOutOfRange)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    PngExportOptions png;
    ASSERT_TRUE(GetPngExportOptions(&png, false));
    EXPECT_EQ(png.compressionLevel, 6);
    EXPECT_EQ(png.filter, int16_t(PngFilter::Adaptive));
    EXPECT_EQ(png.saveSingleImage, 0);
    EXPECT_EQ(host.optionPromptsShown, (std::vector<std::string>{"PNG"}));

    // The stored compression level and filter are outside their ranges. Reading them gives level
    // 12 clamped to 9 and filter 9 replaced by Adaptive, while the valid saveSingleImage value
    // passes through.
    host.settings().write(settings::kPngUseDefault, 1);
    host.settings().write(settings::kPngCompressionLevel, 12);
    host.settings().write(settings::kPngFilter, 9);
    host.settings().write(settings::kPngSaveSingleImage, 1);
    ASSERT_TRUE(GetPngExportOptions(&png, false));
    EXPECT_EQ(png.compressionLevel, 9);
    EXPECT_EQ(png.filter, int16_t(PngFilter::Adaptive));
    EXPECT_EQ(png.saveSingleImage, 1);
    EXPECT_EQ(host.optionPromptsShown.size(), 1u) << "Use Default: not asked again";
}

} // namespace
} // namespace quill
