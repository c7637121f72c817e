// Building and comparing images in tests.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "core/image_result.h"
#include "core/raster_image.h"

namespace quill::testing {

// A deterministic image with varied pixels: indexed images get a palette of
// distinct colours, masked images a mask with both opaque and transparent
// (24-bit: also partial) pixels.
std::unique_ptr<RasterImage> makePatternImage(int width, int height, int bitsPerPixel, uint32_t seed = 1,
                                              bool withMask = false);

// Red, green, blue bytes of every pixel, row by row (palette looked up).
std::vector<uint8_t> toRgb(const RasterImage& image);
// Opacity of every pixel (255 without a mask).
std::vector<uint8_t> toOpacity(const RasterImage& image);

// Same size, depth, palette (indexed), pixels and mask; the first difference
// is reported as "have X, want Y".
::testing::AssertionResult sameImage(const RasterImage& have, const RasterImage& want);
// A routine's result that holds no image, for the reason wanted.
::testing::AssertionResult givesNone(const ImageResult& have, ResultCode want);
// Same size and the same colour at every pixel, each channel within tolerance.
::testing::AssertionResult sameColors(const RasterImage& have, const RasterImage& want, int tolerance = 0);
::testing::AssertionResult sameRgb(const std::vector<uint8_t>& have, const std::vector<uint8_t>& want, int width,
                                   int height, int tolerance = 0, int* largestDifference = nullptr);

} // namespace quill::testing
