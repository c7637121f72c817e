/*
 * Loads the command dialogs' records from the settings table and stores them back, checking stored
 * integers as they are read. ResizeOptions also keeps its two size fields linked through the
 * starting size while the aspect ratio is kept.
 */
#include "edit/command_options.h"

#include <algorithm>
#include <cstdint>

namespace quill::edit {

namespace {

// Casts the stored value only when it lies within lowest..highest inclusive; otherwise it uses the
// setting's default. A stored Dither of 7, checked against 0..2, becomes 1.
template <class Enum> Enum enumOrDefault(int32_t value, int lowest, int highest, const IntSetting& setting)
{
    return Enum(value >= lowest && value <= highest ? value : setting.defaultValue);
}

} // namespace

void BitmapOptionsPrompt::load(SettingsStore& store)
{
    options.method = enumOrDefault<BitmapMethod>(store.read(settings::kBitmapDither), 0, 2, settings::kBitmapDither);
    const int32_t level = store.read(settings::kBitmapThreshold);
    options.threshold = level >= BitmapOptions::kMinLevel && level <= BitmapOptions::kMaxLevel
                            ? level
                            : settings::kBitmapThreshold.defaultValue;
}

void BitmapOptionsPrompt::store(SettingsStore& store) const
{
    store.write(settings::kBitmapDither, int32_t(options.method));
    store.write(settings::kBitmapThreshold, options.threshold);
}

void IndexedOptionsPrompt::load(SettingsStore& store)
{
    options.palette = enumOrDefault<PaletteKind>(store.read(settings::kIndexPalette), 0, 4, settings::kIndexPalette);
    options.colorCount = store.read(settings::kIndexNumberColors);
    options.dither = enumOrDefault<DitherKind>(store.read(settings::kIndexDither), 0, 2, settings::kIndexDither);
}

void IndexedOptionsPrompt::store(SettingsStore& store) const
{
    store.write(settings::kIndexPalette, int32_t(options.palette));
    store.write(settings::kIndexNumberColors, options.colorCount);
    store.write(settings::kIndexDither, int32_t(options.dither));
}

void ResizeOptions::setWidth(int value)
{
    width = value;
    if (keepAspect && startWidth_ > 0)
        height = int(int64_t(value) * startHeight_ / startWidth_);
}

void ResizeOptions::setHeight(int value)
{
    height = value;
    if (keepAspect && startHeight_ > 0)
        width = int(int64_t(value) * startWidth_ / startHeight_);
}

void ResizeOptions::setKeepAspect(bool on)
{
    keepAspect = on;
    // Turning the link off keeps whatever values were typed.
    if (on) {
        width = startWidth_;
        height = startHeight_;
    }
}

void ResizeOptions::load(SettingsStore& settings)
{
    keepAspect = settings.read(settings::kResizeKeepAspect) != 0;
    const int stored = settings.read(settings::kResizeMethod);
    // Without a method choice the stored value is ignored and Nearest is used; so is any stored
    // value outside 0..4.
    method = methodChoice_ && stored >= 0 && stored <= 4 ? ResampleMethod(stored) : ResampleMethod::Nearest;
}

void ResizeOptions::store(SettingsStore& settings) const
{
    settings.write(settings::kResizeKeepAspect, keepAspect ? 1 : 0);
    if (methodChoice_)
        settings.write(settings::kResizeMethod, int(method));
}

void CanvasOptions::load(SettingsStore& settings)
{
    request.sizeToFit = settings.read(settings::kCanvasSizeToFit) != 0;
}

void CanvasOptions::store(SettingsStore& settings) const
{
    settings.write(settings::kCanvasSizeToFit, request.sizeToFit ? 1 : 0);
}

void RotateOptions::load(SettingsStore& settings)
{
    clockwise = settings.read(settings::kRotateDirection) != 0;
    // Clamped rather than reset, so a stored 400 becomes 360 and -5 becomes 0.
    angle = std::clamp(settings.read(settings::kRotateAngle), 0, 360);
}

void RotateOptions::store(SettingsStore& settings) const
{
    settings.write(settings::kRotateDirection, clockwise ? 1 : 0);
    settings.write(settings::kRotateAngle, angle);
}

} // namespace quill::edit
