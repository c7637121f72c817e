// Convolution filters (blur, sharpen) and the emboss relief.
#pragma once

#include <array>
#include <memory>

#include "core/image_result.h"
#include "core/progress.h"
#include "core/raster_image.h"
#include "core/result_code.h"

namespace quill {

// Filter numbers of the four convolution filters.
enum class KernelFilter : int { Sharpen = 1, SharpenMore = 2, Blur = 3, BlurMore = 4 };

// A 5 x 5 grid of weights (row-major, top row first), a divisor and an offset.
struct ConvolutionKernel {
    std::array<int, 25> weights;
    int divisor;
    int offset;
};

// The kernel of a filter number, or null for an unknown number.
const ConvolutionKernel* kernelFor(int filterNumber);

// Whether the filters accept the image: 24-bit (each channel filtered), or
// 8-bit gray (the index is the level).
bool acceptsFilters(const RasterImage& image);

// A filtered copy (same size, mode, palette and mask). Each sample becomes
// offset + (sum + divisor / 2) / divisor, truncated toward zero, clamped to
// 0 .. 255, where the sum runs over the 5 x 5 neighbourhood with coordinates
// clamped into the image. Transparent pixels come out 0, and a transparent
// neighbour counts as the centre pixel, so hidden colours never bleed into
// visible ones. Accepts 24-bit and gray images: others give none with
// ColorMode, an unknown number none with Internal, abort none with Aborted,
// allocation failure none with Memory. Polls abort and reports (row, height)
// after each row. The caller owns the result.
ImageResult ApplyKernel(const RasterImage& image, int filterNumber, const Callbacks& callbacks = {});

// Shades one plane as a relief lit from azimuth / elevation (whole degrees,
// 0 .. 360 and 0 .. 90). Samples are sampleStep bytes apart within a row and
// rowStep bytes apart between rows. The outermost rows and columns, and flat
// places, take the background level (the light's height); the source is only
// read. With a region (exclusive right/bottom), only result samples inside it
// are written, with the same values the whole run gives them.
void EmbossPlane(int azimuth, int elevation, const uint8_t* source, uint8_t* result, int rowStep, int width, int height,
                 int sampleStep, const Rect* region = nullptr);

// Embosses the source into copy, an image of the same size and depth (the
// preview's working copy): every channel of a 24-bit image, the level of a gray
// one; the mask is left as the copy has it. False (nothing written) for other
// modes or a copy of another shape.
bool EmbossInto(const RasterImage& source, RasterImage& copy, int azimuth, int elevation, const Rect* region = nullptr);

// An embossed copy (24-bit or gray; mask and palette kept), limited to the
// region when one is given. None with ColorMode for other modes, Memory when
// the copy cannot be made. The caller owns the result.
ImageResult Emboss(const RasterImage& image, int azimuth, int elevation, const Rect* region = nullptr);

} // namespace quill
