/*
 * Checks parseColorValue on "#rrggbb" hex and on colour names, both matched without regard to
 * letter case; short hex, non-hex digits, unknown names and empty text all yield no value.
 */
#include "cli/color_value.h"

#include <gtest/gtest.h>

namespace quill::cli {
namespace {

TEST(ParseColorValue, HexAndNames)
{
    struct Case {
        const char* text;
        std::optional<RgbValue> want;
    };
    const Case cases[] = {
        {"#ff8000", RgbValue{255, 128, 0}},
        {"#0A0b0C", RgbValue{10, 11, 12}},
        {"white", RgbValue{255, 255, 255}},
        {"Red", RgbValue{255, 0, 0}},
        {"green", RgbValue{0, 128, 0}},
        {"lime", RgbValue{0, 255, 0}},
        {"#ff80", std::nullopt},
        {"#gg0000", std::nullopt},
        {"reddish", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto have = parseColorValue(c.text);
        ASSERT_EQ(bool(have), bool(c.want)) << c.text;
        if (have) {
            // The channels are compared one by one.
            EXPECT_TRUE(have->red == c.want->red && have->green == c.want->green && have->blue == c.want->blue)
                << c.text;
        }
    }
}

} // namespace
} // namespace quill::cli
