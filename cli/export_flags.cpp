#include "cli/export_flags.h"

namespace quill::cli {

FlagResult takeExportFlag(std::string_view flag, ArgReader& args, ExportFlags& out, std::string& error)
{
    // Every group sees every flag (the GIF group takes no values, and the
    // PNG group's flags with values are its own, so a JPEG flag's value is
    // never seen as a GIF or PNG flag): --single-image is GIF's and PNG's.
    const FlagResult gif = takeGifFlag(flag, args, out.gif, error);
    if (gif == FlagResult::Error)
        return gif;
    const FlagResult png = takePngFlag(flag, args, out.png, error);
    if (png == FlagResult::Error)
        return png;
    const FlagResult jpeg = takeJpegFlag(flag, args, out.jpeg, error);
    if (jpeg != FlagResult::NotMine)
        return jpeg;
    return gif == FlagResult::Taken ? gif : png;
}

void answerExportPrompts(CliHost& host, const ExportFlags& flags)
{
    host.answerOptions(GifExportPrompt::kTitle, [gif = flags.gif](OptionsPrompt& prompt) { applyGifFlags(gif, prompt); });
    host.answerOptions(JpegExportPrompt::kTitle,
                       [jpeg = flags.jpeg](OptionsPrompt& prompt) { answerJpegPrompt(jpeg, prompt); });
    host.answerOptions(PngExportPrompt::kTitle, [png = flags.png](OptionsPrompt& prompt) { answerPngPrompt(png, prompt); });
}

std::string exportFlagsHelp() { return std::string(kGifFlagsHelp) + kJpegFlagsHelp + kPngFlagsHelp; }

} // namespace quill::cli
