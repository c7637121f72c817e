// The commands over fills, colour census, text, drop shadow and frame
// optimization: declarations for runImageCommand and runFrameCommand (on the
// frames of a scope, the desktop's being the current frame, as one undo
// step), a query, and the whole-document Optimize.
//
// On a frame, "the target" is the floating selection when there is one,
// else the image. The desktop offers the fills and the shadow only with a
// selection (isEnabled); the command line also fills or shadows a frame's
// whole image.
#pragma once

#include <cstdint>
#include <optional>

#include "core/animated_document.h"
#include "edit/command_result.h"
#include "edit/frame_scope.h"
#include "edit/image_command.h"
#include "processing/drop_shadow.h"
#include "processing/fills.h"
#include "processing/frame_optimize.h"
#include "processing/text_render.h"

namespace quill::edit {

// "Define Pattern": the current frame's selection becomes the pattern of
// "Use Pattern" (no undo). False without a selection.
bool definePattern(const AnimatedDocument& document);

// "Use Pattern": the 24-bit or gray target blended with the pattern
// (null: the one "Define Pattern" set). "Fill With Pattern".
ImageCommand usePatternCommand(ImageRef pattern = nullptr);

// "Use Color...": every opaque pixel of the target takes the colour. An
// indexed target whose palette lacks it first gets it in the lowest palette
// entry the frame's merged picture leaves unused, in the image's and the
// selection's palettes; without one the error "Color cannot be found in the
// palette !" is posted and nothing changes. "Fill With Color".
FrameCommand useColorCommand(const FillColor& color);

// "Remove Unused Colors": the palette of the image and the selection
// reordered together by use, unused entries last. Posts for each frame the
// note of how many entries were freed (also "No color was removed from the
// palette." when the reordering fails). Refused for 1-bit and 24-bit images.
// "Remove Unused Colors".
FrameCommand removeUnusedColorsCommand();

// "Count Colors": the distinct colours of a frame's selection and image
// together (opaque pixels only); -1 when aborted. The desktop posts
// uniqueColorsMessage of it as a note.
int64_t countColors(const AnimatedDocument& document, int frame, const Callbacks& callbacks = {});

// "Add Text...": the text rendered for the target's mode becomes the new
// floating selection at the frame's origin; an existing selection is first
// merged into the image (or becomes the image, placed where it lay, when
// there is none). Empty text or text without ink changes nothing. "Add Text".
// The rasterizer must outlive the command.
FrameCommand addTextCommand(const TextOptions& options, TextRasterizer& fonts);

// "Add Drop Shadow...": the 24-bit target over its shadow, grown to hold it
// and moved so that its own pixels keep their place. An empty shadow
// (opacity 0) changes nothing. "Add Drop Shadow".
FrameCommand addDropShadowCommand(const ShadowOptions& options);

// "Optimize...": every frame reduced by the method and/or mapped onto one
// palette made for the whole animation (options and, for a palette file,
// the palette read); caption "Optimizing frames...". Nothing happens with
// neither. "Optimize Frames".
struct GlobalPaletteRequest {
    IndexedOptions options;
    std::optional<PaletteTable> filePalette;
};
CommandResult optimizeFrames(AnimatedDocument& document, OptimizeMethod method,
                             const std::optional<GlobalPaletteRequest>& palette, const Callbacks& callbacks = {});

} // namespace quill::edit
