/*
 * Loads the GIF, JPEG and PNG export option records from the settings, writes them back, and
 * fetches them for a save, asking through the host's options dialog when needed. Each Get function
 * makes a fresh prompt, and getOptions runs its load before the host may edit it, so the values
 * always start from the current settings. Every field is held as int16_t, so each setting read is
 * narrowed when loaded.
 */
#include "formats/export_options.h"

#include <algorithm>

namespace quill {

namespace {

// A plain narrowing cast with no range check, unlike the PNG level and filter.
int16_t read16(SettingsStore& settings, const IntSetting& setting) { return int16_t(settings.read(setting)); }

// Shared by both records: load, ask when needed, hand the values out.
template <class Prompt, class Options> bool getOptions(Prompt& prompt, Options* out, bool forceDialog)
{
    Host& host = currentHost();
    prompt.load(host.settings());
    // With "Use Default" set and no forcing, the stored values are used as loaded; a cancelled
    // dialog returns false before out is touched.
    if ((prompt.useDefault == 0 || forceDialog) && !host.editOptions(prompt))
        return false;
    // A null out still loads and possibly asks, and only reports whether the user confirmed.
    if (out)
        *out = prompt.options;
    return true;
}

} // namespace

void GifExportPrompt::load(SettingsStore& settings)
{
    options.subType = read16(settings, settings::kGifSubType);
    options.interlace = read16(settings, settings::kGifInterlace);
    options.saveSingleImage = read16(settings, settings::kGifSaveSingleImage);
    options.createIcon = read16(settings, settings::kGifCreateIcon);
    options.colorConversion = read16(settings, settings::kGifColorConversion);
    useDefault = read16(settings, settings::kGifUseDefault);
}

void GifExportPrompt::store(SettingsStore& settings) const
{
    settings.write(settings::kGifSubType, options.subType);
    settings.write(settings::kGifInterlace, options.interlace);
    settings.write(settings::kGifSaveSingleImage, options.saveSingleImage);
    settings.write(settings::kGifCreateIcon, options.createIcon);
    settings.write(settings::kGifColorConversion, options.colorConversion);
    settings.write(settings::kGifUseDefault, useDefault);
}

void JpegExportPrompt::load(SettingsStore& settings)
{
    options.quality = read16(settings, settings::kJpegQuality);
    options.progressive = read16(settings, settings::kJpegProgressive);
    options.colorConversion = read16(settings, settings::kJpegColorConversion);
    options.createIcon = read16(settings, settings::kJpegCreateIcon);
    useDefault = read16(settings, settings::kJpegUseDefault);
}

void JpegExportPrompt::store(SettingsStore& settings) const
{
    settings.write(settings::kJpegQuality, options.quality);
    settings.write(settings::kJpegProgressive, options.progressive);
    settings.write(settings::kJpegColorConversion, options.colorConversion);
    settings.write(settings::kJpegCreateIcon, options.createIcon);
    settings.write(settings::kJpegUseDefault, useDefault);
}

void PngExportPrompt::load(SettingsStore& settings)
{
    // Out-of-range levels are pinned to the ends: a stored 12 becomes 9 and -3 becomes 0.
    options.compressionLevel = int16_t(std::clamp(settings.read(settings::kPngCompressionLevel), 0, 9));
    const int filter = settings.read(settings::kPngFilter);
    // The range check relies on Adaptive..Paeth being the consecutive values 0..5; anything else,
    // such as 7 or -1, falls back to Adaptive.
    const bool known = filter >= int(PngFilter::Adaptive) && filter <= int(PngFilter::Paeth);
    options.filter = int16_t(known ? filter : int(PngFilter::Adaptive));
    options.saveSingleImage = read16(settings, settings::kPngSaveSingleImage);
    useDefault = read16(settings, settings::kPngUseDefault);
}

void PngExportPrompt::store(SettingsStore& settings) const
{
    // Writes the fields as held, so values brought into range by load go back to the settings in
    // range.
    settings.write(settings::kPngCompressionLevel, options.compressionLevel);
    settings.write(settings::kPngFilter, options.filter);
    settings.write(settings::kPngSaveSingleImage, options.saveSingleImage);
    settings.write(settings::kPngUseDefault, useDefault);
}

// Each call builds a new prompt, so no values are kept between calls.
bool GetGifExportOptions(GifExportOptions* out, bool forceDialog)
{
    GifExportPrompt prompt;
    return getOptions(prompt, out, forceDialog);
}

bool GetJpegExportOptions(JpegExportOptions* out, bool forceDialog)
{
    JpegExportPrompt prompt;
    return getOptions(prompt, out, forceDialog);
}

bool GetPngExportOptions(PngExportOptions* out, bool forceDialog)
{
    PngExportPrompt prompt;
    return getOptions(prompt, out, forceDialog);
}

} // namespace quill
