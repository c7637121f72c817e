#include "cli/export_flags.h"

namespace quill::cli {

FlagResult takeExportFlag(std::string_view flag, ArgReader& args, ExportFlags& out, std::string& error)
{
    // Every group sees every flag (the GIF group takes no values, so a JPEG
    // flag's value is never seen as a GIF flag).
    const FlagResult gif = takeGifFlag(flag, args, out.gif, error);
    if (gif == FlagResult::Error)
        return gif;
    const FlagResult jpeg = takeJpegFlag(flag, args, out.jpeg, error);
    if (jpeg != FlagResult::NotMine)
        return jpeg;
    return gif;
}

void answerExportPrompts(CliHost& host, const ExportFlags& flags)
{
    host.answerOptions(GifExportPrompt::kTitle, [gif = flags.gif](OptionsPrompt& prompt) { applyGifFlags(gif, prompt); });
    host.answerOptions(JpegExportPrompt::kTitle,
                       [jpeg = flags.jpeg](OptionsPrompt& prompt) { answerJpegPrompt(jpeg, prompt); });
}

std::string exportFlagsHelp() { return std::string(kGifFlagsHelp) + kJpegFlagsHelp; }

} // namespace quill::cli
