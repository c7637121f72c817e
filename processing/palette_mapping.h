// The one palette-mapping engine: any image onto a given palette, with or
// without Floyd-Steinberg error diffusion.
#pragma once

#include <memory>

#include "core/image_result.h"
#include "core/progress.h"
#include "core/raster_image.h"
#include "core/result_code.h"

namespace quill {

// Accepts 1, 4, 8 and 24 bits. The result depth follows from count: up to 2
// entries 1 bit, up to 16 four bits, up to 256 eight bits, more 24 bits (the
// entries' colours are written). Its palette is the first count entries, the
// rest zero. Each pixel takes the first entry at the smallest squared RGB
// distance.
//
// Diffusion carries each pixel's error (per channel, adjusted - entry) in
// sixteenths, left to right on every row (no serpentine order):
//
//                 x                first column      last column
//         .       *   7/16            *   8/16            *
//      3/16     5/16  1/16           6/16 2/16    7/16  9/16
//
// A one-pixel-wide image keeps only the 6/16 below. The carried error is added
// as accumulator / 16 (truncated toward zero) and the sum clamped to 0...255.
//
// Mask: the result gets a mask of its own kind (byte 255/0 for 24 bits, bit
// otherwise); a transparent source pixel stays 0 and neither takes nor gives
// error. None with Ok when count <= 0; with Internal when count exceeds
// 65535; Memory, Aborted (polled once per row, with progress) as usual.
ImageResult MapToPalette(const RasterImage& source, int count, const PaletteEntry* palette, bool diffuse,
                         const Callbacks& callbacks = {});

} // namespace quill
