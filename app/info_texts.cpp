/*
 * Turns the bars' numbers into their display texts, each starting with ": " so it can follow its
 * glyph; an unknown colour-mode code gives only that prefix.
 */
#include "app/info_texts.h"

namespace quill::app {

std::string colorModeText(int code)
{
    switch (code) {
    case 0: return ": Grayscale";
    case 1: return ": Bitmap";
    case 4: return ": 16 Index";
    case 8: return ": 256 Index";
    case 24: return ": Full Color";
    default: return ": ";
    }
}

std::string zoomText(int zoom)
{
    if (zoom >= 2)
        return ": x" + std::to_string(zoom);
    // A negative zoom is a reduction: -4 gives ": x1/4".
    if (zoom <= -2)
        return ": x1/" + std::to_string(-zoom);
    return ": x1";
}

std::string positionText(int x, int y) { return ": " + std::to_string(x) + ", " + std::to_string(y); }

std::string colorText(int red, int green, int blue)
{
    return ": " + std::to_string(red) + ", " + std::to_string(green) + ", " + std::to_string(blue);
}

} // namespace quill::app
