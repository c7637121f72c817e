/*
 * Turns a colour given on the command line into RGB: text of exactly seven characters starting
 * with '#' is read as three two-digit hex channels, and any other text is compared, ignoring case,
 * with a fixed table of names.
 */
#include "cli/color_value.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quill::cli {

namespace {

struct NamedColor {
    std::string_view name;
    RgbValue value;
};

// Some names share a value: cyan and aqua, magenta and fuchsia, gray and grey.
constexpr std::array<NamedColor, 19> kNames{{
    {"black", {0, 0, 0}},        {"white", {255, 255, 255}}, {"red", {255, 0, 0}},      {"lime", {0, 255, 0}},
    {"blue", {0, 0, 255}},       {"yellow", {255, 255, 0}},  {"cyan", {0, 255, 255}},   {"aqua", {0, 255, 255}},
    {"magenta", {255, 0, 255}},  {"fuchsia", {255, 0, 255}}, {"gray", {128, 128, 128}}, {"grey", {128, 128, 128}},
    {"silver", {192, 192, 192}}, {"maroon", {128, 0, 0}},    {"green", {0, 128, 0}},    {"navy", {0, 0, 128}},
    {"olive", {128, 128, 0}},    {"purple", {128, 0, 128}},  {"teal", {0, 128, 128}},
}};

// 0..15 for a hex digit of either case, -1 for any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

std::optional<RgbValue> parseColorValue(std::string_view text)
{
    // Only the full form: "#fff" is too short, falls through to the name lookup and matches
    // nothing.
    if (text.size() == 7 && text[0] == '#') {
        uint8_t channels[3];
        for (int i = 0; i < 3; ++i) {
            const int high = hexDigit(text[size_t(1 + 2 * i)]);
            const int low = hexDigit(text[size_t(2 + 2 * i)]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // Two digits per channel: "1a" gives 1 * 16 + 10 = 26.
            channels[i] = uint8_t(high * 16 + low);
        }
        return RgbValue{channels[0], channels[1], channels[2]};
    }
    for (const NamedColor& c : kNames)
        if (std::equal(c.name.begin(), c.name.end(), text.begin(), text.end(),
                       [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            return c.value;
    return std::nullopt;
}

} // namespace quill::cli
