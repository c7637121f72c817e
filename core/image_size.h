// The one size check every reader makes after parsing a header and before
// allocating anything: sides, bytes in 64-bit arithmetic, and the number of
// pixels one file may decode to over all its frames.
#pragma once

#include <cstdint>

#include "core/result_code.h"

namespace quill {

// Pixels still allowed for the file being read. The limit comes from the host
// (Host::pixelLimitPerFile); readers add each frame they are about to create.
inline constexpr uint64_t kDefaultPixelLimit = 256ull * 1024 * 1024;

struct PixelBudget {
    uint64_t limit = kDefaultPixelLimit;
    uint64_t used = 0;
};

// Bytes an image of this size needs (rows, palette, mask), or 0 when a side is
// outside 1 .. 32767 or the depth is not 1, 4, 8 or 24.
uint64_t imageByteCount(int64_t width, int64_t height, int bitsPerPixel, bool withMask);

// Ok when an image of this size may be created, charging its pixels to the
// budget; Memory (2) when a side is outside 1 .. 32767, the depth is invalid
// or the file would exceed its pixel budget.
ResultCode checkImageSize(int64_t width, int64_t height, int bitsPerPixel, bool withMask, PixelBudget& budget);

} // namespace quill
