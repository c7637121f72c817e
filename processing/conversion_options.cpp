/*
 * Normalises an indexed-colour request: the fixed palettes get their own colour count, and pattern
 * dither falls back to diffusion where the palette does not offer it.
 */
#include "processing/conversion_options.h"

namespace quill {

IndexedOptions withPaletteKindRules(IndexedOptions options)
{
    // Example: Uniform with 12 colours requested gives 8, with 100 requested gives 216.
    const bool small = options.colorCount <= 16;
    switch (options.palette) {
    case PaletteKind::Uniform: options.colorCount = small ? 8 : 216; break;
    case PaletteKind::ExtendedUniform: options.colorCount = small ? 16 : 256; break;
    case PaletteKind::Web: options.colorCount = 216; break;
    case PaletteKind::Adaptive:
    case PaletteKind::FromFile: break;
    }
    const bool patternAllowed = options.palette == PaletteKind::Uniform || options.palette == PaletteKind::Web;
    if (options.dither == DitherKind::Pattern && !patternAllowed)
        options.dither = DitherKind::Diffusion;
    return options;
}

} // namespace quill
