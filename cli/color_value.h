// Colours on the command line: "#rrggbb" or a common name, as CSS names
// them ("black", "white", "red", "green" is (0, 128, 0), "lime" (0, 255, 0)).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quill::cli {

struct RgbValue {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// Nothing for text that is neither (names are matched without regard to case).
std::optional<RgbValue> parseColorValue(std::string_view text);

// What the colour flags say they take, for error messages.
inline constexpr const char* kColorValueHint = "#rrggbb or a colour name (black, white, red, lime, blue, ...)";

} // namespace quill::cli
