// quill edit INPUT -o OUTPUT [operations]: reads an image or animation into
// a document, runs the edit operations on it in order and writes the result
// in the format of OUTPUT's extension.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/edit_ops.h"
#include "cli/jpeg_flags.h"
#include "cli/output_flags.h"
#include "cli/png_flags.h"
#include "cli/read_flags.h"
#include "core/progress.h"
#include "formats/document_io.h"

namespace quill::cli {

namespace {
constexpr const char* kUsage = "usage: quill edit INPUT -o OUTPUT [operations] [options]\n"
                               "       quill edit INPUT --count-colors\n"
                               "\n"
                               "Reads INPUT, applies the operations in the order given and writes\n"
                               "OUTPUT in the format of its extension.\n"
                               "\n"
                               "Options:\n"
                               "  -o, --output FILE  the file to write\n"
                               "  --overwrite        replace OUTPUT when it exists (else refuse)\n"
                               "\n"
                               "Examples:\n"
                               "  quill edit photo.jpg -o small.jpg --resize 50%\n"
                               "  quill edit anim.gif -o wide.gif --resize 800x --frames 0 --flip h\n";

} // namespace

// Builds edit's usage: the edit lines, then the help of the edit operations and of the read, JPEG
// and PNG flag groups.
std::string editUsage() { return std::string(kUsage) + kEditFlagsHelp + kReadFlagsHelp + kJpegFlagsHelp + kPngFlagsHelp; }

// Reads one INPUT, applies the parsed operations to a document and saves it with saveDocument.
// Exits with 2 for usage, 1 for a failed read or edit, or else the code saveDocument returns.
int runEdit(ArgReader& args, CliHost& host)
{
    const std::string usage = editUsage();
    std::filesystem::path input;
    OutputFlags output;
    EditFlags edits;
    JpegFlags jpeg;
    PngFlags png;
    ReadFlags reading;
    std::string error;
    while (!args.done()) {
        const std::string_view arg = args.next();
        switch (offerFlag(arg, args, error, FlagGroup{takeOutputFlag, output}, FlagGroup{takeEditFlag, edits},
                          FlagGroup{takeJpegFlag, jpeg}, FlagGroup{takePngFlag, png},
                          FlagGroup{takeReadFlag, reading})) {
        case FlagResult::Taken: continue;
        case FlagResult::Error: return usageError(error, usage);
        case FlagResult::NotMine: break;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return usageError("unknown option " + std::string(arg), usage);
        // A second file name is refused; the output file comes only from -o.
        if (!input.empty())
            return usageError("edit takes one INPUT file", usage);
        input = std::string(arg);
    }
    if (!finishEditFlags(edits, error))
        return usageError(error, usage);
    // With only --count-colors there is nothing to write, so -o may be left out; any other
    // operation needs it.
    const bool reportOnly = onlyReports(edits.ops);
    if (input.empty() || (output.file.empty() && !reportOnly))
        return usageError("edit takes an INPUT file and -o OUTPUT", usage);

    // The read flags are applied to the host before INPUT is read, so they take effect for this
    // read.
    applyReadFlags(reading, host);
    const Callbacks callbacks = appProgress().callbacks();
    ImageFileRequest request;
    request.fileName = input;
    request.callbacks = callbacks;
    ResultCode rc = readImageFileWithCaption(request);
    if (!succeeded(rc))
        return exitCodeFor(rc, input, request.failureCause);
    // Frame numbers given with --frames can only be checked now that the file's frame count is
    // known.
    if (!checkEditFrames(edits, int(request.frames.size()), error))
        return usageError(error, usage);

    AnimatedDocument document;
    document.load({request.screenWidth, request.screenHeight, std::move(request.frames), request.loopCount});
    {
        ProgressScope progress("Editing");
        // The print callback flushes each count line at once, so the counts appear as each frame
        // is done.
        rc = applyEdits(document, edits.ops, callbacks, error, [](const std::string& line) {
            std::fputs((line + "\n").c_str(), stdout);
            std::fflush(stdout);
        });
    }
    // An abort goes through exitCodeFor, which prints nothing more for it. Any other failure
    // prints the message applyEdits built from the failing flag.
    if (rc == ResultCode::Aborted)
        return exitCodeFor(rc, input);
    if (!succeeded(rc)) {
        postMessage(Severity::Error, error);
        return kExitFailed;
    }
    // Reached without -o only in the report-only case checked above.
    if (output.file.empty())
        return kExitOk;
    // A document whose every frame became transparent is not saved, and the output file is left as
    // it was.
    if (document.allFramesEmpty()) {
        postMessage(Severity::Error, "nothing is left to save: every frame became transparent");
        return kExitFailed;
    }

    // The JPEG and PNG answers are registered just before saving, each lambda holding its own copy
    // of the parsed flags.
    host.answerOptions(JpegExportPrompt::kTitle, [jpeg](OptionsPrompt& prompt) { answerJpegPrompt(jpeg, prompt); });
    host.answerOptions(PngExportPrompt::kTitle, [png](OptionsPrompt& prompt) { answerPngPrompt(png, prompt); });
    return saveDocument(document, output.file, output.overwrite);
}

} // namespace quill::cli
