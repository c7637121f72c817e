/*
 * Parses the JPEG output flags and turns them into JPEG export options for the writer's prompt.
 * takeJpegFlag records what was given, and jpegOptionsFrom lays those flags over a starting set of
 * options. answerJpegPrompt does that over the options the prompt already holds. Colour
 * conversion, unlike the other choices, never keeps its starting value.
 */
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
        // --quality is the only flag here that reads a value. If the value is missing or out of
        // 0..100, intValue fails and the flag reports Error with intValue's message.
        const auto quality = args.intValue(flag, 0, 100, error);
        if (!quality)
            return FlagResult::Error;
        out.quality = *quality;
    } else if (flag == "--progressive") {
        out.progressive = true;
    } else if (flag == "--icon" || flag == "--no-icon") {
        // Each pair of opposite flags shares one branch, and the last one given wins.
        out.icon = flag == "--icon";
    } else if (flag == "--color-conversion" || flag == "--no-color-conversion") {
        out.colorConversion = flag == "--color-conversion";
    } else {
        return FlagResult::NotMine;
    }
    return FlagResult::Taken;
}

JpegExportOptions jpegOptionsFrom(const JpegFlags& flags, JpegExportOptions start)
{
    JpegExportOptions options = start;
    // E.g. with no --quality and a start quality of 75 the result stays 75, while --quality 90
    // gives 90.
    options.quality = int16_t(flags.quality.value_or(start.quality));
    if (flags.progressive)
        options.progressive = *flags.progressive ? 1 : 0;
    if (flags.icon)
        options.createIcon = *flags.icon ? 1 : 0;
    // Always set from the flags, overriding start: 1 unless --no-color-conversion was the last of
    // the pair given.
    options.colorConversion = flags.colorConversion ? 1 : 0;
    return options;
}

bool answerJpegPrompt(const JpegFlags& flags, OptionsPrompt& prompt)
{
    auto* jpeg = dynamic_cast<JpegExportPrompt*>(&prompt);
    if (!jpeg)
        return false;
    jpeg->options = jpegOptionsFrom(flags, jpeg->options);
    return true;
}

} // namespace quill::cli
