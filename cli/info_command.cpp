// quill info FILE...: what each file holds, one line per file and per frame.
#include <cctype>
#include <cstdio>

#include "cli/commands.h"
#include "cli/frame_info.h"
#include "core/progress.h"
#include "formats/document_io.h"
#include "formats/file_names.h"

namespace quill::cli {

namespace {
constexpr const char* kUsage = "usage: quill info FILE...\n"
                               "\n"
                               "Prints the format, logical screen and loop count of each file, and the\n"
                               "size, depth, position, delay, disposal and transparency of each frame.\n";

} // namespace

std::string infoUsage() { return kUsage; }

namespace {

std::string formatLabel(const std::filesystem::path& path)
{
    const char* ext = formatInfo(formatFromName(path)).appendedExtension;
    std::string label = ext ? ext : "unknown";
    for (char& c : label)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return label;
}

// "FILE: FORMAT, screen ..." and one indented line per frame.
void printFile(const std::filesystem::path& path, const ImageFileRequest& request)
{
    std::string text = path.string() + ": " + formatLabel(path) + ", " + describeFrames(request);
    for (size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size(); at = text.find('\n', at + 1))
        text.insert(at + 1, "  ");
    std::fputs(text.c_str(), stdout);
}

} // namespace

int runInfo(ArgReader& args, CliHost& host)
{
    (void)host;
    std::vector<std::string> files;
    while (!args.done()) {
        const std::string_view arg = args.next();
        if (arg.size() > 1 && arg[0] == '-')
            return usageError("unknown option " + std::string(arg), kUsage);
        files.emplace_back(arg);
    }
    if (files.empty())
        return usageError("info takes one or more files", kUsage);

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
        exitCode = exitCodeFor(rc, file);
        if (exitCode == kExitInterrupted)
            break;
    }
    return exitCode;
}

} // namespace quill::cli
