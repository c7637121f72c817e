// The conversions to a bitmap and to indexed colour. With both an image and
// a selection on a frame, the two are merged, converted as one picture (so
// they share one palette) and split again along the selection's old shape.
#pragma once

#include <optional>

#include "edit/image_command.h"
#include "processing/conversion_options.h"
#include "processing/palette_table.h"

namespace quill::edit {

// "Bitmap...": enabled when the image (or, without one, the selection) is
// not 1-bit; a 1-bit picture stays as it is and nothing is recorded. Caption
// "Converting to bitmap", undo "Convert To Bitmap"; a failure is reported.
FrameCommand bitmapCommand(const BitmapOptions& options);

// "Indexed Color...": with the palette options (and, for PaletteKind::
// FromFile, the palette read from the chosen file). Caption "Converting to
// indexed color", undo "Convert To Indexed Color"; a failure is reported.
FrameCommand indexedColorCommand(const IndexedOptions& options, std::optional<PaletteTable> filePalette = {});

} // namespace quill::edit
