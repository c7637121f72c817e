// The edit operations of `quill edit`: parsed from flags into an ordered
// list, then applied to every frame of a document in that order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/arg_reader.h"
#include "core/frame.h"
#include "core/progress.h"
#include "core/result_code.h"
#include "processing/resample.h"

namespace quill::cli {

enum class EditKind { Resize, Canvas, Rotate, Flip, Filter, Emboss, Tone, Transparency, Invert };

struct EditOp {
    EditKind kind = EditKind::Resize;
    std::string flag; // as typed, for messages ("--rotate 30")
    int width = 0;    // Resize, Canvas (typed size)
    int height = 0;
    ResampleMethod method = ResampleMethod::Nearest; // Resize
    bool methodGiven = false;
    bool fit = false; // Canvas: fit the frames instead of a typed size
    int degrees = 0;  // Rotate, clockwise
    int axes = 0;     // Flip: flip::kHorizontal or flip::kVertical
    int filter = 0;   // Filter: kernel number
    int azimuth = 0;  // Emboss
    int elevation = 45;
    int brightness = 0; // Tone
    int contrast = 0;
    bool brightnessGiven = false;
    bool contrastGiven = false;
    int level = 64; // Transparency
};

struct EditFlags {
    std::vector<EditOp> ops;
    // A --method seen before its --resize, waiting for it.
    bool pendingMethod = false;
    ResampleMethod method = ResampleMethod::Nearest;
};

// Offers one flag to the edit group (see arg_reader.h for the shape).
FlagResult takeEditFlag(std::string_view flag, ArgReader& args, EditFlags& out, std::string& error);
// Checks the list once all flags are read (a --method without a --resize).
bool finishEditFlags(EditFlags& flags, std::string& error);

// The help lines of the edit flags.
extern const char* const kEditFlagsHelp;

// What the operations work on: the frames and the logical screen.
struct EditTarget {
    FrameList frames;
    int screenWidth = 0;
    int screenHeight = 0;
};

// Applies the operations in order to every frame's image, each refusing, with
// a message naming the frame and its colour mode, a frame it does not apply
// to. Geometry keeps the animation together: resizing scales positions with
// the screen, rotating and flipping turn each frame about the screen's centre.
// Afterwards the screen is fitted to the frames (as --canvas fit) unless a
// typed --canvas was given, so that saving never crops. On failure the reason
// is in error and the result says what kind: ColorMode (an operation refused
// a frame's mode; nothing was changed by that operation), Memory, Aborted, or
// Internal (frames that no canvas or position can hold). The target is then
// partly edited and should not be saved.
ResultCode applyEdits(EditTarget& target, const std::vector<EditOp>& ops, const Callbacks& callbacks,
                      std::string& error);

} // namespace quill::cli
