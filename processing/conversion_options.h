// The stored options of the bitmap and indexed-colour conversions, as option
// prompts: the host shows its dialog for them (or, headless, just loads the
// stored values), and a confirmed dialog stores them back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/host.h"

namespace quill {

enum class BitmapMethod : int { Threshold = 0, ErrorDiffusion = 1, PatternDither = 2 };

// Settings "Bitmap Option": "Dither" (the method) and "Threshold".
class BitmapOptions : public OptionsPrompt {
public:
    static constexpr int kMinLevel = 1;
    static constexpr int kMaxLevel = 254;

    BitmapMethod method = BitmapMethod(settings::kBitmapDither.defaultValue);
    int threshold = settings::kBitmapThreshold.defaultValue; // 1 ("Brighter") ... 254 ("Darker")

    std::string title() const override { return "Bitmap"; }
    // Values outside their ranges (a damaged store) fall back to the defaults.
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

enum class PaletteKind : int { Uniform = 0, ExtendedUniform = 1, Web = 2, Adaptive = 3, FromFile = 4 };
enum class DitherKind : int { None = 0, Diffusion = 1, Pattern = 2 };

// Settings "Index Color Option": "Palette", "Number Colors" and "Dither".
class IndexedOptions : public OptionsPrompt {
public:
    IndexedOptions() = default;
    IndexedOptions(PaletteKind palette, int colorCount, DitherKind dither)
        : palette(palette), colorCount(colorCount), dither(dither)
    {
    }

    PaletteKind palette = PaletteKind(settings::kIndexPalette.defaultValue);
    int colorCount = settings::kIndexNumberColors.defaultValue;
    DitherKind dither = DitherKind(settings::kIndexDither.defaultValue);

    std::string title() const override { return "Palette Options"; }
    // A kind or dither outside its range falls back to the default; the count
    // is kept as stored (the conversion refuses counts it cannot make).
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

// The options dialog's rules for a palette kind, applied to a request: the
// uniform palettes have 8 or 16 colours at 4 bits and 216 or 256 at 8 bits
// (a requested count up to 16 picks the small one), "Web" always 216;
// pattern dither exists only for "Uniform" and "Web" (elsewhere it becomes
// diffusion). Adaptive and file palettes keep the count.
IndexedOptions withPaletteKindRules(IndexedOptions options);

// Shows the options to the user through the current host. Nothing when the
// user cancels; the host stores confirmed options.
std::optional<BitmapOptions> promptBitmapOptions();
std::optional<IndexedOptions> promptIndexedOptions();

} // namespace quill
