// The one door between documents and image files: reading a file of any
// supported format into frames, and writing frames to one or more files.
//
// Reading takes the format of the file's content where its signature is
// recognised (a JPEG named .gif is read as JPEG, with a Note saying so), and
// the format of the name's extension otherwise. Writing follows the
// extension. It goes through a temporary file beside the target that
// replaces it in one step, so a failed save never damages an existing file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/progress.h"
#include "core/result_code.h"
#include "formats/format_table.h"

namespace quill {

struct ImageFileRequest {
    // Empty: the file dialog asks for a name, which is stored here.
    std::filesystem::path fileName;
    Callbacks callbacks;     // abort and progress, either may be absent
    int16_t screenWidth = 0; // logical screen (canvas)
    int16_t screenHeight = 0;
    FrameList frames;      // the frames read or to write
    int16_t loopCount = 0; // 0 for formats without animation, -1 loop forever

    // Writing: the names decided before the save (see targetFileName), one
    // per file it writes; empty (or not one per file): each name is decided
    // as the file is written.
    std::vector<std::filesystem::path> targets;
    // Set by writing: the files written, in frame order (a frame with nothing
    // on the screen writes none).
    std::vector<std::filesystem::path> written;
    // Set by reading: the format read. Set by a failed read or write: why it
    // failed, where known, for reportResult's cause (see resultMessage).
    FormatCode format = FormatCode::Unknown;
    std::string failureCause;
};

enum class OverwriteMode : int {
    Refuse = 0,  // an existing target fails the save with Exists
    Replace = 1, // an existing target is replaced
    NewName = 2, // an existing "a.bmp" makes the save choose "a-1.bmp", "a-2.bmp", ...
};

// Whether a name counts as taken when a save chooses its names.
using NameTest = std::function<bool(const std::filesystem::path&)>;

// The name file f of a save goes to: the requested name, or for f > 0 of a
// save into several files its numbered form ("anim   1.bmp"); then, when
// that name is taken, Replace keeps it, NewName takes the first free "-N"
// form ("anim-1.bmp") and Refuse gives none (the save fails with Exists).
std::optional<std::filesystem::path> targetFileName(const std::filesystem::path& requested, bool severalFiles,
                                                    size_t f, OverwriteMode mode, const NameTest& taken);

// Images a file holds: 0 for unknown formats (and Photo CD) and files that
// cannot be opened, the codec's count for multi-image formats, else 1. The
// format is found as readImageFile finds it.
int countImagesInFile(const std::filesystem::path& path);

// Reads the file into the request's frames, screen size and loop count; a
// single image becomes one frame at (0, 0) on a screen of its size. On any
// failure the request holds no frames. Results: Aborted (dialog cancelled or
// abort before starting), Reported (the file could not be opened: a message
// names it), Format (neither content nor name gives a readable format), or
// the codec's result.
ResultCode readImageFile(ImageFileRequest& request);

// Writes the request's frames. Formats holding one image per file get one
// file per frame: frame f > 0 goes to a numbered name ("anim   1.bmp"), each
// frame's selection is merged and the frame cut to the logical screen, and a
// frame with nothing on the screen writes no file. Results: Internal (no
// frames), Aborted, Format, Exists (mode Refuse), Memory, Reported (the file
// could not be replaced: a message says why), or the codec's result; files
// already written by earlier frames stay. With names decided beforehand
// (request.targets), file f goes to targets[f] and a name taken meanwhile is
// replaced only in mode Replace (else Exists).
ResultCode writeImageFile(ImageFileRequest& request, OverwriteMode mode);

// How a conversion row by row ended: the result, and whether it concerns
// the file read (else the file written), with the cause where known.
struct RowConversion {
    ResultCode result = ResultCode::Ok;
    bool failedReading = false;
    std::string failureCause;
};

// Converts a single-image file to the format of `output`'s name row by row
// (see row_stream.h), when both formats can and the picture has no mask:
// the same bytes and messages as readImageFile then writeImageFile, without
// holding the picture. None when it cannot go this way, with nothing
// written or said: the caller then reads the whole file. Errors opening
// the input also give none, so that the whole-file read reports them.
std::optional<RowConversion> convertImageFileByRows(const std::filesystem::path& input,
                                                    const std::filesystem::path& output, OverwriteMode mode,
                                                    const Callbacks& callbacks);

} // namespace quill
