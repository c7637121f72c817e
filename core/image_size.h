// The one size check every reader makes after parsing a header and before
// allocating anything: sides, bytes in 64-bit arithmetic, and the number of
// pixels one file may decode to over all its frames.
#pragma once

#include <cstdint>
#include <string>

#include "core/result_code.h"

namespace quill {

// Pixels still allowed for the file being read. The limit comes from the host
// (Host::pixelLimitPerFile); readers add each frame they are about to create.
inline constexpr uint64_t kDefaultPixelLimit = 256ull * 1024 * 1024;

struct PixelBudget {
    uint64_t limit = kDefaultPixelLimit;
    uint64_t used = 0;
    // Why checkImageSize last refused, for the message: which limit was hit.
    std::string refusal = {};
    bool overLimit = false; // the refusal was this limit (which the user may raise)
};

// "1600", "268.4": pixels in millions, with one decimal when it is not whole.
std::string megapixels(uint64_t pixels);

// Bytes an image of this size needs (rows, palette, mask), or 0 when a side is
// outside 1 .. 32767 or the depth is not 1, 4, 8 or 24.
uint64_t imageByteCount(int64_t width, int64_t height, int bitsPerPixel, bool withMask);

// Ok when an image of this size may be created, charging its pixels to the
// budget; Memory (2) when a side is outside 1 .. 32767, the depth is invalid
// or the file would exceed its pixel budget, with the budget's refusal saying
// which ("The picture is 40000 x 40000 pixels: a side may be at most 32767.").
ResultCode checkImageSize(int64_t width, int64_t height, int bitsPerPixel, bool withMask, PixelBudget& budget);

} // namespace quill
