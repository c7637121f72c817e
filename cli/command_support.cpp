#include <cstdio>

#include "cli/commands.h"
#include "formats/document_io.h"

namespace quill::cli {

int exitCodeFor(ResultCode code, const std::filesystem::path& file)
{
    switch (code) {
    case ResultCode::Ok: return kExitOk;
    case ResultCode::Aborted: std::fputs("quill: interrupted\n", stderr); return kExitInterrupted;
    case ResultCode::Reported: return kExitFailed;
    default: break;
    }
    const std::string_view message = resultMessage(code);
    postMessage(Severity::Error,
                file.string() + ": " +
                    (message.empty() ? "failed with code " + std::to_string(toInt(code)) : std::string(message)));
    return kExitFailed;
}

int saveExitCodeFor(ResultCode code, const std::filesystem::path& file)
{
    if (code == ResultCode::Exists) {
        postMessage(Severity::Error,
                    file.string() + ": " + std::string(resultMessage(code)) + " (--overwrite replaces it)");
        return kExitFailed;
    }
    return exitCodeFor(code, file);
}

ResultCode writeDocument(const AnimatedDocument& document, const std::filesystem::path& output, bool overwrite)
{
    ImageFileRequest request;
    request.fileName = output;
    request.callbacks = appProgress().callbacks();
    request.frames = document.frames();
    request.screenWidth = document.screenWidth();
    request.screenHeight = document.screenHeight();
    request.loopCount = document.loopCount();
    return writeImageFileWithCaption(request, overwrite ? OverwriteMode::Replace : OverwriteMode::Refuse);
}

int usageError(const std::string& message, const std::string& usage)
{
    std::fprintf(stderr, "quill: %s\n\n%s", message.c_str(), usage.c_str());
    return kExitUsage;
}

} // namespace quill::cli
