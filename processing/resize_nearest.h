// Point-sampling resize.
#pragma once

#include <memory>

#include "core/image_result.h"
#include "core/raster_image.h"

namespace quill {

// The image at a new size by point sampling: output column x takes source
// column x * width / newWidth, output row y source row y * height / newHeight
// (integer division), so enlarging by a whole factor repeats each pixel that
// many times:
//
//     source 2 x 1      new size 5 x 1
//       A B      ->       A A A B B      (columns 0 0 0 1 1)
//
// Accepts every depth (1, 4, 8, 24); the palette is copied. A mask (bits, or
// opacity bytes for 24-bit images) is sampled the same way. The input is not
// modified; the caller owns the result. None with Internal when a requested
// side is below 1 or above 32767 or the image is empty, with Memory when
// memory runs out.
ImageResult ResizeNearest(const RasterImage& image, int newWidth, int newHeight);

} // namespace quill
