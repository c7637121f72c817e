// quill optimize INPUT -o OUTPUT: makes an animation smaller without
// changing what it shows (frame differencing by default), optionally on one
// shared palette.
#include <string>

#include "cli/color_flags.h"
#include "cli/commands.h"
#include "cli/gif_flags.h"
#include "cli/output_flags.h"
#include "cli/read_flags.h"
#include "core/progress.h"
#include "edit/routine_commands.h"
#include "formats/document_io.h"
#include "formats/palette/palette_file.h"

namespace quill::cli {

namespace {
// optimizeUsage appends the reading and GIF flag help after this text, so the help printed with
// any usage error also covers those groups.
constexpr const char* kUsage = "usage: quill optimize INPUT -o OUTPUT [options]\n"
                               "\n"
                               "Makes an animation smaller without changing what it shows: every frame\n"
                               "after the first keeps only the pixels that change the picture.\n"
                               "\n"
                               "Options:\n"
                               "  -o, --output FILE   the file to write\n"
                               "  --overwrite         replace OUTPUT when it exists (else refuse)\n"
                               "  --method M          difference (default): the rectangle of changed pixels,\n"
                               "                      the unchanged ones inside it transparent;\n"
                               "                      bounding: only the rectangle of changed pixels;\n"
                               "                      none: keep every frame's pixels\n"
                               "  --global-palette    map every frame onto one palette made for the whole\n"
                               "                      animation (changes colours unless they fit); after it:\n"
                               "    --palette uniform|extended|web|adaptive|FILE.pal   (default adaptive)\n"
                               "    --colors N        2..256 (default 256)\n"
                               "    --dither none|diffusion|pattern   (default diffusion)\n"
                               "\n"
                               "Examples:\n"
                               "  quill optimize clip.gif -o small.gif\n"
                               "  quill optimize clip.gif -o small.gif --global-palette --colors 64 --dither none\n";

// Maps a --method word to its method by exact, case-sensitive match: "Difference" or an empty word
// gives nullopt, and runOptimize then reports the word it was given.
std::optional<OptimizeMethod> methodNamed(std::string_view name)
{
    if (name == "difference")
        return OptimizeMethod::FrameDifferencing;
    if (name == "bounding")
        return OptimizeMethod::BoundingRectangle;
    if (name == "none")
        return OptimizeMethod::None;
    return std::nullopt;
}

// These three words are accepted only after --global-palette; runOptimize checks that order and
// refuses them otherwise.
bool isPaletteFlag(std::string_view arg) { return arg == "--palette" || arg == "--colors" || arg == "--dither"; }

} // namespace

std::string optimizeUsage() { return std::string(kUsage) + kReadFlagsHelp + kGifFlagsHelp; }

// Makes one pass over the arguments, then reads INPUT with progress callbacks, optimizes its
// frames inside a fresh document and writes OUTPUT, with the GIF flags answering the GIF options
// prompt. Each failure returns an exit code at once, so a failed run writes nothing.
int runOptimize(ArgReader& args, CliHost& host)
{
    const std::string usage = optimizeUsage();
    std::filesystem::path input;
    OutputFlags output;
    OptimizeMethod method = OptimizeMethod::FrameDifferencing;
    bool globalPalette = false;
    // Starts from the stored settings, so --palette, --colors and --dither each change only what
    // they name and the rest keeps the settings' values.
    ColorModeFlags palette = colorFlagsFrom(host.settings());
    GifFlags gif;
    ReadFlags reading;
    std::string error;
    while (!args.done()) {
        const std::string_view arg = args.next();
        // The output, reading and GIF groups see each argument first; only an argument that none
        // of them takes falls through to the checks below.
        switch (offerFlag(arg, args, error, FlagGroup{takeOutputFlag, output}, FlagGroup{takeReadFlag, reading},
                          FlagGroup{takeGifFlag, gif})) {
        case FlagResult::Taken: continue;
        case FlagResult::Error: return usageError(error, usage);
        case FlagResult::NotMine: break;
        }
        if (arg == "--method") {
            const auto v = args.value(arg, error);
            // v is empty when --method had no value; error then already holds the reason from
            // args.value, and that reason is what gets reported.
            const auto m = v ? methodNamed(*v) : std::nullopt;
            if (!m)
                return usageError(
                    v ? "--method takes difference, bounding or none, not '" + std::string(*v) + "'" : error, usage);
            method = *m;
        } else if (arg == "--global-palette") {
            globalPalette = true;
        } else if (isPaletteFlag(arg)) {
            // Order matters here: "--colors 64 --global-palette" is refused, because globalPalette
            // is still false when --colors is met.
            if (!globalPalette)
                return usageError(std::string(arg) + " belongs to --global-palette: give that first", usage);
            if (takeColorFlag(arg, args, palette, error) == FlagResult::Error)
                return usageError(error, usage);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + std::string(arg), usage);
        } else if (!input.empty()) {
            return usageError("optimize takes one INPUT file", usage);
        } else {
            input = std::string(arg);
        }
    }
    if (input.empty() || output.file.empty())
        return usageError("optimize takes an INPUT file and -o OUTPUT", usage);
    if (globalPalette) {
        // A global palette always means indexed colour, whatever mode the settings held;
        // finishColorFlags then checks the palette flags together.
        palette.mode = ColorMode::Indexed;
        if (!finishColorFlags(palette, error))
            return usageError(error, usage);
    }

