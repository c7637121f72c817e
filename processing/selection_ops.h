// Image operations on floating selections.
//
// A selection here is not an outline: the selected pixels are lifted out of
// a frame's image into an image of their own that floats over the rest,
// which keeps a transparent hole. Selection masks are 1-bit images of the
// size of the picture selected in, bit 1 = selected.
#pragma once

#include <memory>

#include "core/frame.h"
#include "core/image_result.h"
#include "core/raster_image.h"
#include "core/result_code.h"

namespace quill {

// How a new selection combines with the one there is: Shift held when the
// gesture starts adds, Ctrl subtracts (Shift wins), otherwise it replaces.
enum class SelectionMode : int { Replace = 0, Add = 1, Subtract = 2 };

inline bool isEmptyRect(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The bounding rectangle (right and bottom exclusive) of the non-zero pixels
// of a 1-, 4-, 8- or 24-bit image (24-bit: any of the three bytes non-zero).
// An all-zero image gives the empty rectangle (0, 0, 0, 0).
Rect maskBounds(const RasterImage& plane);

// The rectangle's pixels (right and bottom exclusive) in a new image of the
// same depth, palette and mask; none (Ok) for an empty rectangle.
ImageResult cropImage(const RasterImage& image, const Rect& rect);

// A selection mask of the image's size for a rectangle (clipped to the
// image): a copy of the existing mask unless the mode replaces (or there is
// none), then every pixel inside the rectangle set to 1 where the image is
// not transparent and the mode is not Subtract, else 0. Transparent pixels
// are never selected; Subtract cuts the rectangle out.
ImageResult rectangleSelectionMask(const RasterImage& image, const Rect& rect, const RasterImage* existing,
                                   SelectionMode mode);

// A selection mask of width x height with 1 wherever the floating image is
// opaque (everywhere inside it without a mask), the floating image placed
// with its top-left at (left, top); parts outside are clipped.
ImageResult selectionMaskOf(const RasterImage& floating, int left, int top, int width, int height);

// The wand's mask: the pixels 4-connected to (x, y) whose red, green and
// blue each differ from the clicked pixel's by at most the tolerance (palette
// colours for indexed images, so two indices of one colour count alike),
// never a transparent pixel. It starts from a copy of the existing mask
// unless the mode replaces (or there is none); the filled pixels are set to
// 1, or to 0 in Subtract mode, and a pixel already as the mode would set it
// stops the fill. None (Ok) when the clicked pixel is transparent or
// outside; Memory when the mask cannot be made.
//
//     tolerance 0, click on A:   A A B        selected:  x x .
//                                B A B                   . x .
//                                A B A                   . . .   (the A at
//                                                                the corner
//                                                                touches only
//                                                                diagonally)
ImageResult similarColorMask(const RasterImage& picture, int x, int y, int tolerance, const RasterImage* existing,
                             SelectionMode mode);

// An image split by a selection mask of its size.
struct SplitSelection {
    ResultCode code = ResultCode::Ok;    // Memory when an image cannot be made
    std::unique_ptr<RasterImage> lifted; // the selected part; null when the mask selects nothing
    std::unique_ptr<RasterImage> rest;   // the image with a transparent hole where lifted was
    Rect liftedBounds;                   // where lifted lies in the image (the mask's bounds)
    Rect restBounds;                     // the bounds of what stays opaque in rest (may be empty)
};

// Lifts the selected pixels out: lifted is the image cropped to the mask's
// bounds, with a mask (opaque where the image had none) whose unselected
// pixels are transparent with colour 0 unless the whole rectangle is
// selected; rest is a copy of the image in which every selected pixel is
// transparent with colour 0. The input is not modified.
SplitSelection splitBySelection(const RasterImage& image, const RasterImage& mask);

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

// Ok, or the merge's failure (Memory, or a picture beyond the largest side).
ResultCode mergeFrameSelection(const Frame& frame, PlacedImage& out);

} // namespace quill
