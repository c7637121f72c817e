// quill info FILE...: what each file holds, one line per file and per frame.
#include <cstdio>

#include "cli/commands.h"
#include "cli/frame_info.h"
#include "cli/read_flags.h"
#include "core/progress.h"
#include "formats/document_io.h"
#include "formats/format_table.h"

namespace quill::cli {

namespace {
constexpr const char* kUsage = "usage: quill info FILE... [options]\n"
                               "\n"
                               "Prints the format (the one read: a file's content decides where its\n"
                               "name says otherwise), logical screen and loop count of each file, and\n"
                               "the size, depth, position, delay, disposal and transparency of each frame.\n";

} // namespace

std::string infoUsage() { return std::string(kUsage) + kReadFlagsHelp; }

namespace {

// "FILE: FORMAT, screen ..." and one indented line per frame.
void printFile(const std::filesystem::path& path, const ImageFileRequest& request)
{
    std::string text = path.string() + ": " + formatName(request.format) + ", " + describeFrames(request);
    for (size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size(); at = text.find('\n', at + 1))
        text.insert(at + 1, "  ");
    std::fputs(text.c_str(), stdout);
}

} // namespace

int runInfo(ArgReader& args, CliHost& host)
{
    const std::string usage = infoUsage();
    std::vector<std::string> files;
    ReadFlags reading;
    while (!args.done()) {
        const std::string_view arg = args.next();
        std::string error;
        switch (takeReadFlag(arg, args, reading, error)) {
        case FlagResult::Taken: continue;
        case FlagResult::Error: return usageError(error, usage);
        case FlagResult::NotMine: break;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return usageError("unknown option " + std::string(arg), usage);
        files.emplace_back(arg);
    }
    if (files.empty())
        return usageError("info takes one or more files", usage);
    applyReadFlags(reading, host);

    int exitCode = kExitOk;
    for (const std::string& file : files) {
        ImageFileRequest request;
        request.fileName = file;
        request.callbacks = appProgress().callbacks();
        const ResultCode rc = readImageFileWithCaption(request);
        if (succeeded(rc)) {
            printFile(file, request);
            continue;
        }
        exitCode = exitCodeFor(rc, file, request.failureCause);
        if (exitCode == kExitInterrupted)
            break;
    }
    return exitCode;
}

} // namespace quill::cli
