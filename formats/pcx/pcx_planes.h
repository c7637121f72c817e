// The three byte planes (red, green, blue) of a 24-bit PCX row and the
// image's packed pixels, converted 16 pixels at a time where the processor
// has byte shuffles.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quill::pcx {

// Whether the processor has SSSE3 and POPCNT (the shuffles and bit counts of
// the fast row coders).
bool hasShuffles();

// Pixels rgb[0 .. 3 * count) into red, green and blue[0 .. count).
void splitRgbPlanes(const uint8_t* rgb, size_t count, uint8_t* red, uint8_t* green, uint8_t* blue);
// The reverse: red, green and blue[0 .. count) into rgb[0 .. 3 * count).
void mergeRgbPlanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue, size_t count, uint8_t* rgb);

} // namespace quill::pcx
