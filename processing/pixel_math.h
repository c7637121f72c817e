// Floating-point helpers of the pixel code: angles, and turning doubles back
// into integers.
//
// Sums that are whole numbers in exact arithmetic often come out a hair
// below in doubles: 255 * (0.3 + 0.7) may be 254.99999999999997. Truncating
// that loses a whole level (an opaque image rotated by 30 degrees would show
// scattered 254s), so every truncation of a double in the pixel code first
// moves the value 1e-9 away from zero. No genuine sample value lies that close
// below an integer, so nothing else changes.
#pragma once

#include <cmath>
#include <cstdint>

namespace quill {

// Degrees to radians as the rotation and emboss code compute them.
inline constexpr double kDegreesToRadians = 0.01745327777777778;

inline constexpr double kTruncateTolerance = 1e-9;

// Truncation toward zero, tolerant of rounding error.
inline double truncTolerant(double v) { return std::trunc(v < 0 ? v - kTruncateTolerance : v + kTruncateTolerance); }

// Rounding half away from zero (add 0.5 to a positive value, subtract it from
// a non-positive one, then truncate), tolerant of rounding error.
inline long roundHalfAway(double v)
{
    return long(v > 0 ? v + 0.5 + kTruncateTolerance : v - 0.5 - kTruncateTolerance);
}

// A sample clamped to 0 .. 255 and truncated toward zero. NaN gives 0.
inline uint8_t clampToByte(double v)
{
    v += kTruncateTolerance;
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    return uint8_t(v);
}

} // namespace quill
