// Rotation by quarter turns or by any whole number of degrees, and mirroring.
#pragma once

#include "core/image_result.h"
#include "core/raster_image.h"

namespace quill {

// An angle in whole degrees (positive clockwise) brought into 0 .. 359.
int normalizeAngle(long long degrees);

// The image rotated clockwise by the angle (normalised first). 90, 180 and
// 270 are exact quarter turns (RotateQuarter); every other angle, 0 included,
// resamples: 24-bit images bilinearly, weighting colours by opacity; 1-, 4- and
// 8-bit images by nearest neighbour, keeping their palette and indices. The
// general result always has a mask (opaque where the source covered it) and is
// trimmed to its opaque pixels; when none stays opaque the result is none
// with Ok. Any colour mode. Memory when the result cannot be allocated
// (including a rotated size beyond 32767), Internal for an empty image. The
// caller owns the result.
ImageResult RotateImage(const RasterImage& image, long long degrees);

// Exact quarter turns, clockwise; pixels and mask move without arithmetic:
//
//     source W x H        90: H x W        180: W x H       270: H x W
//       a b c               d a              f e d            c f
//       d e f               e b              c b a            b e
//                           f c                               a d
//
// Only 90, 180 and 270: any other angle gives none with Internal, an
// allocation failure none with Memory. Any colour mode; the palette is
// copied. The caller owns the result.
ImageResult RotateQuarter(const RasterImage& image, int degrees);

namespace flip {
inline constexpr int kVertical = 1;   // reverse the order of rows
inline constexpr int kHorizontal = 2; // reverse the pixels within each row
} // namespace flip

// A mirrored copy: rows reversed for kVertical, pixels within rows reversed
// for kHorizontal (both: a half turn). The mask is mirrored the same way.
// Any colour mode; none with Memory when the copy cannot be allocated
// (Internal for an empty image). The caller owns the result.
ImageResult FlipImage(const RasterImage& image, int axes);

// Where a rotated image goes so that its centre stays put: new left = old
// centre x - new width / 2, new top = old centre y - new height / 2, the
// centre being left + width / 2, top + height / 2 (integer halves).
struct Placement {
    int left = 0;
    int top = 0;
};
Placement keepCentre(int left, int top, int oldWidth, int oldHeight, int newWidth, int newHeight);

} // namespace quill
