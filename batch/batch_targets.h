// What a batch conversion can produce: the "Convert to:" list of target
// formats and, for each, the "Change color mode to:" list it offers.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "formats/format_table.h"

namespace quill::batch {

struct BatchTarget {
    const char* entry;     // the list's text, "CompuServe (*.GIF)"
    FormatCode format;     // the codec that writes it
    const char* extension; // given to every output ("dib" for the DIB entry)
};

// The "Convert to:" list in order; a stored "Format" is an index into it.
std::span<const BatchTarget> batchTargets();
// The target at a stored index; none outside the list.
const BatchTarget* batchTargetAt(int index);
// The first target with that extension ("gif", "JPG", ...), letter case
// ignored; failing that, the first target of the format the extension names
// ("jpeg" gives the JPEG entry). None when nothing writes it.
const BatchTarget* batchTargetNamed(std::string_view extension);

// The colour modes, numbered as the conversion knows them.
enum class ColorModeChoice : int { Bitmap = 0, IndexedColor = 1, Grayscale = 2, FullColor = 3 };

// "Bitmap", "Indexed Color", "Grayscale", "RGB Full Color".
const char* colorModeName(ColorModeChoice mode);

// The "Change color mode to:" list as shown for a format: JPEG offers only
// "Grayscale" and "RGB Full Color", GIF everything but "RGB Full Color",
// the others all four.
std::vector<ColorModeChoice> colorModesFor(FormatCode format);

// The mode at a list index as shown for the format; none outside the list.
std::optional<ColorModeChoice> colorModeAt(FormatCode format, int index);

// The stored list index when the target changes from one format to another:
// leaving JPEG it grows by 2, to GIF it is capped at 2, to JPEG it shrinks
// by 2 (0 when it would be negative). "RGB Full Color" shown for PCX (3)
// shows as 1 for JPEG and as 3 again back on PCX.
int carryColorModeIndex(FormatCode from, FormatCode to, int index);

} // namespace quill::batch
