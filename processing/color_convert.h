// Colour mode conversions: to full colour, to grayscale, colour inversion,
// and the mask copy every conversion ends with.
//
// Every routine reads its source and never changes it; it returns a new image
// the caller owns, or none: with Ok when there is nothing to do, Aborted when
// the abort callback asked to stop (the partial result is freed), Memory when
// the result cannot be allocated. Abort is polled and progress (rows done,
// height) reported once per row.
#pragma once

#include <memory>

#include "core/image_result.h"
#include "core/progress.h"
#include "core/raster_image.h"
#include "core/result_code.h"

namespace quill {

// Accepts 1, 4 and 8 bits: each pixel becomes its palette colour in a 24-bit
// image of the same size. A mask is copied as a byte mask (255 / 0).
// A 24-bit source gives none with Ok (nothing to do).
ImageResult ConvertToFullColor(const RasterImage& source, const Callbacks& callbacks = {});

// Accepts 1, 4, 8 and 24 bits: an 8-bit image whose pixel is the luminance
// (3R + 6G + B) / 10 of the source colour and whose palette is the gray ramp
// (entry i = (i, i, i)). A mask is copied as a bit mask. An 8-bit source that
// already has the gray ramp gives none with Ok.
ImageResult ConvertToGrayscale(const RasterImage& source, const Callbacks& callbacks = {});

// Accepts 1, 4, 8 and 24 bits; same mode and size. 4-bit images and 8-bit
// images without the gray ramp get every palette entry complemented
// (255 - value) with the pixels unchanged; 1-bit images flip their pixels,
// gray 8-bit and 24-bit images complement their pixel bytes, keeping the
// palette. The mask is copied unchanged.
ImageResult InvertColors(const RasterImage& source, const Callbacks& callbacks = {});

// Gives result (same size as source) a mask copied from the source's: a byte
// mask for a 24-bit result (255 opaque, 0 transparent), a bit mask otherwise;
// any non-zero source value counts as opaque. Does nothing when the source has
// no mask. Returns Ok, Aborted (per-row abort poll; the result's mask is then
// released) or Memory.
ResultCode CopyMaskInto(const RasterImage& source, RasterImage& result, const Callbacks& callbacks = {});

} // namespace quill
