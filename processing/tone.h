// Tone adjustments: brightness and contrast through one lookup table, and
// transparency by scaling the mask.
//
// Both follow the preview pattern: the caller makes a working copy once, and
// every change recomputes the copy from the untouched source, optionally only
// inside a region (the part the preview shows).
#pragma once

#include "core/image_result.h"
#include "core/raster_image.h"
#include "core/result_code.h"
#include <array>
#include <cstdint>

namespace quill {

// Input level -> output level.
using ToneTable = std::array<uint8_t, 256>;

// Brightness and contrast, each -128 .. 128, integer arithmetic:
//   contrast <= 0: level i -> i (255 + 2C) / 255 + B - C, compressing the
//                  range toward the middle (C = -128: 128 .. 127);
//   contrast > 0:  levels below C -> 0, above 255 - C -> 255, in between
//                  stretched: (255 i - 255 C) / (255 - 2C); then + B.
// Every entry is clamped to 0 .. 255 at the end.
ToneTable BuildToneTable(int brightness, int contrast);

// Whether brightness and contrast apply: any image but 1-bit.
bool acceptsToneTable(const RasterImage& image);

// Recomputes copy (same size and depth as source) from source through the
// table: 24-bit and gray images map every channel byte of every pixel (only
// inside the region, when given, exclusive right/bottom); other indexed images
// map the blue, green and red of their palette entries and keep their pixels.
// The masks are left alone. ColorMode for 1-bit images, Internal for a copy of
// another shape.
ResultCode ApplyToneTable(const RasterImage& source, RasterImage& copy, const ToneTable& table,
                          const Rect* region = nullptr);

// A copy with brightness and contrast applied; none with the code of
// ApplyToneTable, or Memory. The caller owns the result.
ImageResult AdjustBrightnessContrast(const RasterImage& image, int brightness, int contrast);

// The transparency slider's mask table for level 0 .. 128 (64 leaves a mask
// as it is): 0 stays 0, so hidden pixels never appear; below 64 every value
// is scaled down (0: all transparent), above 64 raised toward 255 (128: every
// visible pixel fully opaque).
ToneTable BuildMaskScale(int level);

// The working copy of a transparency preview: a copy of a 24-bit image with
// a byte mask (all 255 when the source has none). None with ColorMode for
// other modes, with Memory on allocation failure.
ImageResult makeTransparencyCopy(const RasterImage& source);

// Recomputes the copy's mask from the source at the level (only inside the
// region, when given): a source without a mask gives every value
// clamp(level * 255 / 64) (255 from 64 up); a source with one maps each mask
// byte through BuildMaskScale. Pixels are not touched. ColorMode unless the
// source is 24-bit; Internal for a copy of another shape or without a mask.
ResultCode ApplyTransparency(const RasterImage& source, RasterImage& copy, int level, const Rect* region = nullptr);

// A copy with the transparency applied (always with a byte mask); the
// caller decides what a wholly opaque or wholly transparent mask means.
// None with the code of ApplyTransparency, or Memory. The caller owns the result.
ImageResult AdjustTransparency(const RasterImage& image, int level);

} // namespace quill
