// The colour-mode flag group of the command line:
//
//   --mode gray|bitmap|indexed|rgb
//   --bitmap-method threshold|diffusion|pattern   --threshold N (1..254)
//   --palette uniform|extended|web|adaptive|FILE.pal   --colors N (2..256)
//   --dither none|diffusion|pattern
//
// Defaults are those of the stored conversion options (diffusion at level
// 128 for bitmaps; 256 adaptive colours with diffusion for indexed colour),
// or the desktop's stored choices with --use-settings.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "batch/color_mode_change.h"
#include "cli/arg_reader.h"
#include "core/animated_document.h"
#include "core/progress.h"
#include "core/result_code.h"
#include "core/settings.h"
#include "processing/conversion_options.h"

namespace quill::cli {

enum class ColorMode { Keep, Gray, Bitmap, Indexed, Rgb };

struct ColorModeFlags {
    ColorMode mode = ColorMode::Keep;
    BitmapOptions bitmap;              // method and threshold
    IndexedOptions indexed;            // palette kind, colours, dither
    std::filesystem::path paletteFile; // with PaletteKind::FromFile
    // Which flags were given, so that flags of another mode are refused.
    bool bitmapFlagGiven = false;
    bool indexedFlagGiven = false;
    bool colorsGiven = false;
};

// The group's usage lines for --help.
extern const char* const kColorFlagsHelp;

// The flags' starting point: the conversion options kept in `settings`
// (the built-in defaults, or the desktop's with --use-settings); no mode.
ColorModeFlags colorFlagsFrom(SettingsStore& settings);

// The flag's mode for a mode of the batch list.
ColorMode colorModeOf(batch::ColorModeChoice choice);

// Takes one flag (and its value) of the group.
FlagResult takeColorFlag(std::string_view flag, ArgReader& args, ColorModeFlags& out, std::string& error);

// Checks the flags together once all are read, and settles the number of
// colours the palette kind implies (uniform and extended: up to 16 asked
// colours the 4-bit palette, else the 8-bit one; web: 216). False with the
// reason when they do not fit together.
bool finishColorFlags(ColorModeFlags& flags, std::string& error);

// The change the flags ask for; none for --mode not given.
std::optional<batch::ColorModeChange> colorModeChange(const ColorModeFlags& flags);
// Reads the palette file of --palette FILE.pal into the change (when it asks
// for one): Reported, with a message naming the file, when it cannot be read.
ResultCode readColorPalette(const ColorModeFlags& flags, std::optional<batch::ColorModeChange>& change);

// Converts every frame's image and floating selection to the chosen mode,
// as one command of edit/ on every frame. Frames already in the mode are
// kept; adaptive palettes are made per frame. The document changes only when
// every frame succeeded. Returns Ok, Aborted, Memory, or Reported when a
// message was posted (a palette file that cannot be read, a failed
// conversion).
ResultCode applyColorMode(AnimatedDocument& document, const ColorModeFlags& flags, const Callbacks& callbacks = {});

} // namespace quill::cli
