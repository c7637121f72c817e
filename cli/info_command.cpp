// quill info FILE...: what each file holds, one line per file and per frame.
#include <cctype>
#include <cstdio>

#include "cli/commands.h"
#include "core/delay_text.h"
#include "core/progress.h"
#include "formats/file_names.h"
#include "formats/image_file.h"

namespace quill::cli {

namespace {
constexpr const char* kUsage = "usage: quill info FILE...\n"
                               "\n"
                               "Prints the format, logical screen and loop count of each file, and the\n"
                               "size, depth, position, delay and disposal of each frame.\n";

} // namespace

std::string infoUsage() { return kUsage; }

namespace {

const char* disposalName(uint8_t controlByte)
{
    switch (control::disposal(controlByte)) {
    case control::kNoDisposal: return "not specified";
    case control::kDoNotDispose: return "do not dispose";
    case control::kRestoreBackground: return "restore to background";
    case control::kRestorePrevious: return "restore to previous";
    default: return "unknown";
    }
}

std::string formatLabel(const std::filesystem::path& path)
{
    const char* ext = formatInfo(formatFromName(path)).appendedExtension;
    std::string label = ext ? ext : "unknown";
    for (char& c : label)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return label;
}

void printFile(const std::filesystem::path& path, const ImageFileRequest& r)
{
    std::printf("%s: %s, %zu frame%s, screen %d x %d", path.string().c_str(), formatLabel(path).c_str(),
                r.frames.size(), r.frames.size() == 1 ? "" : "s", r.screenWidth, r.screenHeight);
    if (r.loopCount == -1)
        std::printf(", loops forever");
    else if (r.loopCount != 0)
        std::printf(", loop count %d", r.loopCount);
    std::printf("\n");
    for (size_t i = 0; i < r.frames.size(); ++i) {
        const Frame& f = r.frames[i];
        std::printf("  frame %zu:", i);
        if (f.image) {
            const RasterImage& image = *f.image;
            std::printf(" %d x %d, %d bits per pixel%s%s", image.width(), image.height(), image.bitsPerPixel(),
                        image.testGrayRamp() ? " (grayscale)" : "", image.hasMask() ? ", transparency mask" : "");
        } else {
            std::printf(" empty");
        }
        std::printf(", at %d,%d, delay %s, disposal %s%s\n", f.left, f.top, delayText(f.delay).c_str(),
                    disposalName(f.controlByte), (f.controlByte & control::kUserInput) ? ", waits for input" : "");
    }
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
        ResultCode rc;
        {
            ProgressScope progress("Reading " + std::filesystem::path(file).filename().string());
            rc = readImageFile(request);
        }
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
