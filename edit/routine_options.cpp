/*
 * Copies each dialog record to and from its SettingsStore keys, with load reading every field and
 * store writing every field back. Booleans are kept as 0 or 1 and read back as true for any
 * nonzero value. The text size is clamped on both load and store. The shadow record is clamped as
 * a whole after loading but written as it stands. The optimization method is encoded as 1 or 2.
 */
#include "edit/routine_options.h"

namespace quill::edit {

void TextOptionsPrompt::load(SettingsStore& store)
{
    options.text = store.read(settings::kTextText);
    options.fontName = store.read(settings::kTextFontName);
    // The size is clamped when loaded and again when stored, so an out-of-range value is never
    // used and never saved.
    options.pointSize = TextOptions::clampPointSize(store.read(settings::kTextFontSize));
    // Any nonzero stored value reads as set, not only 1.
    options.bold = store.read(settings::kTextBold) != 0;
    options.italic = store.read(settings::kTextItalic) != 0;
    options.underline = store.read(settings::kTextUnderline) != 0;
    options.strikeout = store.read(settings::kTextStrikeout) != 0;
}

void TextOptionsPrompt::store(SettingsStore& store) const
{
    store.write(settings::kTextText, options.text);
    store.write(settings::kTextFontName, options.fontName);
    store.write(settings::kTextFontSize, TextOptions::clampPointSize(options.pointSize));
    store.write(settings::kTextBold, options.bold ? 1 : 0);
    store.write(settings::kTextItalic, options.italic ? 1 : 0);
    store.write(settings::kTextUnderline, options.underline ? 1 : 0);
    store.write(settings::kTextStrikeout, options.strikeout ? 1 : 0);
}

void ShadowOptionsPrompt::load(SettingsStore& store)
{
    options.red = store.read(settings::kShadowRed);
    options.green = store.read(settings::kShadowGreen);
    options.blue = store.read(settings::kShadowBlue);
    options.xOffset = store.read(settings::kShadowXOffset);
    options.yOffset = store.read(settings::kShadowYOffset);
    options.opacity = store.read(settings::kShadowOpacity);
    options.softness = store.read(settings::kShadowSoftness);
    // clamp runs once after all seven fields are read, so a stored value outside its range is
    // corrected here; store writes the fields unclamped.
    options.clamp();
}

void ShadowOptionsPrompt::store(SettingsStore& store) const
{
    store.write(settings::kShadowRed, options.red);
    store.write(settings::kShadowGreen, options.green);
    store.write(settings::kShadowBlue, options.blue);
    store.write(settings::kShadowXOffset, options.xOffset);
    store.write(settings::kShadowYOffset, options.yOffset);
    store.write(settings::kShadowOpacity, options.opacity);
    store.write(settings::kShadowSoftness, options.softness);
}

void OptimizeOptions::load(SettingsStore& store)
{
    useGlobalPalette = store.read(settings::kOptimizeGlobalPalette) != 0;
    reducePixelCount = store.read(settings::kOptimizeReduce) != 0;
    // Only a stored 1 selects FrameDifferencing; every other value, 0 included, selects
    // BoundingRectangle.
    chosenMethod = store.read(settings::kOptimizeMethod) == 1 ? OptimizeMethod::FrameDifferencing
                                                              : OptimizeMethod::BoundingRectangle;
}

void OptimizeOptions::store(SettingsStore& store) const
{
    // chosenMethod is written even while reducePixelCount is off, so the choice survives. Any
    // method other than FrameDifferencing is written as 2.
    store.write(settings::kOptimizeGlobalPalette, useGlobalPalette ? 1 : 0);
    store.write(settings::kOptimizeReduce, reducePixelCount ? 1 : 0);
    store.write(settings::kOptimizeMethod, chosenMethod == OptimizeMethod::FrameDifferencing ? 1 : 2);
}

} // namespace quill::edit
