#include "processing/conversion_options.h"

namespace quill {

namespace {

template <class Enum> Enum enumOrDefault(int32_t value, int lowest, int highest, const IntSetting& setting)
{
    return Enum(value >= lowest && value <= highest ? value : setting.defaultValue);
}

} // namespace

void BitmapOptions::load(SettingsStore& store)
{
    method = enumOrDefault<BitmapMethod>(store.read(settings::kBitmapDither), 0, 2, settings::kBitmapDither);
    const int32_t level = store.read(settings::kBitmapThreshold);
    threshold = level >= kMinLevel && level <= kMaxLevel ? level : settings::kBitmapThreshold.defaultValue;
}

void BitmapOptions::store(SettingsStore& store) const
{
    store.write(settings::kBitmapDither, int32_t(method));
    store.write(settings::kBitmapThreshold, threshold);
}

void IndexedOptions::load(SettingsStore& store)
{
    palette = enumOrDefault<PaletteKind>(store.read(settings::kIndexPalette), 0, 4, settings::kIndexPalette);
    colorCount = store.read(settings::kIndexNumberColors);
    dither = enumOrDefault<DitherKind>(store.read(settings::kIndexDither), 0, 2, settings::kIndexDither);
}

void IndexedOptions::store(SettingsStore& store) const
{
    store.write(settings::kIndexPalette, int32_t(palette));
    store.write(settings::kIndexNumberColors, colorCount);
    store.write(settings::kIndexDither, int32_t(dither));
}

IndexedOptions withPaletteKindRules(IndexedOptions options)
{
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

std::optional<BitmapOptions> promptBitmapOptions()
{
    BitmapOptions options;
    if (!currentHost().editOptions(options))
        return std::nullopt;
    return options;
}

std::optional<IndexedOptions> promptIndexedOptions()
{
    IndexedOptions options;
    if (!currentHost().editOptions(options))
        return std::nullopt;
    return options;
}

} // namespace quill
