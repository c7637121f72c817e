/*
 * Maps result codes to process exit codes and error messages, saves a document through the image
 * writer, and prints usage errors. saveExitCodeFor adds the --overwrite hint for an existing file
 * and otherwise defers to exitCodeFor.
 */
#include <cstdio>

#include "cli/commands.h"
#include "formats/document_io.h"

namespace quill::cli {

int exitCodeFor(ResultCode code, const std::filesystem::path& file, std::string_view cause)
{
    switch (code) {
    case ResultCode::Ok: return kExitOk;
    // An interruption is printed straight to stderr rather than posted as an Error message.
    case ResultCode::Aborted: std::fputs("quill: interrupted\n", stderr); return kExitInterrupted;
    // Reported means the message was already posted, so only the exit code is returned.
    case ResultCode::Reported: return kExitFailed;
    default: break;
    }
    const std::string message = resultMessage(code, cause);
    postMessage(Severity::Error,
                file.string() + ": " + (message.empty() ? "failed with code " + std::to_string(toInt(code)) : message));
    return kExitFailed;
}

int saveExitCodeFor(ResultCode code, const std::filesystem::path& file, std::string_view cause)
{
    if (code == ResultCode::Exists) {
        postMessage(Severity::Error,
                    file.string() + ": " + std::string(resultMessage(code)) + " (--overwrite replaces it)");
        return kExitFailed;
    }
    return exitCodeFor(code, file, cause);
}

int saveDocument(const AnimatedDocument& document, const std::filesystem::path& output, bool overwrite)
{
    ImageFileRequest request;
    request.fileName = output;
    // Progress goes through the shared app progress; the frames, screen size and loop count are
    // copied from the document.
    request.callbacks = appProgress().callbacks();
    request.frames = document.frames();
    request.screenWidth = document.screenWidth();
    request.screenHeight = document.screenHeight();
    request.loopCount = document.loopCount();
    const ResultCode rc =
        writeImageFileWithCaption(request, overwrite ? OverwriteMode::Replace : OverwriteMode::Refuse);
    return saveExitCodeFor(rc, output, request.failureCause);
}

int usageError(const std::string& message, const std::string& usage)
{
    // The error stays in sight: the usage lines only (up to the first blank
    // line), and where the rest is.
    const size_t blank = usage.find("\n\n");
    // Keeps the text up to and including the newline before the first blank line, or all of it
    // when there is none.
    const std::string lines = usage.substr(0, blank == std::string::npos ? usage.size() : blank + 1);
    // "usage: quill convert ..." names the command.
    std::string command;
    if (const std::string prefix = "usage: quill "; lines.rfind(prefix, 0) == 0)
        command = lines.substr(prefix.size(), lines.find_first_of(" \n", prefix.size()) - prefix.size());
    std::fprintf(stderr, "quill: %s\n%sRun 'quill %s--help' for the options and examples.\n", message.c_str(),
                 lines.c_str(), command.empty() ? "" : (command + " ").c_str());
    return kExitUsage;
}

} // namespace quill::cli
