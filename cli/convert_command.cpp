// quill convert INPUT OUTPUT: reads any supported file and writes it in the
// format of OUTPUT's extension.
// quill convert FILES... --to FMT: converts every file (the batch run).
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <unistd.h>
#include <vector>

#include "batch/batch_run.h"
#include "batch/batch_settings.h"
#include "cli/batch_jobs.h"
#include "cli/color_flags.h"
#include "cli/commands.h"
#include "cli/export_flags.h"
#include "cli/json_text.h"
#include "cli/read_flags.h"
#include "core/progress.h"
#include "formats/document_io.h"

namespace quill::cli {

namespace {
// Only the convert and batch lines; convertUsage appends the help of the read, colour and export
// flag groups, which runConvert also accepts.
constexpr const char* kUsage =
    "usage: quill convert INPUT OUTPUT [options]\n"
    "       quill convert FILES... --to FORMAT [--dest DIR] [-j N] [options]\n"
    "\n"
    "Reads INPUT and writes OUTPUT in the format of its extension\n"
    "(.bmp, .dib, ...). Frames of an animation written to a format that\n"
    "holds one image go to numbered files (\"out   1.bmp\", ...); GIF and\n"
    "PNG keep them in one file. Without --mode, most conversions between\n"
    "TIFF, PCX, BMP and JPEG go a band of rows at a time, so that even a very\n"
    "large picture takes only a few megabytes of memory.\n"
    "\n"
    "With --to, every file named is converted to FORMAT (bmp, dib, gif, pcx, pct,\n"
    "tif, jpg or png), beside its original unless --dest says otherwise; a name that is\n"
    "taken gets \"-1\", \"-2\", ... (\"a.pcx\" beside an existing one: \"a-1.pcx\").\n"
    "The report says how many were converted; the exit status is 1 when any failed.\n"
    "\n"
    "Options:\n"
    "  --overwrite        replace OUTPUT when it exists (single file: else refuse;\n"
    "                     batch: else take the next free \"-N\" name)\n"
    "  --to FORMAT        convert every file named (batch)\n"
    "  --dest DIR         batch: write every output into DIR (it must exist)\n"
    "  --trash-originals  batch: move each converted original into the trash\n"
    "                     (kept, with a warning, where no trash takes it)\n"
    "  -j, --jobs N       batch: convert N files at once (default 1); the names,\n"
    "                     files and report are the same whatever N is\n"
    "  --from-list FILE   batch: read more input paths from FILE, one a line\n"
    "                     (\"-\": standard input)\n"
    "  --report jsonl     batch: one JSON line per input on stdout instead of the\n"
    "                     report: {\"input\", \"outputs\", \"code\", \"message\", \"seconds\"}\n"
    "\n"
    "Examples:\n"
    "  quill convert photo.bmp photo.jpg --quality 90\n"
    "  quill convert *.bmp --to gif --dest out/ -j 2\n"
    "  find . -name '*.pcx' | quill convert --from-list - --to tif --report jsonl\n";

// The flags of the batch form.
struct BatchFlags {
    // Set by --to from the batch target table. Being non-null is what selects the batch form in
    // runConvert, and takeStoredBatchChoices relies on it.
    const batch::BatchTarget* target = nullptr;
    // Filled by --dest or, under --use-settings, by the stored common folder; when empty,
    // runBatchConversion leaves the request's destination as it is.
    std::optional<std::filesystem::path> dest;
    bool trashOriginals = false;
    // Always 1..256: both spellings of the flag are range-checked in takeBatchFlag.
    int jobs = 1;
    // Each --from-list value in the order given. They are read only later, by readList, so a bad
    // list is noticed after all flags are parsed.
    std::vector<std::string> lists;
    bool jsonl = false;
    bool given = false; // any of them (they need --to)
};

// Takes one batch flag and its value from args; NotMine leaves the flag for the other groups in
// offerFlag. A repeated flag overwrites the earlier value, except --from-list, which adds to the
// list.
FlagResult takeBatchFlag(std::string_view flag, ArgReader& args, BatchFlags& out, std::string& error)
{
    if (flag == "--to") {
        const auto v = args.value(flag, error);
        if (!v)
            return FlagResult::Error;
        // batchTargetNamed gives null for a name it does not know, and that null becomes the usage
        // error below.
        out.target = batch::batchTargetNamed(*v);
        if (!out.target) {
            error = "--to takes bmp, dib, gif, pcx, pct, tif, jpg or png, not '" + std::string(*v) + "'";
            return FlagResult::Error;
        }
    } else if (flag == "--dest") {
        const auto v = args.value(flag, error);
        if (!v)
            return FlagResult::Error;
        out.dest = std::filesystem::path(*v);
    } else if (flag == "--trash-originals") {
        out.trashOriginals = true;
    } else if (flag == "-j" || flag == "--jobs" || (flag.size() > 2 && flag.substr(0, 2) == "-j")) {
        // The attached form: '-j4' gives 4, while '-j0' or '-j300' is refused with the same 1..256
        // range as the separate form. '--jobs' has '-' as its second character, so it takes the
        // else branch.
        if (flag.size() > 2 && flag[1] == 'j') {
            const auto n = ArgReader::parseInt(flag.substr(2));
            if (!n || *n < 1 || *n > 256) {
                error = "-j takes a whole number from 1 to 256, not '" + std::string(flag.substr(2)) + "'";
                return FlagResult::Error;
            }
            out.jobs = *n;
        } else {
            const auto n = args.intValue(flag, 1, 256, error);
            if (!n)
                return FlagResult::Error;
            out.jobs = *n;
        }
    } else if (flag == "--from-list") {
        const auto v = args.value(flag, error);
        if (!v)
            return FlagResult::Error;
        out.lists.emplace_back(*v);
    } else if (flag == "--report") {
        const auto v = args.value(flag, error);
        if (!v)
            return FlagResult::Error;
        if (*v != "jsonl") {
            error = "--report takes jsonl, not '" + std::string(*v) + "'";
            return FlagResult::Error;
        }
        out.jsonl = true;
    } else {
        return FlagResult::NotMine;
    }
    // given marks that a batch-only flag was seen, so runConvert can refuse --dest, -j and the
    // rest when no --to comes; --to alone leaves it unset.
    out.given = out.given || flag != "--to";
    return FlagResult::Taken;
}

// --use-settings: the desktop's stored batch choices where no flag says
// otherwise (the target is always --to's): the common folder, moving the
// originals, the colour mode (its stored list index carried over to the
// target's list).
void takeStoredBatchChoices(SettingsStore& store, BatchFlags& flags, ColorModeFlags& mode)
{
    batch::BatchSettings stored;
    stored.load(store);
    // A --dest on the command line wins over the stored folder, and the stored folder counts only
    // when the stored destination is the common one.
    if (!flags.dest && stored.destination == batch::Destination::CommonDirectory)
        flags.dest = stored.commonDirectory;
    // Moving originals is on when either the flag or the stored choice asks for it; a stored "off"
    // cannot undo --trash-originals.
    flags.trashOriginals = flags.trashOriginals || stored.moveOriginal;
    const batch::BatchTarget* storedTarget = batch::batchTargetAt(stored.format);
    // The stored colour mode is carried over only when three things hold: no colour flag changed
    // the mode from Keep, the stored settings had a colour change on, and the stored format index
    // names a target.
    if (mode.mode != ColorMode::Keep || !stored.changeColorMode || !storedTarget)
        return;
    // flags.target is non-null because runConvert calls this only in the batch form. The stored
    // index belongs to the stored format's mode list, so it is mapped into the --to target's list;
    // an index with no mode there leaves the mode as Keep.
    const int index = batch::carryColorModeIndex(storedTarget->format, flags.target->format, stored.colorMode);
    if (const auto choice = batch::colorModeAt(flags.target->format, index))
        mode.mode = colorModeOf(*choice);
}

// Appends the paths of a list file ("-": standard input), one a line; blank
// lines are passed over and a carriage return before the line's end dropped.
bool readList(const std::string& name, std::vector<std::filesystem::path>& files)
{
    std::ifstream file;
    // Standard input is the default; a named file replaces it only once that file has opened.
    std::istream* in = &std::cin;
    if (name != "-") {
        file.open(name);
        if (!file) {
            // An unreadable list is reported here, and runBatchConversion turns the false into a
            // usage exit.
            postMessage(Severity::Error, "Cannot read the list \"" + name + "\".");
            return false;
        }
        in = &file;
    }
    for (std::string line; std::getline(*in, line);) {
        // Handles lists written with CRLF line ends: "a.bmp\r" becomes "a.bmp". Paths are appended
        // in file order, duplicates included.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines, including those that held only a carriage return, add nothing. Every other
        // line is taken whole, spaces included.
        if (!line.empty())
            files.emplace_back(line);
    }
    return true;
}

// Whether the common folder takes files: a "~bc" file is made and removed.
bool folderTakesFiles(const std::filesystem::path& folder, std::string& why)
{
    // mkstemp replaces the six X characters in place with a unique suffix, so probe then holds the
    // name of the file it created and can be unlinked.
    std::string probe = (folder / "~bcXXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        // why gets the system's text for errno, which runBatchConversion adds in parentheses to
        // its usage error.
        why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Builds one JSON line for --report jsonl. It holds the input, every output written (an empty
// array when there is none), the result code as a number, the messages joined by spaces and the
// seconds with three decimals, e.g. 1.234.
std::string reportLine(const batch::PlannedFile& file, const FileResult& result)
{
    std::string line = "{\"input\": " + jsonString(file.input.string()) + ", \"outputs\": [";
    for (size_t i = 0; i < result.outcome.outputs.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += jsonString(result.outcome.outputs[i].string());
    }
    std::string message;
    for (const std::string& entry : result.messages) {
        if (!message.empty())
            message += ' ';
        // Each message entry is appended from its second character on; its first character is left
        // out of the JSON message.
        message.append(entry, 1);
    }
    char seconds[32];
    // snprintf never writes past the 32 bytes, cutting a longer text instead.
    std::snprintf(seconds, sizeof seconds, "%.3f", result.seconds);
    return line + "], \"code\": " + std::to_string(toInt(result.outcome.code)) + ", \"message\": " +
           jsonString(message) + ", \"seconds\": " + seconds + "}\n";
}

// Runs the batch form: gathers the files, checks --dest and the colour mode against the target,
// plans every output name, converts flags.jobs files at once and prints the total. Exits with 2 on
// usage, 130 when interrupted, and 1 when planning, the palette or any file fails or an original
// stays in place.
int runBatchConversion(std::vector<std::filesystem::path> files, const BatchFlags& flags,
                       const ColorModeFlags& colors, bool overwrite, CliHost& host)
{
    const std::string usage = convertUsage();
    // List files are read after the named files, so their paths follow in the order of the
    // --from-list flags.
    for (const std::string& list : flags.lists)
        if (!readList(list, files))
            return kExitUsage;
    // Checked only after the lists are read, since a run may name no file and take them all from
    // --from-list.
    if (files.empty())
        return usageError("--to needs files to convert (named, or in a --from-list)", usage);

    batch::BatchRequest request;
    request.files = std::move(files);
    request.target = flags.target;
    request.order = batch::ListOrder::AsGiven;
    request.moveOriginal = flags.trashOriginals;
    // Without --overwrite an existing output is never replaced; the planner is asked for the next
    // free "-N" name instead.
    request.overwrite = overwrite ? OverwriteMode::Replace : OverwriteMode::NewName;
    if (flags.dest) {
        std::string why;
        // The folder must exist and accept a new file. A folder that refuses files fails here
        // once, before any conversion starts.
        if (!std::filesystem::is_directory(*flags.dest) || !folderTakesFiles(*flags.dest, why))
            return usageError("--dest " + flags.dest->string() + ": no folder to write in" +
                                  (why.empty() ? "" : " (" + why + ")"),
                              usage);
        request.destination = batch::Destination::CommonDirectory;
        request.commonDirectory = *flags.dest;
    }
    request.colorMode = colorModeChange(colors);
    // colorModeChange is empty when no colour change is asked for. Otherwise the mode must be in
    // the target format's list, and a refusal names the modes that format offers, joined by "or".
    if (request.colorMode) {
        const auto modes = batch::colorModesFor(flags.target->format);
        if (std::find(modes.begin(), modes.end(), request.colorMode->mode) == modes.end()) {
            std::string offered;
            for (size_t i = 0; i < modes.size(); ++i)
                offered += std::string(i ? " or " : "") + batch::colorModeName(modes[i]);
            return usageError(std::string("--to ") + flags.target->extension + " takes --mode " + offered +
                                  " only, not " + batch::colorModeName(request.colorMode->mode),
                              usage);
        }
        // A palette the colour flags ask for is read into the request before any file is touched;
        // a failure stops the batch with exit 1.
        if (!succeeded(readColorPalette(colors, request.colorMode)))
            return kExitFailed;
    }

    std::vector<batch::PlannedFile> plan;
    // planBatch fixes every output name before converting. That is why names such as "a-1.pcx" are
    // the same whatever -j is; a planning failure is reported against the first file.
    if (const ResultCode planned = batch::planBatch(request, plan); !succeeded(planned))
        return exitCodeFor(planned, request.files.front());
    batch::BatchReport report;
    report.listed = plan.size();
    // Set when a converted original could not be moved to the trash, which makes the exit status 1
    // even though every file converted.
    bool originalKept = false;
    const bool finished = convertPlannedFiles(
        request, plan, flags.jobs, host, [&](size_t index, const FileResult& result) {
            report.count(result.outcome);
            originalKept = originalKept || result.outcome.originalKept;
            if (flags.jsonl) {
                std::fputs(reportLine(plan[index], result).c_str(), stdout);
                std::fflush(stdout);
            }
        });

    std::string text = batch::reportText(report.listed, report.converted);
    // Trailing newlines are dropped from the report text so that exactly one is printed after it.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    // With jsonl the summary goes to stderr, which leaves only the JSON lines on stdout.
    std::fprintf(flags.jsonl ? stderr : stdout, "%s\n", text.c_str());
    // The total is printed before this check, so an interrupted run still shows what was
    // converted.
    if (!finished) {
        std::fputs("quill: interrupted\n", stderr);
        return kExitInterrupted;
    }
    // Example: 5 listed, 5 converted and no original kept gives 0; 5 listed and 4 converted gives
    // 1.
    return report.converted == report.listed && !originalKept ? kExitOk : kExitFailed;
}

} // namespace

std::string convertUsage()
{
    return std::string(kUsage) + kReadFlagsHelp + kColorFlagsHelp + exportFlagsHelp();
}

// Parses flags and file names. With --to it takes the batch form; otherwise it converts exactly
// one INPUT into one OUTPUT.
int runConvert(ArgReader& args, CliHost& host)
{
    const std::string usage = convertUsage();
    std::vector<std::string> files;
    ColorModeFlags mode = colorFlagsFrom(host.settings());
    ExportFlags exportFlags;
    BatchFlags batchFlags;
    ReadFlags reading;
    bool overwrite = false;
    while (!args.done()) {
        const std::string_view arg = args.next();
        std::string error;
        // --overwrite is taken before the flag groups because both forms use it, with different
        // effects: replace in the single form, the next free name in the batch.
        if (arg == "--overwrite") {
            overwrite = true;
            continue;
        }
        // offerFlag hands the argument to the four groups. Taken means a group consumed it and any
        // value, and Error carries that group's message.
        switch (offerFlag(arg, args, error, FlagGroup{takeReadFlag, reading}, FlagGroup{takeColorFlag, mode},
                          FlagGroup{takeBatchFlag, batchFlags}, FlagGroup{takeExportFlag, exportFlags})) {
        case FlagResult::Taken: continue;
        case FlagResult::Error: return usageError(error, usage);
        case FlagResult::NotMine: break;
        }
        // A lone "-" is not an option and is kept as a file name. Anything else that starts with
        // "-" and that no group took is refused.
        if (arg.size() > 1 && arg[0] == '-')
            return usageError("unknown option " + std::string(arg), usage);
        files.emplace_back(arg);
    }
    // Stored choices apply only in the batch form. They come before finishColorFlags, so a
    // carried-over colour mode is finished like one given on the command line.
    if (batchFlags.target && host.usesStoredSettings())
        takeStoredBatchChoices(host.settings(), batchFlags, mode);
    if (std::string error; !finishColorFlags(mode, error))
        return usageError(error, usage);
    answerExportPrompts(host, exportFlags);
    applyReadFlags(reading, host);
    if (batchFlags.target)
        return runBatchConversion({files.begin(), files.end()}, batchFlags, mode, overwrite, host);
    // Batch-only flags without --to are a usage error rather than being silently ignored.
    if (batchFlags.given)
        return usageError("--dest, --trash-originals, -j, --from-list and --report need --to FORMAT", usage);
    if (files.size() != 2)
        return usageError("convert takes an INPUT and an OUTPUT file (or files and --to FORMAT)", usage);

    const Callbacks callbacks = appProgress().callbacks();
    const OverwriteMode overwriting = overwrite ? OverwriteMode::Replace : OverwriteMode::Refuse;
    // With no colour change, the row-by-row conversion is tried first. It returns nothing when the
    // pair of formats cannot go by rows, and the whole-image path below then runs.
    if (!colorModeChange(mode)) { // nothing changes on the way: row by row where the formats allow
        // failedReading tells whether INPUT or OUTPUT failed, so the message and exit code name
        // the right file.
        if (const auto byRows = convertImageFileByRowsWithCaption(files[0], files[1], overwriting, callbacks))
            return byRows->failedReading ? exitCodeFor(byRows->result, files[0], byRows->failureCause)
                                         : saveExitCodeFor(byRows->result, files[1], byRows->failureCause);
    }
    ImageFileRequest request;
    request.fileName = files[0];
    request.callbacks = callbacks;
    // The whole-image path reads every frame of INPUT, loads them into a document, applies the
    // colour mode and writes OUTPUT.
    ResultCode rc = readImageFileWithCaption(request);
    if (!succeeded(rc))
        return exitCodeFor(rc, files[0], request.failureCause);
    AnimatedDocument document;
    document.load({request.screenWidth, request.screenHeight, std::move(request.frames), request.loopCount});
    {
        // The "Converting" progress caption covers only the colour change; reading and writing
        // show their own captions.
        ProgressScope progress("Converting");
        rc = applyColorMode(document, mode, callbacks);
    }
    if (!succeeded(rc))
        return exitCodeFor(rc, files[0]);
    // The changed frames go back into the same request, which still holds the screen size and loop
    // count read from INPUT, and are written under OUTPUT's name.
    request.frames = document.frames();
    request.fileName = files[1];
    rc = writeImageFileWithCaption(request, overwriting);
    return saveExitCodeFor(rc, files[1], request.failureCause);
}

} // namespace quill::cli
