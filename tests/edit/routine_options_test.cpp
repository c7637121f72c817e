/*
 * Checks how the text, shadow and optimize option prompts read their values from a settings store:
 * the defaults on an empty store, how out-of-range values are clamped, and that text options
 * written with store read back the same.
 */
#include "edit/routine_options.h"

#include <gtest/gtest.h>

namespace quill::edit {
namespace {

TEST(RoutineOptions, DefaultsAndRanges)
{
    MemorySettings store;
    TextOptionsPrompt text;
    text.load(store);
    EXPECT_EQ(text.options.pointSize, 36);
    ShadowOptionsPrompt shadow;
    shadow.load(store);
    EXPECT_EQ(shadow.options.opacity, 50);
    EXPECT_EQ(shadow.options.softness, 10);
    OptimizeOptions optimize;
    optimize.load(store);
    EXPECT_EQ(optimize.method(), OptimizeMethod::None);
    // The method stays None until the reduce setting is on, even though FrameDifferencing is the
    // choice recorded.
    EXPECT_EQ(optimize.chosenMethod, OptimizeMethod::FrameDifferencing);

    store.write(settings::kTextFontSize, 150);
    store.write(settings::kShadowRed, 300);
    store.write(settings::kShadowXOffset, -150);
    store.write(settings::kShadowSoftness, 99);
    store.write(settings::kOptimizeMethod, 7); // anything but 1 reads as 2
    store.write(settings::kOptimizeReduce, 1);
    text.load(store);
    shadow.load(store);
    optimize.load(store);
    // 150 is clamped to 100, 300 to 255, -150 to -100 and 99 to 55.
    EXPECT_EQ(text.options.pointSize, 100);
    EXPECT_EQ(shadow.options.red, 255);
    EXPECT_EQ(shadow.options.xOffset, -100);
    EXPECT_EQ(shadow.options.softness, 55);
    EXPECT_EQ(optimize.method(), OptimizeMethod::BoundingRectangle);

    // What is stored reads back.
    text.options = TextOptions{"Hi", "DejaVu Serif", 12, true, false, true, false};
    text.store(store);
    TextOptionsPrompt again;
    again.load(store);
    EXPECT_EQ(again.options.text, "Hi");
    EXPECT_EQ(again.options.fontName, "DejaVu Serif");
    EXPECT_EQ(again.options.pointSize, 12);
    EXPECT_TRUE(again.options.bold && again.options.underline && !again.options.italic);
}

} // namespace
} // namespace quill::edit
