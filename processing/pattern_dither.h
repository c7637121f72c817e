// Ordered ("pattern") dithers onto the uniform colour palettes.
#pragma once

#include <memory>

#include "core/image_result.h"
#include "core/progress.h"
#include "core/raster_image.h"
#include "core/result_code.h"

namespace quill {

// Accepts 1, 4, 8 and 24 bits; returns a 4-bit image on Corners8 (entries
// 8 ... 15 zero). Per channel the bit is 1 where the 8x8 ordered threshold M8
// of the pixel's cell is below the value; index = 4 bitR + 2 bitG + bitB.
// A 1-bit source keeps its indices and its two palette entries (as entries
// 0 and 1). The mask is copied (bit mask). Abort and progress once per row.
ImageResult PatternDither8(const RasterImage& source, const Callbacks& callbacks = {});

// Accepts 1, 4, 8 and 24 bits; returns an 8-bit image on Cube216 (entries
// 216 ... 255 zero). Per channel v the level is v / 51, plus one where the
// 4x4 threshold M4 of the pixel's cell is below v mod 51; index = 36 levelR
// + 6 levelG + levelB. A 1- or 4-bit source keeps its indices and its 2 or 16
// palette entries (written over the first cube entries). The mask is copied
// (bit mask). Abort and progress once per row.
ImageResult PatternDither216(const RasterImage& source, const Callbacks& callbacks = {});

} // namespace quill
