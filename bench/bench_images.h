// Deterministic test pictures for the benchmarks, the same in every run.
#pragma once

#include <memory>

#include "core/raster_image.h"

namespace quill::bench {

// A photo-like 24-bit picture: smooth gradients with fine noise.
std::unique_ptr<RasterImage> photo24(int width, int height);
// A photo-like 24-bit scene for the colour quantizers: soft lighting,
// objects with blurred edges, fine texture and sensor noise; about two
// million distinct colours at 4000 x 3000, in smooth and busy regions alike
// (flat or purely random pictures flatter quantizers).
std::unique_ptr<RasterImage> scene24(int width, int height);
// A screenshot-like 8-bit picture: flat areas and stripes (long runs), text-
// like speckles (short literals).
std::unique_ptr<RasterImage> screen8(int width, int height);

} // namespace quill::bench
