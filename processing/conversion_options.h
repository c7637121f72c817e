// What the bitmap and indexed-colour conversions are asked to do: plain
// records a caller fills (the desktop's dialogs, the command line's flags).
// Their starting values are the stored settings' defaults.
#pragma once

#include "core/settings.h"

namespace quill {

enum class BitmapMethod : int { Threshold = 0, ErrorDiffusion = 1, PatternDither = 2 };

struct BitmapOptions {
    static constexpr int kMinLevel = 1;
    static constexpr int kMaxLevel = 254;

    BitmapMethod method = BitmapMethod(settings::kBitmapDither.defaultValue);
    int threshold = settings::kBitmapThreshold.defaultValue; // 1 ("Brighter") ... 254 ("Darker")
};

enum class PaletteKind : int { Uniform = 0, ExtendedUniform = 1, Web = 2, Adaptive = 3, FromFile = 4 };
enum class DitherKind : int { None = 0, Diffusion = 1, Pattern = 2 };

struct IndexedOptions {
    IndexedOptions() = default;
    IndexedOptions(PaletteKind palette, int colorCount, DitherKind dither)
        : palette(palette), colorCount(colorCount), dither(dither)
    {
    }

    PaletteKind palette = PaletteKind(settings::kIndexPalette.defaultValue);
    int colorCount = settings::kIndexNumberColors.defaultValue;
    DitherKind dither = DitherKind(settings::kIndexDither.defaultValue);
};

// The options dialog's rules for a palette kind, applied to a request: the
// uniform palettes have 8 or 16 colours at 4 bits and 216 or 256 at 8 bits
// (a requested count up to 16 picks the small one), "Web" always 216;
// pattern dither exists only for "Uniform" and "Web" (elsewhere it becomes
// diffusion). Adaptive and file palettes keep the count.
IndexedOptions withPaletteKindRules(IndexedOptions options);

} // namespace quill
