/*
 * Wraps the file reader, writer and row converter in progress scopes captioned with the file's
 * name, and moves a document's screen, frames and loop count to and from an ImageFileRequest.
 * openDocument and saveDocument first fill an empty path through the file dialog, then build a
 * request from it. Opening loads the document only after a successful read. Saving marks every
 * frame busy for the length of the write through BusyFrames, and clears the modified flag only for
 * a plain Save.
 */
#include "formats/document_io.h"

#include "formats/file_dialog.h"

namespace quill {

namespace {

// Only the last path component goes into a caption, so "/pics/a.gif" is shown as "Reading a.gif".
std::string fileTitle(const std::filesystem::path& path) { return path.filename().string(); }

// Marks every frame busy for a scope (a save must not see frames change).
class BusyFrames {
public:
    // The constructor sets the flag and the destructor clears it, so an early return or exception
    // still frees the frames; copying is deleted so the flag is cleared exactly once per scope.
    explicit BusyFrames(AnimatedDocument& document) : document_(document) { document_.setAllBusy(true); }
    ~BusyFrames() { document_.setAllBusy(false); }
    BusyFrames(const BusyFrames&) = delete;
    BusyFrames& operator=(const BusyFrames&) = delete;

private:
    AnimatedDocument& document_;
};

} // namespace

ResultCode readImageFileWithCaption(ImageFileRequest& request)
{
    // The scope lives until the return, so its caption stays up for the whole read.
    ProgressScope progress("Reading " + fileTitle(request.fileName));
    return readImageFile(request);
}

ResultCode writeImageFileWithCaption(ImageFileRequest& request, OverwriteMode mode)
{
    ProgressScope progress("Saving " + fileTitle(request.fileName));
    return writeImageFile(request, mode);
}

std::optional<RowConversion> convertImageFileByRowsWithCaption(const std::filesystem::path& input,
                                                               const std::filesystem::path& output,
                                                               OverwriteMode mode, const Callbacks& callbacks)
{
    ProgressScope progress("Converting " + fileTitle(input));
    return convertImageFileByRows(input, output, mode, callbacks);
}

ResultCode openDocument(AnimatedDocument& document, std::filesystem::path& path, const Callbacks& callbacks)
{
    if (!chooseImageFileIfEmpty(path, true))
        return ResultCode::Aborted;
    ImageFileRequest request;
    request.fileName = path;
    request.callbacks = callbacks;
    const ResultCode rc = readImageFileWithCaption(request);
    if (!succeeded(rc))
        return rc;
    document.load(
        DocumentState{request.screenWidth, request.screenHeight, std::move(request.frames), request.loopCount});
    return ResultCode::Ok;
}

ResultCode saveDocument(AnimatedDocument& document, std::filesystem::path& path, SaveKind kind,
                        const Callbacks& callbacks)
{
    // Both checks come before the dialog, so a refused save never asks for a name.
    if (document.anyFrameBusy() || document.allFramesEmpty())
        return ResultCode::Internal;
    if (!chooseImageFileIfEmpty(path, false, kind == SaveKind::Copy ? "Save a Copy As" : "Save As"))
        return ResultCode::Aborted;
    ImageFileRequest request;
    request.fileName = path;
    request.callbacks = callbacks;
    request.screenWidth = document.screenWidth();
    request.screenHeight = document.screenHeight();
    request.frames = document.frames(); // records only: the images are shared
    request.loopCount = document.loopCount();
    ResultCode rc;
    {
        BusyFrames busy(document);
        rc = writeImageFileWithCaption(request, OverwriteMode::Replace);
    }
    if (!succeeded(rc))
        return rc;
    // A Copy leaves the modified flag alone, because the document is not the file just written.
    if (kind == SaveKind::Save)
        document.markSaved();
    return ResultCode::Ok;
}

} // namespace quill
