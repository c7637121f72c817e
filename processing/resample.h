// Filtered resampling: changing an image's pixel dimensions with one of four
// filter kernels, in two separable passes (horizontal, then vertical).
#pragma once

#include "core/image_result.h"
#include "core/progress.h"
#include "core/raster_image.h"
#include "core/result_code.h"

namespace quill {

// The resize dialog's choices, in order. Nearest uses point sampling
// (ResizeNearest); the others are filter kernels for ResizeFiltered.
enum class ResampleMethod : int {
    Nearest = 0,  // "Nearest neighbor"
    Linear = 1,   // "Linear": triangle, support 1
    Bilinear = 2, // "Bilinear": bell (quadratic B-spline), support 1.5
    Bicubic = 3,  // "Bicubic": cubic B-spline, support 2
    Natural = 4,  // "Natural sampling": Lanczos with 3 lobes, support 3
};

// The kernel value at distance t (in source pixels) and its support radius.
// Nearest has no kernel (value 0, support 0).
double filterValue(ResampleMethod method, double t);
double filterSupport(ResampleMethod method);

// Whether ResizeFiltered accepts the image: 24-bit, or 8-bit with a gray ramp
// palette. Other images are resized by point sampling only.
bool acceptsFilteredResize(const RasterImage& image);

// A copy of the image scaled to newWidth x newHeight (each 1 .. 32767) by the
// method's kernel: a horizontal pass into a byte plane of newWidth x source
// height, then a vertical pass into the result. Each output sample is the
// kernel-weighted mean of its contributors; with a mask, colours are weighted
// by opacity as well, so transparent pixels do not bleed into visible ones.
// Contributors beyond an edge are mirrored back into the image.
//
// Accepts 24-bit images and 8-bit gray images (palette copied); any other
// image, Nearest, or a size outside the range gives none with ColorMode (or
// Internal for a bad size). The mask, if any, is resampled with the same
// weights (a bit mask: any non-zero result is opaque). Abort gives none with
// Aborted; failed allocation none with Memory. Progress is a running count of
// passes' steps (source rows, then output columns), reported at every fourth
// step against newWidth + source height. The caller owns the result.
ImageResult ResizeFiltered(const RasterImage& image, int newWidth, int newHeight, ResampleMethod method,
                           const Callbacks& callbacks = {});

} // namespace quill
