// Threshold matrices of the ordered ("pattern") dithers. Rows are y mod n,
// columns x mod n, stored row-major.
#pragma once

#include <array>
#include <cstdint>

namespace quill {

// The 8x8 Bayer order scaled by 4: values 0, 4, ..., 252, each once. Used by
// the 1-bit pattern dither and by the 4-bit dither onto the eight corners.
inline constexpr std::array<uint8_t, 64> M8 = {
    0,   192, 48,  240, 12,  204, 60,  252, //
    128, 64,  176, 112, 140, 76,  188, 124, //
    32,  224, 16,  208, 44,  236, 28,  220, //
    160, 96,  144, 80,  172, 108, 156, 92,  //
    8,   200, 56,  248, 4,   196, 52,  244, //
    136, 72,  184, 120, 132, 68,  180, 116, //
    40,  232, 24,  216, 36,  228, 20,  212, //
    168, 104, 152, 88,  164, 100, 148, 84,  //
};

// 4x4 thresholds 0 ... 45 for the steps of 51 between the levels of the
// 6x6x6 colour cube. The maximum, 45, stays below 50: a value 50 above a
// level always rounds up.
inline constexpr std::array<uint8_t, 16> M4 = {
    0,  38, 10, 45, //
    25, 12, 35, 22, //
    6,  44, 3,  43, //
    32, 19, 28, 16, //
};

} // namespace quill
