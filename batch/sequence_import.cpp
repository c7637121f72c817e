/*
 * Reads a list of image files into one frame list, passing over files of no readable format and
 * stopping at the first read failure. The frames then become a new document, or are inserted into
 * the current one as one edit. insertFileSequence calls ImportSequence itself;
 * loadImportedSequence takes frames the caller has already imported.
 */
#include "batch/sequence_import.h"

#include "edit/frame_commands.h"
#include "formats/file_names.h"
#include "formats/format_table.h"
#include "formats/image_file.h"

namespace quill::batch {

int16_t loopCountFor(LoopMode mode, int count)
{
    switch (mode) {
    case LoopMode::None: return 0;
    case LoopMode::Forever: return -1;
    // A count outside int16_t's range is narrowed by the cast.
    case LoopMode::Count: return int16_t(count);
    }
    // Reached only for a value outside the enum's three cases.
    return 0;
}

namespace {

// Whether the import passes a file over: neither its content nor its name
// says a format that is read. A file whose name says one is read (and fails
// the import when it cannot be).
bool passedOver(const std::filesystem::path& file)
{
    // The content is tried first. A file with no images found still counts when its name's format
    // has a reader, so the read below reports why it fails.
    return countImagesInFile(file) == 0 && !formatInfo(formatFromName(file)).reader;
}

} // namespace

ResultCode ImportSequence(const std::vector<std::filesystem::path>& files, const ImportOptions& options,
                          const Callbacks& callbacks, ImportedSequence& out)
{
    // Resets both frames and skipped, so nothing from an earlier call survives.
    out = {};
    FrameList frames;
    for (const auto& file : files) {
        if (passedOver(file)) {
            out.skipped.push_back(file);
            continue;
        }
        ImageFileRequest request;
        request.fileName = file;
        request.callbacks = callbacks;
        ResultCode rc;
        {
            // The caption lasts only while this one file is read.
            ProgressScope caption("Importing " + file.filename().string());
            rc = readImageFile(request);
        }
        if (!succeeded(rc)) {
            if (const std::string message = resultMessage(rc, request.failureCause); !message.empty())
                postMessage(Severity::Error, file.string() + ": " + message);
            // Frames from earlier files live only in the local list and are dropped on return;
            // skipped keeps the files passed over so far.
            out.frames.clear();
            return rc;
        }
        const bool oneImage = request.frames.size() == 1;
        for (Frame& frame : request.frames) {
            // Only single-image files take the dialog's delay and disposal. Building the control
            // byte from 0 clears every other flag.
            if (oneImage) {
                frame.delay = options.delay;
                frame.controlByte = control::withDisposal(0, options.disposal);
            }
            frames.push_back(std::move(frame));
        }
    }
    out.frames = std::move(frames);
    return ResultCode::Ok;
}

void loadImportedSequence(AnimatedDocument& document, FrameList frames, int16_t loopCount)
{
    document.load(DocumentState{0, 0, std::move(frames), loopCount});
    if (document.fitScreenToFrames()) {
        DocumentChange change;
        change.parts = DocumentChange::ScreenSize;
        change.allFrames = true;
        document.notify(change);
    }
}

ResultCode insertFileSequence(AnimatedDocument& document, const std::vector<std::filesystem::path>& files,
                              const ImportOptions& options, const Callbacks& callbacks)
{
    // Checked before any file is read, so a busy document causes no disk work.
    if (document.anyFrameBusy())
        return ResultCode::Internal;
    ImportedSequence imported;
    if (const ResultCode rc = ImportSequence(files, options, callbacks, imported); !succeeded(rc))
        return rc;
    if (imported.frames.empty())
        return ResultCode::Ok;
    return edit::insertFrames(document, std::move(imported.frames)).code;
}

} // namespace quill::batch
