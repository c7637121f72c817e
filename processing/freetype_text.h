// The text rasterizer on FreeType, with the installed fonts found through
// fontconfig. Sizes are points at 96 dots per inch. A style the font family
// does not have is made up: bold by thickening outlines, italic by slanting.
// Underline and strikeout are drawn from the font's own metrics.
#pragma once

#include <memory>

#include "processing/text_render.h"

namespace quill {

// A new rasterizer, or null when FreeType or fontconfig cannot start.
std::unique_ptr<TextRasterizer> makeFreeTypeRasterizer();

// The process's rasterizer (made on first use); null when it cannot start.
TextRasterizer* systemTextRasterizer();

} // namespace quill
