// quill import FRAMES... -o OUT: one animation from a sequence of files.
#include "batch/sequence_import.h"
#include "cli/animation_words.h"
#include "cli/commands.h"
#include "cli/read_flags.h"
#include "cli/export_flags.h"
#include "cli/output_flags.h"
#include "core/progress.h"
#include "formats/document_io.h"

namespace quill::cli {

namespace {
constexpr const char* kUsage =
    "usage: quill import FRAMES... -o OUTPUT [options]\n"
    "\n"
    "Makes one animation of the files named, in order: a file of one image\n"
    "becomes one frame with --delay and --disposal, each frame of an animated\n"
    "GIF is taken with its own delay and disposal. Files of no known format are\n"
    "passed over; a file that cannot be read stops the import and nothing is\n"
    "written.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE   the file to write (GIF keeps every frame in it)\n"
    "  --delay CS          hundredths of a second per single image, 0..65535 (0)\n"
    "  --disposal D        unspecified (default), keep, background or previous\n"
    "  --loop L            forever (default), none, or a number of repetitions\n"
    "  --overwrite         replace OUTPUT when it exists (else refuse)\n"
    "\n"
    "Example:\n"
    "  quill import frame*.bmp -o walk.gif --delay 10 --disposal background --loop forever\n";

} // namespace

// The command's own usage comes first, then the read-flag help, then every export group's help
// lines.
std::string importUsage() { return std::string(kUsage) + kReadFlagsHelp + exportFlagsHelp(); }

int runImport(ArgReader& args, CliHost& host)
{
    const std::string usage = importUsage();
    std::vector<std::filesystem::path> files;
    OutputFlags output;
    batch::ImportOptions options;
    // -1 is written as loop forever, the default that the usage names. --loop replaces it.
    int16_t loopCount = -1;
    ExportFlags exportFlags;
    ReadFlags reading;
    std::string error;
    while (!args.done()) {
        const std::string_view arg = args.next();
        // The output, read and export groups see each argument first. Only an argument that none
        // of them takes falls through to the import's own options below.
        switch (offerFlag(arg, args, error, FlagGroup{takeOutputFlag, output}, FlagGroup{takeReadFlag, reading},
                          FlagGroup{takeExportFlag, exportFlags})) {
        case FlagResult::Taken: continue;
        case FlagResult::Error: return usageError(error, usage);
        case FlagResult::NotMine: break;
        }
        if (arg == "--delay") {
            const auto v = args.intValue(arg, 0, 65535, error);
            if (!v)
                return usageError(error, usage);
            // intValue has already limited the value to 0..65535, so the cast to uint16_t keeps it
            // exactly.
            options.delay = uint16_t(*v);
        } else if (arg == "--disposal") {
            const auto v = args.value(arg, error);
            const auto disposal = v ? parseDisposal(*v) : std::nullopt;
            // When the value itself is missing, ArgReader's error is reported. When a value is
            // present but is not a disposal word, the message quotes it.
            if (!disposal)
                return usageError(v ? "--disposal takes unspecified, keep, background or previous, not '" +
                                          std::string(*v) + "'"
                                    : error,
                                  usage);
            options.disposal = *disposal;
        } else if (arg == "--loop") {
            const auto v = args.value(arg, error);
            const auto loop = v ? parseLoopCount(*v) : std::nullopt;
            if (!loop)
                return usageError(v ? loopCountError(arg, *v) : error, usage);
            loopCount = *loop;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + std::string(arg), usage);
        } else {
            files.emplace_back(std::string(arg));
        }
    }
    // Both checks run after the whole loop, so flags may appear anywhere among the frame files.
    if (files.empty() || output.file.empty())
        return usageError("import takes the frame files and -o OUTPUT", usage);
    // The read flags reach the host before the import, so they are in force while the frame files
    // are read.
    applyReadFlags(reading, host);

    batch::ImportedSequence imported;
    const ResultCode rc = batch::ImportSequence(files, options, appProgress().callbacks(), imported);
    // Passed-over files are warned about whatever the result, even when the import then fails.
    for (const auto& skipped : imported.skipped)
        postMessage(Severity::Warning, skipped.string() + ": not a file of a known format, passed over.");
    // An interrupt gets its own exit code, reported against the first file named.
    if (rc == ResultCode::Aborted)
        return exitCodeFor(rc, files.front());
    if (!succeeded(rc)) {
        postMessage(Severity::Error, "nothing was written: the import needs every file it names.");
        return kExitFailed;
    }
    // A successful import can still yield no frames, e.g. when every named file was passed over as
    // unknown.
    if (imported.frames.empty()) {
        postMessage(Severity::Error, "nothing was written: none of the files holds an image.");
        return kExitFailed;
    }

    AnimatedDocument document;
    batch::loadImportedSequence(document, std::move(imported.frames), loopCount);
    // The export answers are installed only after every failure path above and just before
    // saveDocument, so an options prompt raised while writing finds them.
    answerExportPrompts(host, exportFlags);
    return saveDocument(document, output.file, output.overwrite);
}

} // namespace quill::cli
