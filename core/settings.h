// The settings store and the table of every value the program keeps.
//
// Call sites name a setting from the table below and never spell a section,
// a value name or a default themselves. Integers are 32-bit, texts strings.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace quill {

// One integer setting: where it lives in the store, and the value read when nothing is stored
// there. The table below holds constexpr instances whose pointers refer to string literals.
struct IntSetting {
    const char* section;
    const char* name;
    // Returned by SettingsStore::read when the store holds no integer under the section and name.
    int32_t defaultValue;
};

// A text setting has no default field: reading one that was never stored yields the empty string
// that read passes as readString's default.
struct StringSetting {
    const char* section;
    const char* name;
};

// Storage behind the settings: sections of named integers and strings.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Gives defaultValue when nothing is stored under the section and name.
    virtual int32_t readInt(const std::string& section, const std::string& name, int32_t defaultValue) = 0;
    virtual void writeInt(const std::string& section, const std::string& name, int32_t value) = 0;
    virtual std::string readString(const std::string& section, const std::string& name,
                                   const std::string& defaultValue = {}) = 0;
    virtual void writeString(const std::string& section, const std::string& name, const std::string& value) = 0;

    // The typed overloads read and write by table entry, so call sites hand over a setting and
    // never its section, name or default.
    int32_t read(const IntSetting& s) { return readInt(s.section, s.name, s.defaultValue); }
    void write(const IntSetting& s, int32_t value) { writeInt(s.section, s.name, value); }
    std::string read(const StringSetting& s) { return readString(s.section, s.name); }
    void write(const StringSetting& s, const std::string& value) { writeString(s.section, s.name, value); }
};

// Settings held in memory only: the headless default and the tests' store.
class MemorySettings final : public SettingsStore {
public:
    int32_t readInt(const std::string& section, const std::string& name, int32_t defaultValue) override;
    void writeInt(const std::string& section, const std::string& name, int32_t value) override;
    std::string readString(const std::string& section, const std::string& name,
                           const std::string& defaultValue = {}) override;
    void writeString(const std::string& section, const std::string& name, const std::string& value) override;
    bool contains(const std::string& section, const std::string& name) const;

private:
    using Key = std::pair<std::string, std::string>;
    // Keyed by (section, name) pairs in two separate maps, so one pair can hold an integer and a
    // string side by side.
    std::map<Key, int32_t> ints_;
    std::map<Key, std::string> strings_;
};

