/*
 * Carries out a planned batch one file at a time: read, optional colour mode change, setting the
 * original aside, write, then trash the original. Each failure is posted through reportFailure. It
 * also undoes the file's partial output and brings back a moved original. RunBatch plans first,
 * stops before the next file when the callbacks abort, and collects which listed inputs remain
 * unconverted.
 */
#include "batch/batch_run.h"

#include <cstdio>
#include <set>
#include <system_error>

#include "batch/original_moves.h"
#include "core/host.h"

namespace quill::batch {

namespace {

// Posts a failure's message naming the file, with its cause when known
// (codes already reported, and Aborted, say nothing).
void reportFailure(const std::filesystem::path& file, ResultCode code, std::string_view cause = {})
{
    // Codes whose message is empty post nothing.
    if (const std::string message = resultMessage(code, cause); !message.empty())
        postMessage(Severity::Error, file.string() + ": " + message);
}

// Removes what a failed write left (earlier frames' files of a save into
// several files): a failed file leaves no output.
void removeWritten(const std::vector<std::filesystem::path>& written)
{
    // Removal errors are ignored, so every listed path is attempted.
    for (const auto& path : written) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
}

// Status texts around a step, as the dialog shows them.
class StatusScope {
public:
    // Sets the status for the length of a scope and clears it to "" when the scope ends, on every
    // return path.
    StatusScope(BatchProgress* progress, std::string_view text) : progress_(progress)
    {
        if (progress_)
            progress_->status(text);
    }
    ~StatusScope()
    {
        if (progress_)
            progress_->status("");
    }
    StatusScope(const StatusScope&) = delete;
    StatusScope& operator=(const StatusScope&) = delete;

private:
    BatchProgress* progress_;
};

} // namespace

FileOutcome convertPlannedFile(const BatchRequest& request, const PlannedFile& file, const Callbacks& callbacks,
                               BatchProgress* progress)
{
    FileOutcome outcome;
    if (!succeeded(file.refused)) {
        outcome.code = file.refused;
        // Since planBatch clears the targets of a refused file, this normally names the requested
        // output.
        reportFailure(file.targets.empty() ? file.output : file.targets.front(), file.refused);
        return outcome;
    }
    ImageFileRequest image;
    image.fileName = file.input;
    image.callbacks = callbacks;
    {
        StatusScope status(progress, "Reading");
        outcome.code = readImageFile(image);
    }
    if (!succeeded(outcome.code)) {
        reportFailure(file.input, outcome.code, image.failureCause);
        return outcome;
    }
    if (request.colorMode) {
        StatusScope status(progress, "Converting color mode");
        AnimatedDocument document;
        // The frames are moved into the document and copied back after the change.
        document.load({image.screenWidth, image.screenHeight, std::move(image.frames), image.loopCount});
        outcome.code = changeColorMode(document, *request.colorMode, callbacks);
        if (!succeeded(outcome.code)) {
            reportFailure(file.input, outcome.code);
            return outcome;
        }
        image.frames = document.frames();
    }
    // The original is set aside before writing, because the plan may have given its own name to
    // the output.
    if (request.moveOriginal && !succeeded(outcome.code = setOriginalAside(file.input)))
        return outcome;

    image.fileName = file.output;
    image.targets = file.targets;
    {
        StatusScope status(progress, "Writing");
        outcome.code = writeImageFile(image, request.overwrite);
    }
    if (!succeeded(outcome.code)) {
        // The file the failure is about: the one being written when it failed.
        const size_t failedAt = image.written.size();
        reportFailure(failedAt < file.targets.size() ? file.targets[failedAt] : file.output, outcome.code,
                      image.failureCause);
        removeWritten(image.written);
        if (request.moveOriginal)
            restoreOriginal(file.input);
        return outcome;
    }
    outcome.outputs = std::move(image.written);
    if (request.moveOriginal)
        outcome.originalKept = !trashOriginal(file.input, outcome.outputs);
    return outcome;
}

BatchReport RunBatch(const BatchRequest& request, const Callbacks& callbacks, BatchProgress* progress)
{
    BatchReport report;
    report.listed = request.files.size();
    std::vector<PlannedFile> plan;
    std::set<std::filesystem::path> converted;
    // If planning fails, nothing is converted and every listed file ends up in remaining.
    if (succeeded(planBatch(request, plan))) {
        for (size_t i = 0; i < plan.size() && !report.stopped; ++i) {
            if (callbacks.aborted()) {
                report.stopped = true;
                break;
            }
            const FileOutcome outcome = convertPlannedFile(request, plan[i], callbacks, progress);
            report.count(outcome);
            if (succeeded(outcome.code))
                converted.insert(plan[i].input);
            if (progress)
                progress->fileDone(i, plan[i], outcome);
        }
    }
    // Matching is by input path, so a duplicated entry counts as converted if either copy
    // succeeded.
    for (const auto& file : request.files)
        if (!converted.count(file))
            report.remaining.push_back(file);
    return report;
}

std::string reportText(size_t listed, size_t converted)
{
    if (converted == 0)
        return "Failed to convert any of the selected files.";
    // "s have" after "file" gives "files have". For example, 3 listed and 1 converted give "1 file
    // has been successfully converted and 2 files failed.".
    char text[160];
    const char* has = converted == 1 ? " has" : "s have";
    if (converted == listed) {
        std::snprintf(text, sizeof text, "%zu file%s been successfully converted.\n", converted, has);
    } else {
        const size_t failed = listed - converted;
        std::snprintf(text, sizeof text, "%zu file%s been successfully converted and %zu file%sfailed.", converted,
                      has, failed, failed > 1 ? "s " : " ");
    }
    return text;
}

} // namespace quill::batch
