// The texts of the bars: a colour mode, a zoom, the pointer's place and colour.
#pragma once

#include <string>

namespace quill::app {

// Colour-mode code: bits per pixel, 0 for an 8-bit gray ramp, -1 without image.
//   0 ": Grayscale"  1 ": Bitmap"  4 ": 16 Index"  8 ": 256 Index"  24 ": Full Color"  else ": "
std::string colorModeText(int code);
// -1, 0, 1 ": x1"; n >= 2 ": xn"; n <= -2 ": x1/|n|".
std::string zoomText(int zoom);
// ": x, y" and ": red, green, blue".
std::string positionText(int x, int y);
std::string colorText(int red, int green, int blue);

} // namespace quill::app
