// Changing the colour mode of every frame: the batch run's step between
// reading and writing, and `quill convert --mode`.
#pragma once

#include <optional>

#include "batch/batch_targets.h"
#include "core/animated_document.h"
#include "core/progress.h"
#include "core/result_code.h"
#include "processing/conversion_options.h"
#include "processing/palette_table.h"

namespace quill::batch {

struct ColorModeChange {
    ColorModeChoice mode = ColorModeChoice::FullColor;
    BitmapOptions bitmap;   // Bitmap: method and threshold
    IndexedOptions indexed; // IndexedColor: palette kind, colours, dither
    // PaletteKind::FromFile: the palette, read once before the run (the
    // pattern dither needs none).
    std::optional<PaletteTable> filePalette;
};

// Converts every frame's image and floating selection to the mode, as one
// command of edit/ on every frame. Pictures already in it stay as they are
// (1-bit for Bitmap, gray ramps for Grayscale, 24-bit for FullColor);
// indexed colour uses the fixed or file palette of its kind, or an adaptive
// palette of the requested size made from each frame alone. The document
// changes only when every frame converted. Ok, Aborted, Memory, Internal (a
// file palette needed but not given), or Reported when the conversion posted
// its failure.
ResultCode changeColorMode(AnimatedDocument& document, const ColorModeChange& change,
                           const Callbacks& callbacks = {});

} // namespace quill::batch