    // Applied before reading, so a --max-megapixels limit governs the decoding of INPUT.
    applyReadFlags(reading, host);
    const Callbacks callbacks = appProgress().callbacks();
    ImageFileRequest request;
    request.fileName = input;
    request.callbacks = callbacks;
    ResultCode rc = readImageFileWithCaption(request);
    if (!succeeded(rc))
        return exitCodeFor(rc, input, request.failureCause);

    std::optional<edit::GlobalPaletteRequest> globalRequest;
    if (globalPalette) {
        globalRequest.emplace();
        globalRequest->options = palette.indexed;
        // The .pal file is read only after INPUT has decoded. Failing to read it posts its own
        // message and ends with kExitFailed, not a usage error.
        if (palette.indexed.palette == PaletteKind::FromFile) {
            PaletteTable file;
            if (!readPaletteFile(palette.paletteFile, file)) {
                postMessage(Severity::Error, "Cannot read the palette file \"" + palette.paletteFile.string() + "\".");
                return kExitFailed;
            }
            globalRequest->filePalette = file;
        }
    }
    AnimatedDocument document;
    // The frames move into the document, so request.frames is empty until the optimized frames are
    // copied back further down.
    document.load({request.screenWidth, request.screenHeight, std::move(request.frames), request.loopCount});
    const edit::CommandResult result = edit::optimizeFrames(document, method, globalRequest, callbacks);
    // A failure that carries a reason is posted as "INPUT: reason"; one without a reason is turned
    // into an exit code by exitCodeFor from its code alone.
    if (!result && !result.reason.empty()) {
        postMessage(Severity::Error, input.string() + ": " + result.reason);
        return kExitFailed;
    }
    if (!result)
        return exitCodeFor(result.code, input);

    // request still holds INPUT's screen size and loop count, so OUTPUT keeps them; only the
    // frames and the file name change.
    request.frames = document.frames();
    request.fileName = output.file;
    // The answer is registered before writing because saving a GIF raises this prompt through the
    // host; gif is captured by value.
    host.answerOptions(GifExportPrompt::kTitle, [gif](OptionsPrompt& prompt) { applyGifFlags(gif, prompt); });
    rc = writeImageFileWithCaption(request, output.mode());
    return saveExitCodeFor(rc, output.file, request.failureCause);
}

} // namespace quill::cli
