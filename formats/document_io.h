// Opening and saving an AnimatedDocument through readImageFile and
// writeImageFile, with the progress captions the user sees.
#pragma once

#include <filesystem>

#include "core/animated_document.h"
#include "core/progress.h"
#include "core/result_code.h"
#include "formats/image_file.h"

namespace quill {

// readImageFile and writeImageFile under the progress captions
// "Reading <file name>" and "Saving <file name>" (the request's file name).
ResultCode readImageFileWithCaption(ImageFileRequest& request);
ResultCode writeImageFileWithCaption(ImageFileRequest& request, OverwriteMode mode);
// convertImageFileByRows under "Converting <input's file name>".
std::optional<RowConversion> convertImageFileByRowsWithCaption(const std::filesystem::path& input,
                                                               const std::filesystem::path& output,
                                                               OverwriteMode mode, const Callbacks& callbacks);

// Reads the file under "Reading <file name>"; on success the document takes
// its screen, frames and loop count (current frame 0, not modified, nothing
// to undo). On failure the document is unchanged. An empty path asks with
// the file dialog (cancelled: Aborted) and receives the name chosen.
ResultCode openDocument(AnimatedDocument& document, std::filesystem::path& path,
                        const Callbacks& callbacks = appProgress().callbacks());

enum class SaveKind {
    Save, // the document is then up to date with the file
    Copy  // the document's modified flag stays as it is
};

// Writes every frame under "Saving <file name>", replacing an existing file,
// with all frames busy meanwhile; a Save then clears the modified flag. An
// empty path asks with the "Save As" or "Save a Copy As" dialog (cancelled:
// Aborted) and receives the name chosen.
// Internal, without writing, while a frame is busy or when no frame holds a
// picture.
ResultCode saveDocument(AnimatedDocument& document, std::filesystem::path& path, SaveKind kind = SaveKind::Save,
                        const Callbacks& callbacks = appProgress().callbacks());

} // namespace quill
