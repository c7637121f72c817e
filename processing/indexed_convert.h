// Conversion to indexed colour: the palette kinds and the dithers.
#pragma once

#include <optional>

#include "core/image_result.h"
#include "core/progress.h"
#include "core/raster_image.h"
#include "core/result_code.h"
#include "processing/conversion_options.h"
#include "processing/palette_table.h"
#include "processing/pixel_source.h"

namespace quill {

// Non-interactive: maps the image onto palette (count entries). Accepts 1, 4,
// 8 and 24 bits. Pattern dither ignores the palette: up to 16 colours
// PatternDither8, else PatternDither216. Otherwise MapToPalette, diffusing for
// DitherKind::Diffusion (1 bit up to 2 entries, 4 bits up to 16, else 8).
// None with Ok when count is above 256 or not positive.
ImageResult ConvertToPaletteKind(const RasterImage& source, const PaletteEntry* palette, int count, DitherKind dither,
                                 const Callbacks& callbacks = {});

// The fixed palette of a kind for a number of colours: Extended16 / Extended256
// for ExtendedUniform, Corners8 / Cube216 for Uniform and Web (the small one
// up to 16 colours). Nothing for Adaptive and FromFile.
std::optional<PaletteTable> fixedPaletteFor(PaletteKind kind, int count);

// The palette the options name: a fixed palette, the file palette given
// (already read by the caller), or an adaptive palette of the opaque pixels
// of pixels (depth 8; its size becomes the count). Nothing, with Ok, when the
// count is above 256, a file palette is asked for but none given, or no
// pixel is opaque; with Aborted when the adaptive palette was stopped.
std::optional<PaletteTable> BuildPaletteByKind(PixelSource& pixels, const IndexedOptions& options,
                                               const PaletteTable* filePalette, ResultCode& code,
                                               const Callbacks& callbacks = {});

// The conversion once the options are known: the palette by kind (an
// adaptive palette from this image alone, whose size becomes the count; for
// PaletteKind::FromFile the palette given, already read by the caller), then
// ConvertToPaletteKind. None with Ok when the count is above 256, a file
// palette is asked for but none given, or no pixel is opaque.
ImageResult ConvertToIndexedWith(const RasterImage& source, const IndexedOptions& options,
                                 const PaletteTable* filePalette = nullptr, const Callbacks& callbacks = {});

} // namespace quill
