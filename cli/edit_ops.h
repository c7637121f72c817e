// The edit operations of `quill edit`: parsed from flags into an ordered
// list, each naming one command of edit/ and the frames it works on, then
// run on a document in that order.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arg_reader.h"
#include "cli/color_value.h"
#include "core/animated_document.h"
#include "core/progress.h"
#include "core/result_code.h"
#include "edit/geometry_commands.h"
#include "processing/drop_shadow.h"
#include "processing/resample.h"
#include "processing/selection_ops.h"
#include "processing/text_render.h"

namespace quill::cli {

enum class EditKind {
    Resize,
    Canvas,
    Rotate,
    Flip,
    Filter,
    Emboss,
    Tone,
    Transparency,
    Invert,
    Fill,
    FillPattern,
    Text,
    Shadow,
    RemoveUnusedColors,
    CountColors,
    Expand,
    Loop,
    Delay,
    Select,      // a rectangle
    SelectColor, // a wand click
    SelectAll,
    SelectInverse,
    Deselect,
    Crop,
    Move,
};

struct EditOp {
    EditKind kind = EditKind::Resize;
    std::string flag;                       // as typed, for messages ("--rotate 30")
    std::optional<std::vector<int>> frames; // from the last --frames; none: every frame
    edit::SizeSpec size;                    // Resize, Canvas (typed size)
    ResampleMethod method = ResampleMethod::Nearest; // Resize, with methodGiven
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
    int level = 64;    // Transparency
    int loopCount = 0; // Loop: -1 forever, 0 none, N repetitions
    int delay = 0;     // Delay: hundredths of a second
    Rect rect;         // Select: canvas pixels, right and bottom exclusive
    int x = 0;         // SelectColor: the clicked canvas pixel; Move: the offset
    int y = 0;
    int tolerance = 32;                          // SelectColor
    SelectionMode mode = SelectionMode::Replace; // Select, SelectColor
    RgbValue color;                              // Fill
    std::filesystem::path patternFile;           // FillPattern
    TextOptions text;                            // Text, with its --font, --size and style flags
    ShadowOptions shadow;                        // Shadow
};

struct EditFlags {
    std::vector<EditOp> ops;
    // A --method seen before its --resize, waiting for it.
    bool pendingMethod = false;
    ResampleMethod method = ResampleMethod::Nearest;
    // The frames of the last --frames, for the operations that follow.
    std::optional<std::vector<int>> frames;
    // An --add or --subtract waiting for the --select or --select-color
    // that must follow it.
    std::optional<SelectionMode> pendingMode;
};

// Offers one flag to the edit group (see arg_reader.h for the shape).
FlagResult takeEditFlag(std::string_view flag, ArgReader& args, EditFlags& out, std::string& error);
// Checks the list once all flags are read (a --method without a --resize).
bool finishEditFlags(EditFlags& flags, std::string& error);
// Checks the --frames numbers against the document's frame count.
bool checkEditFrames(const EditFlags& flags, int frameCount, std::string& error);

// The help lines of the edit flags.
extern const char* const kEditFlagsHelp;

// Whether the operations only report (--count-colors): nothing to save.
bool onlyReports(const std::vector<EditOp>& ops);

// Runs the operations in order, each as one command of edit/ on its frames
// (every frame unless --frames said otherwise). Reports (the colour counts)
// go to print, one line each. An operation that does not
// apply to a frame stops the run before it changes anything, with a message
// naming the operation, the frame (in animations) and why. Afterwards the
// screen is fitted to the frames (as --canvas fit) unless a typed --canvas was
// given, so that saving never crops. On failure the reason is in error and
// the result says what kind: ColorMode, Memory, Aborted or Internal; the
// document is then partly edited and should not be saved.
ResultCode applyEdits(AnimatedDocument& document, const std::vector<EditOp>& ops, const Callbacks& callbacks,
                      std::string& error, const std::function<void(const std::string&)>& print = {});

} // namespace quill::cli
