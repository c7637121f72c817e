/*
 * Converts between packed 24-bit pixels and three separate byte planes, in both directions. On
 * x86-64 with GCC or Clang, a vector path handles 16 pixels per step with byte shuffles whose
 * controls are computed at compile time. It runs only when the processor reports the needed
 * features. splitRgbPlanes and mergeRgbPlanes let the vector path do the whole 16-pixel blocks and
 * finish the remaining pixels, or all of them where it is absent, with a plain loop. hasShuffles
 * checks the processor once and keeps the answer.
 */
#include "formats/pcx/pcx_planes.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILL_PCX_SHUFFLES 1
#include <immintrin.h>
#endif

namespace quill::pcx {

#ifdef QUILL_PCX_SHUFFLES
namespace {

// Shuffle controls between three 16-byte vectors of packed pixels (bytes
// 0 .. 47, byte s is channel s % 3 of pixel s / 3) and one vector of each
// plane (byte x of plane c is channel c of pixel x). 0x80 gives a zero.
struct PlaneShuffles {
    alignas(16) uint8_t split[3][3][16]; // [plane][pixel vector]: plane lanes from that vector
    alignas(16) uint8_t merge[3][3][16]; // [pixel vector][plane]: pixel lanes from that plane
};
constexpr PlaneShuffles makePlaneShuffles()
{
    PlaneShuffles t{};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int j = 0; j < 16; ++j) {
                const int fromPixels = 3 * j + a; // plane a, lane j: packed byte
                // Plane a = 1, lane j = 6 needs packed byte 19, which is byte 3 of vector 1. So
                // split[1][1][6] = 3, and the other two vectors give 0x80 zeros there. OR-ing the
                // three shuffles assembles the plane.
                t.split[a][b][j] = fromPixels / 16 == b ? uint8_t(fromPixels % 16) : 0x80;
                const int packed = 16 * a + j; // pixel vector a, lane j
                // Pixel vector a = 1, lane j = 2 is packed byte 18, channel 0 of pixel 6, so
                // merge[1][0][2] = 6.
                t.merge[a][b][j] = packed % 3 == b ? uint8_t(packed / 3) : 0x80;
            }
    return t;
}
// The table is constexpr, so it is built at compile time. The alignas(16) rows meet the aligned
// load in shuffled.
constexpr PlaneShuffles kShuffles = makePlaneShuffles();

__attribute__((target("ssse3"))) inline __m128i shuffled(__m128i v, const uint8_t (&control)[16])
{
    // _mm_load_si128 requires a 16-byte-aligned control, which the alignas on each table row
    // gives.
    return _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(control)));
}

__attribute__((target("ssse3"))) size_t splitShuffled(const uint8_t* rgb, size_t count, uint8_t* red,
                                                      uint8_t* green, uint8_t* blue)
{
    uint8_t* planes[3] = {red, green, blue};
    size_t x = 0;
    // Each step reads 48 bytes of rgb and writes 16 bytes of each plane. The return value is the
    // number of pixels done, a multiple of 16: 32 for count 40.
    for (; x + 16 <= count; x += 16) {
        const __m128i v[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * x)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * x + 16)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * x + 32))};
        for (int c = 0; c < 3; ++c) {
            const __m128i plane = _mm_or_si128(
                _mm_or_si128(shuffled(v[0], kShuffles.split[c][0]), shuffled(v[1], kShuffles.split[c][1])),
                shuffled(v[2], kShuffles.split[c][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[c] + x), plane);
        }
    }
    return x;
}

__attribute__((target("ssse3"))) size_t mergeShuffled(const uint8_t* red, const uint8_t* green,
                                                      const uint8_t* blue, size_t count, uint8_t* rgb)
{
    size_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i p[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(red + x)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + x)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + x))};
        for (int v = 0; v < 3; ++v) {
            const __m128i pixels = _mm_or_si128(
                _mm_or_si128(shuffled(p[0], kShuffles.merge[v][0]), shuffled(p[1], kShuffles.merge[v][1])),
                shuffled(p[2], kShuffles.merge[v][2]));
            // Vector v holds bytes 16v .. 16v + 15 of this block's 48 packed bytes.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 3 * x + 16 * v), pixels);
        }
    }
    return x;
}

} // namespace

bool hasShuffles()
{
    // A function-local static, initialized on the first call only, so the processor is queried
    // once.
    static const bool supported = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    return supported;
}
#else
// Without the vector path, both conversions run only their plain loops.
bool hasShuffles() { return false; }
#endif

void splitRgbPlanes(const uint8_t* rgb, size_t count, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    size_t x = 0;
#ifdef QUILL_PCX_SHUFFLES
    if (hasShuffles())
        x = splitShuffled(rgb, count, red, green, blue);
#endif
    // Finishes the pixels the vector path left, 8 of 40 for example, or all of them when it did
    // not run.
    for (; x < count; ++x) {
        red[x] = rgb[3 * x];
        green[x] = rgb[3 * x + 1];
        blue[x] = rgb[3 * x + 2];
    }
}

void mergeRgbPlanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue, size_t count, uint8_t* rgb)
{
    size_t x = 0;
#ifdef QUILL_PCX_SHUFFLES
    if (hasShuffles())
        x = mergeShuffled(red, green, blue, count, rgb);
#endif
    for (; x < count; ++x) {
        rgb[3 * x] = red[x];
        rgb[3 * x + 1] = green[x];
        rgb[3 * x + 2] = blue[x];
    }
}

} // namespace quill::pcx
