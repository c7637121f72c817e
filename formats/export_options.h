// The GIF, JPEG and PNG writers' option records, kept in the settings and
// edited in the "GIF Export Options", "JPEG" and "PNG" dialogs.
//
// Each dialog has a "do not ask me again" box ("Use Default"): when it is set
// a save uses the stored values without asking. The Preferences menu and the
// batch converter force the dialog whatever the box says.
#pragma once

#include <cstdint>
#include <string>

#include "core/host.h"
#include "core/settings.h"

namespace quill {

struct GifExportOptions {
    int16_t subType = int16_t(settings::kGifSubType.defaultValue); // 0 "GIF87a", 1 "GIF89a"
    int16_t interlace = int16_t(settings::kGifInterlace.defaultValue);
    int16_t saveSingleImage = int16_t(settings::kGifSaveSingleImage.defaultValue); // one file per frame
    int16_t createIcon = int16_t(settings::kGifCreateIcon.defaultValue);           // "GIF89a" files only
    int16_t colorConversion = int16_t(settings::kGifColorConversion.defaultValue); // 0: 24-bit frames refused
};

struct JpegExportOptions {
    int16_t quality = int16_t(settings::kJpegQuality.defaultValue); // 0 .. 100
    int16_t progressive = int16_t(settings::kJpegProgressive.defaultValue);
    int16_t colorConversion = int16_t(settings::kJpegColorConversion.defaultValue); // 0: indexed images refused
    int16_t createIcon = int16_t(settings::kJpegCreateIcon.defaultValue);
};

// Row filters a PNG writer may use; Adaptive leaves the choice to the PNG
// library (no filter for indexed and under-8-bit images, otherwise the best
// of the five per row).
enum class PngFilter : int16_t { Adaptive = 0, None = 1, Sub = 2, Up = 3, Average = 4, Paeth = 5 };

struct PngExportOptions {
    int16_t compressionLevel = int16_t(settings::kPngCompressionLevel.defaultValue); // zlib level 0 .. 9
    int16_t filter = int16_t(settings::kPngFilter.defaultValue);                     // a PngFilter
    int16_t saveSingleImage = int16_t(settings::kPngSaveSingleImage.defaultValue);   // one file per frame
};

// The "GIF Export Options" dialog's record: the options and "Use Default".
class GifExportPrompt final : public OptionsPrompt {
public:
    static constexpr const char* kTitle = "GIF Export Options";

    GifExportOptions options;
    int16_t useDefault = int16_t(settings::kGifUseDefault.defaultValue);

    std::string title() const override { return kTitle; }
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

// The "JPEG" dialog's record.
class JpegExportPrompt final : public OptionsPrompt {
public:
    static constexpr const char* kTitle = "JPEG";

    JpegExportOptions options;
    int16_t useDefault = int16_t(settings::kJpegUseDefault.defaultValue);

    std::string title() const override { return kTitle; }
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

// The "PNG" dialog's record. Values outside their ranges read from the
// settings are brought back into them (level 0 .. 9, a known filter).
class PngExportPrompt final : public OptionsPrompt {
public:
    static constexpr const char* kTitle = "PNG";

    PngExportOptions options;
    int16_t useDefault = int16_t(settings::kPngUseDefault.defaultValue);

    std::string title() const override { return kTitle; }
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

// Reads the stored options; shows the dialog (through the current host) when
// "Use Default" is 0 or forceDialog is set. False when the user cancels: then
// nothing is stored and out is left alone (a save treats it as result 8).
// Otherwise fills out, when given, with the (possibly new) values.
bool GetGifExportOptions(GifExportOptions* out, bool forceDialog);
bool GetJpegExportOptions(JpegExportOptions* out, bool forceDialog);
bool GetPngExportOptions(PngExportOptions* out, bool forceDialog);

} // namespace quill
