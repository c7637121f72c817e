// The fixed palettes of the indexed conversion (entries blue, green, red, 0).
//
//   Corners8     index 4r + 2g + b, r, g, b in {0, 1}: the colour (255r, 255g, 255b)
//                (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 yellow, 7 white)
//   Extended16   Corners8, then (85,0,0) (170,0,0) (0,85,0) (0,170,0) (0,0,85)
//                (0,0,170) (85,85,85) (170,170,170) as R, G, B
//   Cube216      index 36i + 6j + k, i, j, k in 0..5: (51i, 51j, 51k)
//   Extended256  Cube216, then for v = 17, 34, 68, 85, 119, 136, 170, 187, 221,
//                238 (multiples of 17 that are not multiples of 51): ten reds
//                (v,0,0), ten greens, ten blues, ten grays (v,v,v)
#pragma once

#include <array>
#include <cstdint>

#include "core/raster_image.h"

namespace quill {

namespace detail {
constexpr PaletteEntry rgbEntry(int red, int green, int blue)
{
    return PaletteEntry{uint8_t(blue), uint8_t(green), uint8_t(red), 0};
}
} // namespace detail

inline constexpr std::array<PaletteEntry, 8> Corners8 = [] {
    std::array<PaletteEntry, 8> p{};
    for (int i = 0; i < 8; ++i)
        p[size_t(i)] = detail::rgbEntry(255 * (i >> 2), 255 * ((i >> 1) & 1), 255 * (i & 1));
    return p;
}();

inline constexpr std::array<PaletteEntry, 16> Extended16 = [] {
    std::array<PaletteEntry, 16> p{};
    for (size_t i = 0; i < 8; ++i)
        p[i] = Corners8[i];
    const PaletteEntry extra[8] = {detail::rgbEntry(85, 0, 0),   detail::rgbEntry(170, 0, 0),
                                   detail::rgbEntry(0, 85, 0),   detail::rgbEntry(0, 170, 0),
                                   detail::rgbEntry(0, 0, 85),   detail::rgbEntry(0, 0, 170),
                                   detail::rgbEntry(85, 85, 85), detail::rgbEntry(170, 170, 170)};
    for (size_t i = 0; i < 8; ++i)
        p[8 + i] = extra[i];
    return p;
}();

inline constexpr std::array<PaletteEntry, 216> Cube216 = [] {
    std::array<PaletteEntry, 216> p{};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k)
                p[size_t(36 * i + 6 * j + k)] = detail::rgbEntry(51 * i, 51 * j, 51 * k);
    return p;
}();

inline constexpr std::array<PaletteEntry, 256> Extended256 = [] {
    std::array<PaletteEntry, 256> p{};
    for (size_t i = 0; i < 216; ++i)
        p[i] = Cube216[i];
    const int levels[10] = {17, 34, 68, 85, 119, 136, 170, 187, 221, 238};
    for (size_t n = 0; n < 10; ++n) {
        const int v = levels[n];
        p[216 + n] = detail::rgbEntry(v, 0, 0);
        p[226 + n] = detail::rgbEntry(0, v, 0);
        p[236 + n] = detail::rgbEntry(0, 0, v);
        p[246 + n] = detail::rgbEntry(v, v, v);
    }
    return p;
}();

} // namespace quill
