/*
 * Defines the fixed list of batch output formats, finds entries by index or extension, and lists
 * the colour modes each format offers. Colour modes are indexed within a per-format list. GIF
 * covers numbers 0 to 2, JPEG 2 to 3 and the rest 0 to 3. carryColorModeIndex maps a choice
 * between these lists.
 */
#include "batch/batch_targets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "formats/file_names.h"

namespace quill::batch {

namespace {

// BMP appears twice, under "bmp" and "dib".
constexpr std::array<BatchTarget, 8> kTargets{{
    {"Windows Bitmap (*.BMP)", FormatCode::Bmp, "bmp"},
    {"Windows Device Independent Bitmap (*.DIB)", FormatCode::Bmp, "dib"},
    {"CompuServe (*.GIF)", FormatCode::Gif, "gif"},
    {"PC Paintbrush (*.PCX)", FormatCode::Pcx, "pcx"},
    {"Macintosh PICT (*.PCT)", FormatCode::Pict, "pct"},
    {"TIFF (*.TIF)", FormatCode::Tiff, "tif"},
    {"JPEG (*.JPG)", FormatCode::Jpeg, "jpg"},
    {"PNG (*.PNG)", FormatCode::Png, "png"},
}};

// Strings of different lengths never match.
bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Where a format's list starts in the "Change color mode to:" numbering.
int firstModeOf(FormatCode format) { return format == FormatCode::Jpeg ? 2 : 0; }

} // namespace

std::span<const BatchTarget> batchTargets() { return kTargets; }

const BatchTarget* batchTargetAt(int index)
{
    return index >= 0 && size_t(index) < kTargets.size() ? &kTargets[size_t(index)] : nullptr;
}

// Entry extensions are tried first. Otherwise text with a dot or slash is rejected, and the first
// entry of the recognised format is returned, so a BMP-type name gives "bmp", never "dib".
const BatchTarget* batchTargetNamed(std::string_view extension)
{
    for (const BatchTarget& t : kTargets)
        if (sameIgnoringCase(extension, t.extension))
            return &t;
    if (extension.empty() || extension.find_first_of("./") != std::string_view::npos)
        return nullptr;
    const FormatCode format = formatFromName("x." + std::string(extension));
    for (const BatchTarget& t : kTargets)
        if (t.format == format)
            return &t;
    return nullptr;
}

const char* colorModeName(ColorModeChoice mode)
{
    switch (mode) {
    case ColorModeChoice::Bitmap: return "Bitmap";
    case ColorModeChoice::IndexedColor: return "Indexed Color";
    case ColorModeChoice::Grayscale: return "Grayscale";
    case ColorModeChoice::FullColor: return "RGB Full Color";
    }
    return "";
}

std::vector<ColorModeChoice> colorModesFor(FormatCode format)
{
    const int last = format == FormatCode::Gif ? 2 : 3;
    std::vector<ColorModeChoice> modes;
    for (int mode = firstModeOf(format); mode <= last; ++mode)
        modes.push_back(ColorModeChoice(mode));
    return modes;
}

std::optional<ColorModeChoice> colorModeAt(FormatCode format, int index)
{
    const auto modes = colorModesFor(format);
    if (index < 0 || size_t(index) >= modes.size())
        return std::nullopt;
    return modes[size_t(index)];
}

// Converts to the common numbering and back. JPEG index 1 to GIF gives 1 + 2 = 3, clamped to 2,
// and BMP index 3 to JPEG gives 1.
int carryColorModeIndex(FormatCode from, FormatCode to, int index)
{
    if (from == FormatCode::Jpeg && to != FormatCode::Jpeg)
        index += 2;
    if (to == FormatCode::Gif)
        index = std::min(index, 2);
    if (to == FormatCode::Jpeg && from != FormatCode::Jpeg)
        index = std::max(index - 2, 0);
    return index;
}

} // namespace quill::batch
