// Image operations on floating selections.
#pragma once

#include <memory>

#include "core/frame.h"
#include "core/raster_image.h"
#include "core/result_code.h"

namespace quill {

struct MergedSelection {
    std::unique_ptr<RasterImage> image; // null when neither input exists (code Ok) or on failure
    ResultCode code = ResultCode::Ok;   // Memory when the merged image cannot be made
    // How far the merged image's origin lies left of / above the base's
    // origin (0 or negative): the frame position moves by this much.
    int dx = 0;
    int dy = 0;
};

// The base image with its floating selection, placed at (left, top) relative
// to the base, combined into one new image covering both:
//
//     left = -2, top = 1          merged (origin moved by dx = -2)
//       FFFF                        ..BBBB       F = floating
//       FFBBBB       ->             FFFFBB       B = base
//         BBBB                      FFFFBB       . = transparent
//
// 24-bit results: the selection is composited over the base with the layer
// "over" rule into a 24-bit image with a byte mask. Indexed base and
// selection of the same depth: the base's palette, pixels and mask, then each
// opaque pixel of the selection copied by index. A selection of another depth
// than an indexed base is composited as for 24-bit. A mask that ends fully
// opaque is released. With only one input the result is a copy of it.
// Inputs are not modified; the caller owns the result.
MergedSelection mergeSelection(const RasterImage* base, const RasterImage* floating, int left, int top);

// A frame's picture as one image placed on the canvas: the image with its
// floating selection merged in (mergeSelection), or whichever of the two
// exists, shared rather than copied when nothing needs merging. A frame with
// neither gives a null image.
struct PlacedImage {
    ImageRef image;
    int64_t left = 0;
    int64_t top = 0;
};

// False only when merging ran out of memory (or the merge would pass the
// largest image side).
bool mergeFrameSelection(const Frame& frame, PlacedImage& out);

} // namespace quill
