// The image commands of the Colors, Filters and Image menus that change
// pixels in place: each is a declaration for runImageCommand.
#pragma once

#include "edit/image_command.h"
#include "processing/filters.h"

namespace quill::edit {

// "RGB Full Color": image, then selection; enabled when the image (or the
// selection) is not 24-bit. "Convert To Full Color".
ImageCommand fullColorCommand();
// "Grayscale": enabled when not gray already. "Convert To Grayscale".
ImageCommand grayscaleCommand();
// "Invert Colors": image, then selection. "Invert Colors".
ImageCommand invertCommand();
// "Blur", "Blur More", "Sharpen", "Sharpen More": the target, 24-bit or gray.
ImageCommand filterCommand(KernelFilter filter);
// "Emboss...": the target, 24-bit or gray, lit from azimuth 0 .. 360 and
// elevation 0 .. 90 degrees.
ImageCommand embossCommand(int azimuth, int elevation);
// "Brightness && Contrast...": the image only (not while a selection
// floats), not 1-bit; each value -128 .. 128. "Adjust Brightness/Contrast".
ImageCommand brightnessContrastCommand(int brightness, int contrast);
// "Transparency...": the 24-bit target at level 0 (invisible) .. 64
// (unchanged) .. 128 (opaque); a wholly transparent result removes the
// target, a wholly opaque one loses its mask. "Adjust Transparency".
ImageCommand transparencyCommand(int level);

} // namespace quill::edit
