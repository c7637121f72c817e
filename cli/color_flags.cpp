/*
 * Parses the colour-mode flags into a ColorModeFlags record that starts from the stored bitmap and
 * indexed options, checks them together, and turns them into a batch colour-mode change.
 * takeColorFlag is called once per flag and returns NotMine for flags of other groups.
 * finishColorFlags must run after all flags are read and before the change is built, because it
 * refuses combinations that do not fit and applies the palette-kind rules. applyColorMode reads a
 * palette file when the change asks for one, then hands the change to the batch conversion.
 */
#include "cli/color_flags.h"

#include <array>
#include <optional>

#include "edit/command_options.h"
#include "formats/palette/palette_file.h"

namespace quill::cli {

const char* const kColorFlagsHelp =
    "\nColour mode:\n"
    "  --mode gray|bitmap|indexed|rgb   convert every frame to this mode\n"
    "  --bitmap-method threshold|diffusion|pattern   (bitmap; default diffusion)\n"
    "  --threshold N                    bitmap level 1..254, higher is darker (default 128)\n"
    "  --palette uniform|extended|web|adaptive|FILE.pal   (indexed; default adaptive)\n"
    "  --colors N                       2..256 (default 256); uniform and extended: up to 16\n"
    "                                   gives the 8 or 16 colour palette, else 216 or 256\n"
    "  --dither none|diffusion|pattern  (indexed; default diffusion; pattern needs\n"
    "                                   --palette uniform or web)\n";

namespace {

// One accepted word of a flag and the enum value it selects.
template <class Value> struct Choice {
    std::string_view name;
    Value value;
};

// Exact, case-sensitive match against the table; on a miss, builds an error that lists every
// accepted word, e.g. "--mode takes gray, bitmap, indexed or rgb, not 'grey'".
template <class Value, size_t N>
std::optional<Value> pick(std::string_view flag, std::string_view text, const std::array<Choice<Value>, N>& choices,
                          std::string& error)
{
    for (const auto& c : choices)
        if (c.name == text)
            return c.value;
    error = std::string(flag) + " takes ";
    for (size_t i = 0; i < N; ++i)
        error += std::string(choices[i].name) + (i + 2 < N ? ", " : i + 1 < N ? " or " : "");
    error += ", not '" + std::string(text) + "'";
    return std::nullopt;
}

constexpr std::array<Choice<ColorMode>, 4> kModes{{{"gray", ColorMode::Gray},
                                                   {"bitmap", ColorMode::Bitmap},
                                                   {"indexed", ColorMode::Indexed},
                                                   {"rgb", ColorMode::Rgb}}};
constexpr std::array<Choice<BitmapMethod>, 3> kBitmapMethods{{{"threshold", BitmapMethod::Threshold},
                                                              {"diffusion", BitmapMethod::ErrorDiffusion},
                                                              {"pattern", BitmapMethod::PatternDither}}};
constexpr std::array<Choice<PaletteKind>, 4> kPalettes{{{"uniform", PaletteKind::Uniform},
                                                        {"extended", PaletteKind::ExtendedUniform},
                                                        {"web", PaletteKind::Web},
                                                        {"adaptive", PaletteKind::Adaptive}}};
constexpr std::array<Choice<DitherKind>, 3> kDithers{
    {{"none", DitherKind::None}, {"diffusion", DitherKind::Diffusion}, {"pattern", DitherKind::Pattern}}};

} // namespace

ColorModeFlags colorFlagsFrom(SettingsStore& settings)
{
    // mode stays Keep: the settings supply only the options of each mode, never the mode itself.
    ColorModeFlags flags;
    edit::BitmapOptionsPrompt bitmap;
    bitmap.load(settings);
    flags.bitmap = bitmap.options;
    edit::IndexedOptionsPrompt indexed;
    indexed.load(settings);
    flags.indexed = indexed.options;
    return flags;
}

ColorMode colorModeOf(batch::ColorModeChoice choice)
{
    switch (choice) {
    case batch::ColorModeChoice::Bitmap: return ColorMode::Bitmap;
    case batch::ColorModeChoice::IndexedColor: return ColorMode::Indexed;
    case batch::ColorModeChoice::Grayscale: return ColorMode::Gray;
    case batch::ColorModeChoice::FullColor: return ColorMode::Rgb;
    }
    // Reached only for a value outside the four listed enumerators.
    return ColorMode::Keep;
}

FlagResult takeColorFlag(std::string_view flag, ArgReader& args, ColorModeFlags& out, std::string& error)
{
    if (flag == "--mode") {
        const auto text = args.value(flag, error);
        // A missing value keeps the error set by args.value; an unknown word gets pick's list
        // instead.
        const auto mode = text ? pick(flag, *text, kModes, error) : std::nullopt;
        if (!mode)
            return FlagResult::Error;
        out.mode = *mode;
        return FlagResult::Taken;
    }
    if (flag == "--bitmap-method") {
        const auto text = args.value(flag, error);
        const auto method = text ? pick(flag, *text, kBitmapMethods, error) : std::nullopt;
        if (!method)
            return FlagResult::Error;
        out.bitmap.method = *method;
        out.bitmapFlagGiven = true;
        return FlagResult::Taken;
    }
    if (flag == "--threshold") {
        // Range limits come from BitmapOptions; a value outside them fails with the reader's
        // error.
        const auto level = args.intValue(flag, BitmapOptions::kMinLevel, BitmapOptions::kMaxLevel, error);
        if (!level)
            return FlagResult::Error;
        out.bitmap.threshold = *level;
        out.bitmapFlagGiven = true;
        return FlagResult::Taken;
    }
    if (flag == "--palette") {
        const auto text = args.value(flag, error);
        if (!text)
            return FlagResult::Error;
        // Any text with a palette extension is taken as a file; only other text is matched against
        // the kind names.
        if (hasPaletteExtension(std::filesystem::path(*text))) {
            out.indexed.palette = PaletteKind::FromFile;
            out.paletteFile = std::filesystem::path(*text);
        } else {
            // pick's message is discarded and replaced by one that also mentions the .pal file
            // form.
            std::string unused;
            const auto kind = pick(flag, *text, kPalettes, unused);
            if (!kind) {
                error =
                    "--palette takes uniform, extended, web, adaptive or a .pal file, not '" + std::string(*text) + "'";
                return FlagResult::Error;
            }
            out.indexed.palette = *kind;
        }
        out.indexedFlagGiven = true;
        return FlagResult::Taken;
    }
    if (flag == "--colors") {
        const auto count = args.intValue(flag, 2, 256, error);
        if (!count)
            return FlagResult::Error;
        out.indexed.colorCount = *count;
        // colorsGiven is tracked on its own so finishColorFlags can refuse --colors together with
        // a palette file.
        out.indexedFlagGiven = out.colorsGiven = true;
        return FlagResult::Taken;
    }
    if (flag == "--dither") {
        const auto text = args.value(flag, error);
        const auto dither = text ? pick(flag, *text, kDithers, error) : std::nullopt;
        if (!dither)
            return FlagResult::Error;
        out.indexed.dither = *dither;
        out.indexedFlagGiven = true;
        return FlagResult::Taken;
    }
    return FlagResult::NotMine;
}

bool finishColorFlags(ColorModeFlags& flags, std::string& error)
{
    // The mode is checked only after all flags are read, so "--threshold 90 --mode bitmap" is
    // accepted as well as the reverse order.
    if (flags.bitmapFlagGiven && flags.mode != ColorMode::Bitmap) {
        error = "--bitmap-method and --threshold need --mode bitmap";
        return false;
    }
    if (flags.indexedFlagGiven && flags.mode != ColorMode::Indexed) {
        error = "--palette, --colors and --dither need --mode indexed";
        return false;
    }
    // Only indexed colour has cross-option rules; other modes keep their options untouched.
    if (flags.mode != ColorMode::Indexed)
        return true;
    IndexedOptions& options = flags.indexed;
    const PaletteKind kind = options.palette;
    if (options.dither == DitherKind::Pattern && kind != PaletteKind::Uniform && kind != PaletteKind::Web) {
        error = "--dither pattern needs --palette uniform or web";
        return false;
    }
    // A FromFile kind without a path can only come from the loaded settings, because the --palette
    // flag always sets the path together with the kind.
    if (kind == PaletteKind::FromFile && flags.paletteFile.empty()) {
        // A stored choice (--use-settings): the desktop asks for the file each time.
        error = "the stored palette is a file chosen each time: give --palette FILE.pal";
        return false;
    }
    if (kind == PaletteKind::FromFile && flags.colorsGiven) {
        error = "--colors does not go with a palette file: the file sets the colours";
        return false;
    }
    // Applied last, after every refusal, so the palette-kind rules only ever see a combination
    // that fits.
    options = withPaletteKindRules(options);
    return true;
}

std::optional<batch::ColorModeChange> colorModeChange(const ColorModeFlags& flags)
{
    batch::ColorModeChange change;
    switch (flags.mode) {
    // Keep means no change at all, so callers convert nothing.
    case ColorMode::Keep: return std::nullopt;
    case ColorMode::Gray: change.mode = batch::ColorModeChoice::Grayscale; break;
    case ColorMode::Rgb: change.mode = batch::ColorModeChoice::FullColor; break;
    case ColorMode::Bitmap: change.mode = batch::ColorModeChoice::Bitmap; break;
    case ColorMode::Indexed: change.mode = batch::ColorModeChoice::IndexedColor; break;
    }
    // Both option sets are copied whatever the mode.
    change.bitmap = flags.bitmap;
    change.indexed = flags.indexed;
    return change;
}

ResultCode readColorPalette(const ColorModeFlags& flags, std::optional<batch::ColorModeChange>& change)
{
    // Only an indexed change with a file palette needs reading; in every other case this returns
    // Ok and leaves the change untouched.
    if (!change || change->mode != batch::ColorModeChoice::IndexedColor ||
        flags.indexed.palette != PaletteKind::FromFile)
        return ResultCode::Ok;
    PaletteTable palette;
    if (!readPaletteFile(flags.paletteFile, palette)) {
        postMessage(Severity::Error, "Cannot read the palette file \"" + flags.paletteFile.string() + "\".");
        // Reported means the message is already posted, so exitCodeFor adds no second one.
        return ResultCode::Reported;
    }
    change->filePalette = palette;
    return ResultCode::Ok;
}

ResultCode applyColorMode(AnimatedDocument& document, const ColorModeFlags& flags, const Callbacks& callbacks)
{
    auto change = colorModeChange(flags);
    // The file is read before any frame is converted, so an unreadable palette stops the run with
    // the document unchanged.
    if (const ResultCode rc = readColorPalette(flags, change); !succeeded(rc))
        return rc;
    // Without --mode there is no change, and the document is left as it is with Ok.
    return change ? batch::changeColorMode(document, *change, callbacks) : ResultCode::Ok;
}

} // namespace quill::cli
