// quill convert INPUT OUTPUT: reads any supported file and writes it in the
// format of OUTPUT's extension.
#include <vector>

#include "cli/color_flags.h"
#include "cli/commands.h"
#include "cli/gif_flags.h"
#include "cli/jpeg_flags.h"
#include "cli/png_flags.h"
#include "cli/read_flags.h"
#include "core/progress.h"
#include "formats/document_io.h"

namespace quill::cli {

namespace {
constexpr const char* kUsage = "usage: quill convert INPUT OUTPUT [options]\n"
                               "\n"
                               "Reads INPUT and writes OUTPUT in the format of its extension\n"
                               "(.bmp, .dib, ...). Frames of an animation written to a format that\n"
                               "holds one image go to numbered files (\"out   1.bmp\", ...); GIF and\n"
                               "PNG keep them in one file.\n"
                               "\n"
                               "Options:\n"
                               "  --overwrite       replace OUTPUT when it exists (else refuse)\n";

} // namespace

std::string convertUsage()
{
    return std::string(kUsage) + kReadFlagsHelp + kColorFlagsHelp + kGifFlagsHelp + kJpegFlagsHelp + kPngFlagsHelp;
}

int runConvert(ArgReader& args, CliHost& host)
{
    const std::string usage = convertUsage();
    std::vector<std::string> files;
    ColorModeFlags mode;
    GifFlags gif;
    JpegFlags jpeg;
    PngFlags png;
    ReadFlags reading;
    bool overwrite = false;
    while (!args.done()) {
        const std::string_view arg = args.next();
        std::string error;
        if (arg == "--overwrite") {
            overwrite = true;
            continue;
        }
        switch (takeReadFlag(arg, args, reading, error)) {
        case FlagResult::Taken: continue;
        case FlagResult::Error: return usageError(error, usage.c_str());
        case FlagResult::NotMine: break;
        }
        switch (takeColorFlag(arg, args, mode, error)) {
        case FlagResult::Taken: continue;
        case FlagResult::Error: return usageError(error, usage.c_str());
        case FlagResult::NotMine: break;
        }
        // --icon and --no-icon belong to the GIF and the JPEG options alike,
        // --single-image to the GIF and the PNG options, so the groups see
        // every flag (the GIF group takes no values, and the PNG group's
        // flags with values are its own).
        const FlagResult gifResult = takeGifFlag(arg, args, gif, error);
        if (gifResult == FlagResult::Error)
            return usageError(error, usage.c_str());
        const FlagResult pngResult = takePngFlag(arg, args, png, error);
        if (pngResult == FlagResult::Error)
            return usageError(error, usage.c_str());
        switch (takeJpegFlag(arg, args, jpeg, error)) {
        case FlagResult::Taken: continue;
        case FlagResult::Error: return usageError(error, usage.c_str());
        case FlagResult::NotMine: break;
        }
        if (gifResult == FlagResult::Taken || pngResult == FlagResult::Taken)
            continue;
        if (arg.size() > 1 && arg[0] == '-')
            return usageError("unknown option " + std::string(arg), usage.c_str());
        files.emplace_back(arg);
    }
    if (files.size() != 2)
        return usageError("convert takes an INPUT and an OUTPUT file", usage.c_str());
    if (std::string error; !finishColorFlags(mode, error))
        return usageError(error, usage.c_str());

    applyReadFlags(reading, host);
    const Callbacks callbacks = appProgress().callbacks();
    ImageFileRequest request;
    request.fileName = files[0];
    request.callbacks = callbacks;
    ResultCode rc = readImageFileWithCaption(request);
    if (!succeeded(rc))
        return exitCodeFor(rc, files[0], request.failureCause);
    AnimatedDocument document;
    document.load({request.screenWidth, request.screenHeight, std::move(request.frames), request.loopCount});
    {
        ProgressScope progress("Converting");
        rc = applyColorMode(document, mode, callbacks);
    }
    if (!succeeded(rc))
        return exitCodeFor(rc, files[0]);
    request.frames = document.frames();
    request.fileName = files[1];
    host.answerOptions(GifExportPrompt::kTitle, [gif](OptionsPrompt& prompt) { applyGifFlags(gif, prompt); });
    host.answerOptions(JpegExportPrompt::kTitle, [jpeg](OptionsPrompt& prompt) { answerJpegPrompt(jpeg, prompt); });
    host.answerOptions(PngExportPrompt::kTitle, [png](OptionsPrompt& prompt) { answerPngPrompt(png, prompt); });
    rc = writeImageFileWithCaption(request, overwrite ? OverwriteMode::Replace : OverwriteMode::Refuse);
    return saveExitCodeFor(rc, files[1], request.failureCause);
}

} // namespace quill::cli
