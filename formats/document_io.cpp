#include "formats/document_io.h"

#include "formats/file_dialog.h"
#include "formats/image_file.h"

namespace quill {

namespace {

std::string fileTitle(const std::filesystem::path& path) { return path.filename().string(); }

// Marks every frame busy for a scope (a save must not see frames change).
class BusyFrames {
public:
    explicit BusyFrames(AnimatedDocument& document) : document_(document) { document_.setAllBusy(true); }
    ~BusyFrames() { document_.setAllBusy(false); }
    BusyFrames(const BusyFrames&) = delete;
    BusyFrames& operator=(const BusyFrames&) = delete;

private:
    AnimatedDocument& document_;
};

} // namespace

ResultCode openDocument(AnimatedDocument& document, std::filesystem::path& path, const Callbacks& callbacks)
{
    if (path.empty()) {
        auto chosen = chooseImageFile(true, FormatCode::Bmp);
        if (!chosen)
            return ResultCode::Aborted;
        path = chosen->front();
    }
    ImageFileRequest request;
    request.fileName = path;
    request.callbacks = callbacks;
    ResultCode rc;
    {
        ProgressScope progress("Reading " + fileTitle(path));
        rc = readImageFile(request);
    }
    if (!succeeded(rc))
        return rc;
    document.load(
        DocumentState{request.screenWidth, request.screenHeight, std::move(request.frames), request.loopCount});
    return ResultCode::Ok;
}

ResultCode saveDocument(AnimatedDocument& document, std::filesystem::path& path, SaveKind kind,
                        const Callbacks& callbacks)
{
    if (document.anyFrameBusy() || document.allFramesEmpty())
        return ResultCode::Internal;
    if (path.empty()) {
        auto chosen = chooseImageFile(false, FormatCode::Bmp, kind == SaveKind::Copy ? "Save a Copy As" : "Save As");
        if (!chosen)
            return ResultCode::Aborted;
        path = chosen->front();
    }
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
        ProgressScope progress("Saving " + fileTitle(path));
        rc = writeImageFile(request, OverwriteMode::Replace);
    }
    if (!succeeded(rc))
        return rc;
    if (kind == SaveKind::Save)
        document.markSaved();
    return ResultCode::Ok;
}

} // namespace quill
