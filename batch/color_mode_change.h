// Changing the colour mode of every frame of a file: the batch run's step
// between reading and writing, and `quill convert --mode`.
#pragma once

#include <optional>

#include "batch/batch_targets.h"
#include "core/frame.h"
#include "core/progress.h"
#include "core/result_code.h"
#include "processing/conversion_options.h"
#include "processing/palette_table.h"

namespace quill::batch {

struct ColorModeChange {
    ColorModeChoice mode = ColorModeChoice::FullColor;
    BitmapOptions bitmap;   // Bitmap: method and threshold
    IndexedOptions indexed; // IndexedColor: palette kind, colours, dither
    // PaletteKind::FromFile: the palette, read once before the run.
    std::optional<PaletteTable> filePalette;
};

// Converts every frame's image (and floating selection) to the mode. Images
// already in it stay as they are: 1-bit for Bitmap, gray ramps for
// Grayscale, 24-bit for FullColor. Indexed colour maps each image onto the
// fixed or file palette of its kind, or onto an adaptive palette of the
// requested size built from that image alone. The list changes only when
// every image converted (new images; an image shared by frames is converted
// once and stays shared). Ok, Aborted or Memory; Internal for a file palette
// asked for but not given.
ResultCode changeColorMode(FrameList& frames, const ColorModeChange& change, const Callbacks& callbacks = {});

} // namespace quill::batch
