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

// Hot pixel loops are compiled twice on x86-64 Linux, for the baseline and
// for AVX2, and the loader picks one for the machine. Both do the same IEEE
// double operations in the same order (AVX2 brings no fused multiply-add, and
// contraction is off anyway), so the output bytes never depend on the machine.
// Helpers called from such a loop are QUILL_INLINE so that they are compiled
// into each version.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
#define QUILL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUILL_VECTOR_CLONES
#endif
#define QUILL_INLINE [[gnu::always_inline]] inline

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
