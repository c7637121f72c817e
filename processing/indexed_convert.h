// Conversion to indexed colour: the palette kinds, the dithers, and the
// interactive entry that asks for the options.
#pragma once

#include <functional>
#include <memory>
#include <optional>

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
// Returns null with Ok when count is above 256 or not positive.
std::unique_ptr<RasterImage> ConvertToPaletteKind(const RasterImage& source, const PaletteEntry* palette, int count,
                                                  DitherKind dither, ResultCode& code, const Callbacks& callbacks = {});

// The fixed palette of a kind for a number of colours: Extended16 / Extended256
// for ExtendedUniform, Corners8 / Cube216 for Uniform and Web (the small one
// up to 16 colours). Nothing for Adaptive and FromFile.
std::optional<PaletteTable> fixedPaletteFor(PaletteKind kind, int count);

// Supplies the "Load From File" palette (the palette-file prompt of the
// formats layer in the application); false when none was loaded.
using PaletteFileLoader = std::function<bool(PaletteTable&)>;

// The palette the options name: a fixed palette, the file palette from
// loadPalette, or an adaptive palette of the opaque pixels of pixels (depth
// 8; its size becomes the count). Nothing, with Ok, when the count is above
// 256, the file palette cannot be had or no pixel is opaque; with Aborted when
// the adaptive palette was stopped.
std::optional<PaletteTable> BuildPaletteByKind(PixelSource& pixels, const IndexedOptions& options,
                                               const PaletteFileLoader& loadPalette, ResultCode& code,
                                               const Callbacks& callbacks = {});

// Everything after the options are known: the palette by kind (an adaptive
// palette from this image alone, whose size becomes the count; a file palette
// from loadPalette), then ConvertToPaletteKind. Null with Ok when the count is
// above 256, the file palette cannot be had or no pixel is opaque.
std::unique_ptr<RasterImage> ConvertToIndexedWith(const RasterImage& source, const IndexedOptions& options,
                                                  const PaletteFileLoader& loadPalette, ResultCode& code,
                                                  const Callbacks& callbacks = {});

// The interactive entry: asks the host for the indexed options ("Palette
// Options"; headless: the stored ones); Cancel gives null with Ok.
std::unique_ptr<RasterImage> ConvertToIndexed(const RasterImage& source, const PaletteFileLoader& loadPalette,
                                              ResultCode& code, const Callbacks& callbacks = {});

} // namespace quill
