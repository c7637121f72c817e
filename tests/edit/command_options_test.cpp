/*
 * Tests the option prompts for indexed and bitmap conversion, resizing, rotating and canvas size.
 * ask shows a prompt through the host; when the prompt is confirmed, ask stores the edited options
 * in the host's settings and returns them. load reads a prompt's options back from settings and
 * replaces out-of-range stored values with defaults. In ScriptedHost, optionAnswers decide whether
 * each prompt is confirmed, and editOptionsWith changes the prompt before it is answered.
 */
#include "edit/command_options.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace quill::edit {
namespace {

TEST(OptionPrompts, AskShowsTheDialogAndStoresWhatIsConfirmed)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);

    host.optionAnswers = {false};
    // A declined dialog returns nothing and stores nothing, so the setting keeps its default.
    EXPECT_FALSE(ask(IndexedOptionsPrompt{}));
    ASSERT_EQ(host.optionPromptsShown, (std::vector<std::string>{"Palette Options"}));
    EXPECT_EQ(host.settings().read(settings::kIndexDither), settings::kIndexDither.defaultValue);

    // Confirmed edits are stored; the next headless run starts from them.
    host.optionAnswers = {true};
    host.editOptionsWith = [](OptionsPrompt& prompt) {
        auto& record = dynamic_cast<IndexedOptionsPrompt&>(prompt);
        // Pattern dither is stored as 2, as checked below.
        record.options = IndexedOptions(PaletteKind::Uniform, 8, DitherKind::Pattern);
    };
    const auto confirmed = ask(IndexedOptionsPrompt{});
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->options.dither, DitherKind::Pattern);
    EXPECT_EQ(host.settings().read(settings::kIndexDither), 2);
    host.editOptionsWith = nullptr;
    // With no edits, the prompt carries the values stored by the previous confirmation.
    const auto again = ask(IndexedOptionsPrompt{});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->options.palette, PaletteKind::Uniform);
    EXPECT_EQ(again->options.colorCount, 8);
}

TEST(OptionPrompts, LoadFallsBackToDefaultsOutsideTheRanges)
{
    MemorySettings store;
    IndexedOptionsPrompt indexed;
    indexed.load(store);
    // An empty store gives Adaptive, 256 colours and Diffusion.
    EXPECT_EQ(indexed.options.palette, PaletteKind::Adaptive);
    EXPECT_EQ(indexed.options.colorCount, 256);
    EXPECT_EQ(indexed.options.dither, DitherKind::Diffusion);
    store.write(settings::kIndexPalette, 9);
    store.write(settings::kIndexDither, -1);
    store.write(settings::kBitmapThreshold, 255);
    store.write(settings::kBitmapDither, 2);
    // Palette 9 and dither -1 are outside their ranges and fall back to the defaults.
    indexed.load(store);
    EXPECT_EQ(indexed.options.palette, PaletteKind::Adaptive);
    EXPECT_EQ(indexed.options.dither, DitherKind::Diffusion);
    BitmapOptionsPrompt bitmap;
    bitmap.load(store);
    // The stored threshold 255 is not used, and the threshold loads as 128.
    EXPECT_EQ(bitmap.options.threshold, 128);
    EXPECT_EQ(bitmap.options.method, BitmapMethod::PatternDither);
}

TEST(OptionPrompts, ResizeKeepsTheAspectAndStoresItsMethodOnlyWithAChoice)
{
    MemorySettings settings;
    // The third argument true allows a choice of resampling method, and 400 x 300 sets the aspect
    // ratio.
    ResizeOptions options(400, 300, true);
    options.load(settings);
    EXPECT_TRUE(options.keepAspect);
    EXPECT_EQ(options.method, ResampleMethod::Nearest);
    options.setWidth(100);
    // 100 * 300 / 400 = 75.
    EXPECT_EQ(options.height, 75);
    options.setHeight(31);
    EXPECT_EQ(options.width, 41); // 31 * 400 / 300, truncated
    options.keepAspect = false;
    options.setWidth(7);
    // Without keepAspect, the height stays at 31.
    EXPECT_EQ(options.height, 31);
    options.setKeepAspect(true);
    // Turning keepAspect back on restores the original 400 x 300, not a size derived from the
    // width of 7.
    EXPECT_EQ(options.width, 400);
    EXPECT_EQ(options.height, 300);
    options.method = ResampleMethod::Natural;
    options.store(settings);
    // Natural is stored as 4.
    EXPECT_EQ(settings.read(settings::kResizeMethod), 4);

    // An image without a method choice keeps the stored method untouched.
    ResizeOptions indexed(10, 10, false);
    indexed.load(settings);
    // The method loads as Nearest here despite the stored 4.
    EXPECT_EQ(indexed.method, ResampleMethod::Nearest);
    indexed.keepAspect = false;
    indexed.store(settings);
    EXPECT_EQ(settings.read(settings::kResizeMethod), 4);
    // keepAspect is still written, as 0.
    EXPECT_EQ(settings.read(settings::kResizeKeepAspect), 0);
}

TEST(OptionPrompts, RotateAndCanvas)
{
    MemorySettings settings;
    RotateOptions rotate;
    rotate.load(settings);
    EXPECT_TRUE(rotate.clockwise);
    rotate.clockwise = false;
    rotate.angle = 30;
    // Counterclockwise makes the 30 degree angle negative.
    EXPECT_EQ(rotate.signedAngle(), -30);
    rotate.store(settings);
    RotateOptions again;
    again.load(settings);
    // Both direction and angle survive a store and a load.
    EXPECT_EQ(again.signedAngle(), -30);

    CanvasOptions canvas(10, 20);
    canvas.load(settings);
    EXPECT_FALSE(canvas.request.sizeToFit);
    // The canvas height comes from the constructor argument, 20.
    EXPECT_EQ(canvas.request.height, 20);
    canvas.request.sizeToFit = true;
    canvas.store(settings);
    EXPECT_EQ(settings.read(settings::kCanvasSizeToFit), 1);
}

} // namespace
} // namespace quill::edit
