#include <cstdio>

#include "cli/commands.h"

namespace quill::cli {

int exitCodeFor(ResultCode code, const std::filesystem::path& file, std::string_view cause)
{
    switch (code) {
    case ResultCode::Ok: return kExitOk;
    case ResultCode::Aborted: std::fputs("quill: interrupted\n", stderr); return kExitInterrupted;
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

int usageError(const std::string& message, const std::string& usage)
{
    std::fprintf(stderr, "quill: %s\n\n%s", message.c_str(), usage.c_str());
    return kExitUsage;
}

} // namespace quill::cli
