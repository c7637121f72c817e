// Importing a sequence of image files as the frames of one animation: a new
// document ("Import Sequence of Files...") or frames inserted after the
// current one ("Insert File...").
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/animated_document.h"
#include "core/frame.h"
#include "core/progress.h"
#include "core/result_code.h"

namespace quill::batch {

// The dialog's loop group.
enum class LoopMode : int { None = 0, Forever = 1, Count = 2 };
// The document's loop count: None 0, Forever -1, Count the count.
int16_t loopCountFor(LoopMode mode, int count);

struct ImportOptions {
    uint16_t delay = 0; // hundredths of a second, for files of one image
    int disposal = 0;   // control::kNoDisposal ... kRestorePrevious, for files of one image
};

struct ImportedSequence {
    FrameList frames;
    // Listed files of no format that is read, passed over.
    std::vector<std::filesystem::path> skipped;
};

// Reads every listed file in order (a file listed twice is read twice), each
// under the caption "Importing <file name>". A file of one image becomes one
// frame with the given delay and disposal (no other control flag); the
// frames of a multi-image file keep their own delays and control bytes.
// Frames keep their positions. A file whose content and name give no format
// is passed over; one named as an image but unreadable (missing, damaged)
// fails the import. Any failure (posted with the file's name, unless
// Aborted) leaves `out` without frames. Ok with no frames when nothing was
// importable.
ResultCode ImportSequence(const std::vector<std::filesystem::path>& files, const ImportOptions& options,
                          const Callbacks& callbacks, ImportedSequence& out);

// A new document of the imported frames: the loop count given, the screen
// fitted to the frames, the first frame current, nothing to undo.
void loadImportedSequence(AnimatedDocument& document, FrameList frames, int16_t loopCount);

// "Insert File": imports the files and inserts their frames after the
// current frame as one undo step (the first inserted frame current, the
// inserted ones selected in the frame strip). Nothing changes when the
// import fails or brings no frame; Internal while a frame is busy.
ResultCode insertFileSequence(AnimatedDocument& document, const std::vector<std::filesystem::path>& files,
                              const ImportOptions& options, const Callbacks& callbacks);

} // namespace quill::batch
