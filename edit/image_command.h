// Image commands as declarations, and the one runner that carries them out.
//
// An image command replaces a frame's image or floating selection (its
// target) with what a routine makes of it: invert, filters, conversions,
// resize, rotate, flip, tone, transparency. Its declaration names the
// target, the enable rule, the caption, the routine, where the result goes
// and the undo name; runImageCommand does the rest the same way for all of
// them: refusals before anything starts, the busy bracket and caption, the
// routine on every target of every frame in scope, one undo step recorded
// only after every routine succeeded, the new records stored, the document
// marked modified, the listeners told which frames changed.
#pragma once

#include <functional>
#include <string>

#include "core/animated_document.h"
#include "core/image_result.h"
#include "core/progress.h"
#include "edit/command_result.h"
#include "edit/frame_scope.h"

namespace quill::edit {

// What a command works on within a frame.
enum class Target {
    SelectionElseImage, // the floating selection if there is one, else the image
    ImageThenSelection, // both, the image first (whole-image conversions)
    ImageOnly,          // the image; refused while a selection floats
};

// What stays put when a target changes size.
enum class Anchor {
    TopLeft, // its left and top (a resized selection)
    Centre,  // its centre: left = old centre x - new width / 2 (integer halves)
};

// What a wholly opaque or wholly transparent result means.
enum class MaskRule {
    Keep,   // the result is stored as it is
    Settle, // an all-opaque mask is released; an all-transparent result removes the target
};

using ImageRoutine = std::function<ImageResult(const RasterImage& target, const Callbacks& callbacks)>;

// A geometric command on several frames without selections moves the whole
// animation together (positions scale with the screen, turns and flips go
// about the screen centre), instead of each target about its own centre.
struct AnimationGeometry {
    struct Size {
        int width = 0;
        int height = 0;
    };
    struct Point {
        int64_t x = 0;
        int64_t y = 0;
    };
    // The screen afterwards, from the screen before.
    std::function<Size(Size screen)> screen;
    // The frame's new image from its image (the command's routine when null).
    std::function<ImageResult(const RasterImage& image, Size before, Size after, const Callbacks& callbacks)> routine;
    // Where the frame's new image goes on the new screen.
    std::function<Point(const Frame& frame, const RasterImage& before, const RasterImage& after, Size screenBefore,
                        Size screenAfter)>
        place;
    // What a routine that makes nothing (Ok) means: the image stays as it is
    // but is still placed on the new screen (resizing to the same size), or
    // the frame is left exactly as it was (a turn that leaves nothing visible).
    bool placeUnchanged = false;
};

struct ImageCommand {
    std::string undoName;
    std::string undoNameOnSelection; // when it differs for a selection ("Flip Selection")
    std::string caption;             // progress caption; empty: none
    Target target = Target::SelectionElseImage;
    // Targets the routine takes; a frame whose target it refuses stops the
    // command before anything starts, with the refusal's words and the
    // target's colour mode. Null: every target.
    std::function<bool(const RasterImage&)> accepts;
    std::string refusal; // "needs a 24-bit or grayscale image"
    // The desktop's menu rule on top of accepts (e.g. "not 24-bit already"
    // for RGB Full Color); null: accepts alone.
    std::function<bool(const RasterImage&)> enabledFor;
    ImageRoutine routine;
    Anchor anchor = Anchor::TopLeft;
    MaskRule maskRule = MaskRule::Keep;
    // Whether a failure is posted to the message window (the Part's
    // conversions to indexed colour and bitmap); others fail silently.
    bool reportsFailure = false;
    // Set for geometric commands (see AnimationGeometry).
    std::shared_ptr<const AnimationGeometry> animation;
};

// The frame a frame command edits, and what it may need around it.
struct FrameContext {
    int screenWidth = 0;
    int screenHeight = 0;
    const Callbacks& callbacks;
};

// A command that edits each frame in scope as a whole (image, selection,
// position together): the conversions that merge and split a selection,
// palette edits, cut and delete, paste.
struct FrameCommand {
    std::string undoName;
    std::string caption;
    // Why the command does not apply to a frame (its mode, ...); empty when
    // it does. Null: it applies to every frame.
    std::function<std::string(const Frame&)> refusal;
    // The desktop's menu rule on top: whether there is something to do.
    std::function<bool(const Frame&)> enabledFor;
    // Edits the frame's record in place; Ok with `changed` left false when
    // there is nothing to do for this frame.
    std::function<ResultCode(Frame& frame, const FrameContext& context, bool& changed)> edit;
    // What the listeners are told changed in the frames edited.
    unsigned parts =
        DocumentChange::Pixels | DocumentChange::Palette | DocumentChange::Selection | DocumentChange::Positions;
    bool reportsFailure = false;
};

// Whether the command applies to the frames in scope: none busy, and each
// frame's target present and taken (at least one frame has something to
// do). The desktop's menu state for a command on the current frame.
bool canRun(const AnimatedDocument& document, const ImageCommand& command,
            const FrameScope& scope = FrameScope::current());

// Runs the command on the frames in scope as one undo step. Refusals (a busy
// frame, a target of a mode the routine does not take, a frame outside the
// list) and failures (Memory, Aborted, a position beyond the 16-bit range)
// leave the document as it was. A frame with neither image nor selection is
// passed over; when no target changed, nothing is recorded.
CommandResult runImageCommand(AnimatedDocument& document, const ImageCommand& command,
                              const FrameScope& scope = FrameScope::current(), const Callbacks& callbacks = {});

// The same two for frame commands.
bool canRun(const AnimatedDocument& document, const FrameCommand& command,
            const FrameScope& scope = FrameScope::current());
CommandResult runFrameCommand(AnimatedDocument& document, const FrameCommand& command,
                              const FrameScope& scope = FrameScope::current(), const Callbacks& callbacks = {});

// "1-bit", "4-bit indexed colour", "8-bit grayscale", "8-bit indexed colour"
// or "24-bit colour", for refusals.
std::string colorModeName(const RasterImage& image);

} // namespace quill::edit