namespace settings {
// General
inline constexpr IntSetting kAutoPlay{"General", "Auto Play", 1};
// Default of 10 entries; recentFileEntry numbers the entries of the recent-file section from 1.
inline constexpr IntSetting kMruFileCount{"General", "MRU File List", 10};
inline constexpr IntSetting kUsage{"General", "Usage", 0};
inline constexpr IntSetting kCurrentTool{"Options", "Current Tool", -1};
inline constexpr StringSetting kBarState{"General", "Bar State"}; // the toolbar's and status bar's docking
inline constexpr IntSetting kPreviewPages{"Settings", "PreviewPages", 0};
inline constexpr StringSetting kMainFramePlacement{"Main Frame", "Placement"};
inline constexpr StringSetting kAnimationDialogPlacement{"Animation Dialog", "Placement"};
// Recent files: "File1" (the most recent) ... "FileN" of this section.
inline constexpr const char* kRecentFileSection = "Recent File List";
// Builds the entry names with no padding: 1 gives "File1", 10 gives "File10". The number is not
// checked against kMruFileCount.
inline std::string recentFileEntry(int number) { return "File" + std::to_string(number); }
// File dialogs and palette files
inline constexpr StringSetting kOpenPath{"File Dialog", "Open Path"};
inline constexpr StringSetting kSavePath{"File Dialog", "Save Path"};
inline constexpr StringSetting kPaletteLoadDirectory{"Color Palette", "Load Directory"};
inline constexpr StringSetting kPaletteSaveDirectory{"Color Palette", "Save Directory"};
// New image
inline constexpr IntSetting kNewImageWidth{"New Image Info", "Width", 300};
inline constexpr IntSetting kNewImageHeight{"New Image Info", "Height", 300};
inline constexpr IntSetting kNewImageEmpty{"New Image Info", "Initially Empty", 0};
inline constexpr IntSetting kNewImagePaste{"New Image Info", "Paste From Clipboard", 0};
// GIF export
inline constexpr IntSetting kGifSubType{"GIF export", "Sub type", 1};
inline constexpr IntSetting kGifInterlace{"GIF export", "Interlace", 0};
inline constexpr IntSetting kGifSaveSingleImage{"GIF export", "Save Single Image", 0};
inline constexpr IntSetting kGifCreateIcon{"GIF export", "Create Icon", 1};
inline constexpr IntSetting kGifColorConversion{"GIF export", "Color Conversion", 1};
inline constexpr IntSetting kGifUseDefault{"GIF export", "Use Default", 0};
// JPEG export
inline constexpr IntSetting kJpegQuality{"JPEG export", "Quality", 75};
inline constexpr IntSetting kJpegProgressive{"JPEG export", "Progressive", 0};
inline constexpr IntSetting kJpegColorConversion{"JPEG export", "Color Conversion", 0};
inline constexpr IntSetting kJpegCreateIcon{"JPEG export", "Create Icon", 0};
inline constexpr IntSetting kJpegUseDefault{"JPEG export", "Use Default", 0};
// PNG export
inline constexpr IntSetting kPngCompressionLevel{"PNG export", "Compression Level", 6};
inline constexpr IntSetting kPngFilter{"PNG export", "Filter", 0};
inline constexpr IntSetting kPngSaveSingleImage{"PNG export", "Save Single Image", 0};
inline constexpr IntSetting kPngUseDefault{"PNG export", "Use Default", 0};
// Colour conversions
inline constexpr IntSetting kBitmapDither{"Bitmap Option", "Dither", 1};
// On load the value must lie within BitmapOptions::kMinLevel..kMaxLevel, or the default 128 is
// used.
inline constexpr IntSetting kBitmapThreshold{"Bitmap Option", "Threshold", 128};
// IndexedOptionsPrompt accepts 0..4 for the palette and 0..2 for the dither, and replaces anything
// else with the default. "Number Colors" is taken as stored.
inline constexpr IntSetting kIndexPalette{"Index Color Option", "Palette", 3};
inline constexpr IntSetting kIndexNumberColors{"Index Color Option", "Number Colors", 256};
inline constexpr IntSetting kIndexDither{"Index Color Option", "Dither", 1};
// Geometry
inline constexpr IntSetting kCanvasSizeToFit{"Canvas Size", "Size To Fit Image", 0};
// ResizeOptions reads this only when the image allows a method choice; values outside 0..4 give
// Nearest.
inline constexpr IntSetting kResizeMethod{"Resize Options", "Interpolation Method", 0};
inline constexpr IntSetting kResizeKeepAspect{"Resize Options", "Maintain AspectRatio", 1};
// RotateOptions treats a nonzero direction as clockwise and clamps the stored angle to 0..360.
inline constexpr IntSetting kRotateDirection{"Rotate", "Direction", 1};
inline constexpr IntSetting kRotateAngle{"Rotate", "Angle", 0};
// Batch conversion ("Common Directory" defaults to the current folder)
inline constexpr IntSetting kBatchFormat{"Batch Conversion", "Format", 0};
inline constexpr IntSetting kBatchDestination{"Batch Conversion", "Destination", 2};
inline constexpr IntSetting kBatchMoveOriginal{"Batch Conversion", "Move Original", 0};
inline constexpr IntSetting kBatchChangeColorMode{"Batch Conversion", "Change Color Mode", 0};
inline constexpr IntSetting kBatchColorMode{"Batch Conversion", "Color Mode", 0};
// A string setting, so it reads as empty when nothing is stored.
inline constexpr StringSetting kBatchCommonDirectory{"Batch Conversion", "Common Directory"};
// Text, drop shadow, frame optimization
inline constexpr StringSetting kTextText{"Add Text Dialog", "Text"};
inline constexpr StringSetting kTextFontName{"Add Text Dialog", "Font name"};
inline constexpr IntSetting kTextFontSize{"Add Text Dialog", "Font size", 36};
inline constexpr IntSetting kTextBold{"Add Text Dialog", "Bold", 0};
inline constexpr IntSetting kTextItalic{"Add Text Dialog", "Italic", 0};
inline constexpr IntSetting kTextUnderline{"Add Text Dialog", "Underline", 0};
inline constexpr IntSetting kTextStrikeout{"Add Text Dialog", "Strikeout", 0};
// The shadow colour is kept as three separate integer components, each defaulting to 0.
inline constexpr IntSetting kShadowRed{"Add Drop Shadow", "Red", 0};
inline constexpr IntSetting kShadowGreen{"Add Drop Shadow", "Green", 0};
inline constexpr IntSetting kShadowBlue{"Add Drop Shadow", "Blue", 0};
inline constexpr IntSetting kShadowXOffset{"Add Drop Shadow", "X Offset", 0};
inline constexpr IntSetting kShadowYOffset{"Add Drop Shadow", "Y Offset", 0};
inline constexpr IntSetting kShadowOpacity{"Add Drop Shadow", "Opacity", 50};
inline constexpr IntSetting kShadowSoftness{"Add Drop Shadow", "Softness", 10};
inline constexpr IntSetting kOptimizeGlobalPalette{"Optimization Option", "Use Global Palette", 0};
inline constexpr IntSetting kOptimizeReduce{"Optimization Option", "Reduce Pixel Count", 0};
inline constexpr IntSetting kOptimizeMethod{"Optimization Option", "Optimize Method", 1};
} // namespace settings

} // namespace quill
