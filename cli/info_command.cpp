// quill info FILE...: what each file holds, one line per file and per frame.
#include <cstdio>

#include "cli/commands.h"
#include "cli/animation_words.h"
#include "cli/frame_info.h"
#include "cli/json_text.h"
#include "cli/read_flags.h"
#include "core/progress.h"
#include "formats/document_io.h"
#include "formats/format_table.h"

namespace quill::cli {

namespace {
constexpr const char* kUsage =
    "usage: quill info [--json] FILE...\n"
    "\n"
    "Prints the format (the one read: a file's content decides where its\n"
    "name says otherwise), logical screen and loop count of each file, and\n"
    "the size, depth, position, delay, disposal and transparency of each frame.\n"
    "Frames are numbered from 0.\n"
    "\n"
    "Options:\n"
    "  --json   one JSON document per file, on its own line:\n"
    "           {\"file\", \"format\", \"width\", \"height\", \"loop\", \"frames\": [{\"index\",\n"
    "           \"left\", \"top\", \"width\", \"height\", \"bits\", \"delay_cs\", \"disposal\",\n"
    "           \"transparent\"}]}; loop is \"forever\", \"none\" or a number, disposal\n"
    "           unspecified, keep, background or previous; a file that cannot be\n"
    "           read prints no line (stderr says why, and the exit status is 1)\n"
    "\n"
    "Example:\n"
    "  quill info --json *.gif | jq '.frames | length'\n";

} // namespace

// Only the read-flag help is added, since info writes no file and takes no export flags.
std::string infoUsage() { return std::string(kUsage) + kReadFlagsHelp; }

namespace {

// "FILE: FORMAT, screen ..." and one indented line per frame.
void printFile(const std::filesystem::path& path, const ImageFileRequest& request)
{
    std::string text = path.string() + ": " + formatName(request.format) + ", " + describeFrames(request);
    // Inserts two spaces after every newline except the final one, which indents each frame line
    // under the file line. The `at + 1 < text.size()` test stops at the trailing newline, so
    // nothing stray is printed at the end. E.g. "a.gif: GIF, screen ...\nframe 0: ...\n" gets "  "
    // only before "frame 0".
    for (size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size(); at = text.find('\n', at + 1))
        text.insert(at + 1, "  ");
    std::fputs(text.c_str(), stdout);
}

// {"file": ..., "frames": [...]} on one line.
void printJson(const std::filesystem::path& path, const ImageFileRequest& request)
{
    // The keys follow the order the usage text documents. The file name and format go through
    // jsonString, so quotes or bytes that are not UTF-8 in a name still give valid JSON.
    std::string line = "{\"file\": " + jsonString(path.string()) + ", \"format\": " +
                       jsonString(formatName(request.format)) + ", \"width\": " + std::to_string(request.screenWidth) +
                       ", \"height\": " + std::to_string(request.screenHeight) +
                       ", \"loop\": " + jsonLoop(request.loopCount) + ", \"frames\": [";
    for (size_t i = 0; i < request.frames.size(); ++i) {
        const Frame& f = request.frames[i];
        const RasterImage* image = f.image.get();
        // A frame without an image reports width, height and bits 0 and transparent false, as the
        // text listing does. delay_cs is the raw delay value.
        line += std::string(i ? ", " : "") + "{\"index\": " + std::to_string(i) +
                ", \"left\": " + std::to_string(f.left) + ", \"top\": " + std::to_string(f.top) +
                ", \"width\": " + std::to_string(image ? image->width() : 0) +
                ", \"height\": " + std::to_string(image ? image->height() : 0) +
                ", \"bits\": " + std::to_string(image ? image->bitsPerPixel() : 0) +
                ", \"delay_cs\": " + std::to_string(f.delay) + ", \"disposal\": " +
                jsonString(disposalWord(control::disposal(f.controlByte))) +
                ", \"transparent\": " + (image && image->hasMask() ? "true" : "false") + "}";
    }
    line += "]}\n";
    std::fputs(line.c_str(), stdout);
}

} // namespace

int runInfo(ArgReader& args, CliHost& host)
{
    const std::string usage = infoUsage();
    std::vector<std::string> files;
    bool json = false;
    ReadFlags reading;
    while (!args.done()) {
        const std::string_view arg = args.next();
        // --json belongs to no flag group, so it is checked before the groups are offered the
        // argument.
        if (arg == "--json") {
            json = true;
            continue;
        }
        std::string error;
        switch (offerFlag(arg, args, error, FlagGroup{takeReadFlag, reading})) {
        case FlagResult::Taken: continue;
        case FlagResult::Error: return usageError(error, usage);
        case FlagResult::NotMine: break;
        }
        // As in the import command, a lone "-" is kept as a file name.
        if (arg.size() > 1 && arg[0] == '-')
            return usageError("unknown option " + std::string(arg), usage);
        files.emplace_back(arg);
    }
    if (files.empty())
        return usageError("info takes one or more files", usage);
    // The read flags are applied only after the whole command line has parsed, so a usage error
    // returns before the host is changed.
    applyReadFlags(reading, host);

    int exitCode = kExitOk;
    // Files are read in the order given, and a failure only sets the exit code before the loop
    // goes on. A later success does not reset the code, so the code of the last failing file is
    // returned.
    for (const std::string& file : files) {
        ImageFileRequest request;
        request.fileName = file;
        request.callbacks = appProgress().callbacks();
        const ResultCode rc = readImageFileWithCaption(request);
        if (succeeded(rc)) {
            if (json)
                printJson(file, request);
            else
                printFile(file, request);
            continue;
        }
        exitCode = exitCodeFor(rc, file, request.failureCause);
        // An interrupt stops the loop at once and its code is returned; later files are not read.
        if (exitCode == kExitInterrupted)
            break;
    }
    return exitCode;
}

} // namespace quill::cli
