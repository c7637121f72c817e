// Frame optimization: an animation made smaller without changing what it
// shows. Each frame after the first is cut down to the pixels that change
// the displayed picture, and optionally every frame is converted to one
// shared palette.
#pragma once

#include <optional>

#include "core/frame.h"
#include "core/progress.h"
#include "core/result_code.h"
#include "processing/conversion_options.h"
#include "processing/indexed_convert.h"
#include "processing/palette_table.h"

namespace quill {

enum class OptimizeMethod : int {
    None = 0,              // keep every frame's pixels
    FrameDifferencing = 1, // the changed rectangle, unchanged pixels inside it transparent
    BoundingRectangle = 2, // the changed rectangle only
};

// The shared palette of "Use global color palette" and how frames are mapped
// onto it (a pattern dither ignores the palette).
struct GlobalPalette {
    PaletteTable palette;
    DitherKind dither = DitherKind::Diffusion;
};

// The palette of the options for a whole animation: as for one image, except
// that an adaptive palette collects the opaque pixels of every frame's image
// and floating selection. Pattern dither needs no palette (an empty table).
// Nothing when the palette cannot be made (see BuildPaletteByKind).
std::optional<GlobalPalette> BuildGlobalPalette(const FrameList& frames, const IndexedOptions& options,
                                                const PaletteTable* filePalette, ResultCode& code,
                                                const Callbacks& callbacks = {});

// The optimized frame list (same count; each frame keeps its delay and
// disposal). Reduction (method 1 or 2), frame by frame:
//
//   - Frames before the first with a picture stay empty; that first one is
//     kept whole (selection merged).
//   - Every later picture D (image and selection merged) is compared, pixel
//     by pixel, with the canvas the frames before it leave on display: the
//     frames that stay (disposal 0 or 1) as they were before optimization.
//     A pixel is unchanged when D is transparent there, or when D and the
//     canvas are both fully opaque with the same colour.
//   - D is cut to the rectangle of changed pixels (no such pixel: the frame
//     loses its image). Frame differencing also makes the unchanged pixels
//     inside it transparent and marks the frame transparent.
//
//       canvas    D        bounding rectangle    frame differencing
//       AAAA      AAAA
//       AAAA  +   ABBA  ->       BBA          or       BB.
//       AAAA      AAAB           AAB                   ..B     (. transparent)
//
//   - A frame restored to the background whose new rectangle lies over
//     something shown is marked restored to the previous picture: here both
//     mean "gone after its time", but GIF decoders clear a restored-to-
//     background rectangle, which would erase what lies under it.
//
// With a global palette, every frame of the result (or of the input, when
// method is None) is then merged and mapped onto it. Ok; Aborted (polled and
// progress reported once per frame; the first pass reports frames, the
// palette pass again); Memory; or a conversion's failure. Only Ok fills out.
ResultCode OptimizeFrames(const FrameList& frames, int canvasWidth, int canvasHeight, OptimizeMethod method,
                          const GlobalPalette* globalPalette, const Callbacks& callbacks, FrameList& out);

} // namespace quill
