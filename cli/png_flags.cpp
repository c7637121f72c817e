/*
 * Parses the PNG output flags into PngFlags and turns them into the PngExportOptions that answer
 * the PNG options prompt. takePngFlag sets only the fields whose flags appear and leaves the
 * others empty. pngOptionsFrom fills those gaps with defaults when the options are built, and
 * answerPngPrompt hands the result to a prompt only when that prompt is the PNG one.
 */
#include "cli/png_flags.h"

#include <algorithm>
#include <iterator>

namespace quill::cli {

namespace {
struct FilterName {
    const char* name;
    PngFilter filter;
};
// These names are the exact words --png-filter accepts, compared case-sensitively, so "Paeth" is
// refused.
constexpr FilterName kFilterNames[] = {{"adaptive", PngFilter::Adaptive}, {"none", PngFilter::None},
                                       {"sub", PngFilter::Sub},           {"up", PngFilter::Up},
                                       {"average", PngFilter::Average},   {"paeth", PngFilter::Paeth}};
} // namespace

const char* const kPngFlagsHelp = "\nPNG output:\n"
                                  "  --png-level N       compression level 0 .. 9 (default 6)\n"
                                  "  --png-filter NAME   adaptive (default), none, sub, up, average or paeth\n"
                                  "  --single-image      write every frame to a file of its own (default: an\n"
                                  "                      animation goes into one animated PNG)\n";

FlagResult takePngFlag(std::string_view flag, ArgReader& args, PngFlags& out, std::string& error)
{
    if (flag == "--png-level") {
        // intValue refuses a missing, non-numeric or out-of-range value such as 10 and leaves the
        // reason in error.
        const auto level = args.intValue(flag, 0, 9, error);
        if (!level)
            return FlagResult::Error;
        out.level = *level;
    } else if (flag == "--png-filter") {
        const auto name = args.value(flag, error);
        if (!name)
            return FlagResult::Error;
        // A linear search of the six entries; reaching the end means no name matched.
        const auto known = std::find_if(std::begin(kFilterNames), std::end(kFilterNames),
                                        [&](const FilterName& f) { return *name == f.name; });
        if (known == std::end(kFilterNames)) {
            error = "--png-filter takes adaptive, none, sub, up, average or paeth, not '" + std::string(*name) + "'";
            return FlagResult::Error;
        }
        out.filter = known->filter;
    } else if (flag == "--single-image") {
        out.singleImage = true;
    } else {
        return FlagResult::NotMine;
    }
    return FlagResult::Taken;
}

PngExportOptions pngOptionsFrom(const PngFlags& flags)
{
    PngExportOptions options; // the record's defaults are the settings' defaults
    // A missing level takes the compression-level setting's default value, not a stored one, so
    // these flags never depend on what the user saved.
    options.compressionLevel = int16_t(flags.level.value_or(settings::kPngCompressionLevel.defaultValue));
    // Both the level and the filter are stored in the options as int16_t, so the enum is cast to
    // its number.
    options.filter = int16_t(flags.filter.value_or(PngFilter::Adaptive));
    options.saveSingleImage = flags.singleImage;
    return options;
}

bool answerPngPrompt(const PngFlags& flags, OptionsPrompt& prompt)
{
    // dynamic_cast gives null for any other prompt type; that prompt is left unchanged and the
    // caller learns this from the false result.
    auto* png = dynamic_cast<PngExportPrompt*>(&prompt);
    if (!png)
        return false;
    png->options = pngOptionsFrom(flags);
    return true;
}

} // namespace quill::cli
