#include "cli/jpeg_flags.h"

namespace quill::cli {

const char* const kJpegFlagsHelp = "\nJPEG output:\n"
                                   "  --quality N         quality 0 .. 100 (default 75)\n"
                                   "  --progressive       write a progressive file (default baseline)\n"
                                   "  --icon, --no-icon   embed a thumbnail icon segment (default no)\n"
                                   "  --no-color-conversion  refuse indexed and bitmap images (default: write\n"
                                   "                      them through their palette as full colour or gray)\n";

FlagResult takeJpegFlag(std::string_view flag, ArgReader& args, JpegFlags& out, std::string& error)
{
    if (flag == "--quality") {
        const auto quality = args.intValue(flag, 0, 100, error);
        if (!quality)
            return FlagResult::Error;
        out.quality = *quality;
    } else if (flag == "--progressive") {
        out.progressive = true;
    } else if (flag == "--icon" || flag == "--no-icon") {
        out.icon = flag == "--icon";
    } else if (flag == "--color-conversion" || flag == "--no-color-conversion") {
        out.colorConversion = flag == "--color-conversion";
    } else {
        return FlagResult::NotMine;
    }
    return FlagResult::Taken;
}

JpegExportOptions jpegOptionsFrom(const JpegFlags& flags)
{
    JpegExportOptions options; // the record's defaults are the settings' defaults
    options.quality = int16_t(flags.quality.value_or(settings::kJpegQuality.defaultValue));
    options.progressive = flags.progressive;
    options.colorConversion = flags.colorConversion;
    options.createIcon = flags.icon;
    return options;
}

bool answerJpegPrompt(const JpegFlags& flags, OptionsPrompt& prompt)
{
    auto* jpeg = dynamic_cast<JpegExportPrompt*>(&prompt);
    if (!jpeg)
        return false;
    jpeg->options = jpegOptionsFrom(flags);
    return true;
}

} // namespace quill::cli
