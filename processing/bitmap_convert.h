// Conversion to a 1-bit black-and-white bitmap by threshold, error diffusion
// or pattern dither, all steered by one threshold level.
#pragma once

#include <memory>

#include "core/image_result.h"
#include "core/progress.h"
#include "core/raster_image.h"
#include "core/result_code.h"
#include "processing/conversion_options.h"

namespace quill {

// The dark and light gray levels that stand for black and white in the
// diffusion and pattern methods. Level 128 gives (0, 255); lower levels
// lower the light one ("brighter" result), higher levels raise the dark one:
//   level < 128:  dark = 0,                          light = level * 255 / 128
//   level >= 128: dark = (level - 128) * 255 / 127,  light = 255
struct GrayPair {
    int dark = 0;
    int light = 255;
    friend bool operator==(const GrayPair&, const GrayPair&) = default;
};
GrayPair ThresholdGrayPair(int level);

// Accepts 4, 8 and 24 bits; returns a 1-bit image with palette 0 = black,
// 1 = white, and the source's mask as a bit mask. A 1-bit source gives none
// with Ok (already a bitmap). The level is held to 1 ... 254. Gray is the
// luminance (3R + 6G + B) / 10.
//  - Threshold: white where gray > level.
//  - PatternDither: white where gray exceeds the 8x8 ordered threshold,
//    spread between the level's dark and light grays.
//  - ErrorDiffusion: the colours are mapped with error diffusion onto the two
//    grays (dark, light), per channel, masked pixels skipped (MapToPalette).
// Result codes: Ok, Aborted, Memory (see color_convert.h).
ImageResult ConvertToBitmap(const RasterImage& source, BitmapMethod method, int level, const Callbacks& callbacks = {});

} // namespace quill
