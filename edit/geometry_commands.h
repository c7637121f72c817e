// The geometric commands: resize, rotate, flip (image commands with their
// whole-animation form) and canvas size.
//
// On the current frame, or on a floating selection, each target changes in
// its own place: a resized target keeps its left and top, a turned one its
// centre, a flipped one its rectangle. On every frame of an animation
// without selections the animation changes as a whole: resizing scales the
// screen and every frame's size and position with it, turning and flipping
// go about the screen's centre, and the screen turns along.
#pragma once

#include <optional>
#include <string>

#include "edit/command_result.h"
#include "edit/image_command.h"
#include "processing/canvas.h"
#include "processing/resample.h"

namespace quill::edit {

// A size the way the command line writes it, taken from the size it
// changes: WxH as it is, "Wx" or "xH" with the other side keeping the aspect
// ratio, "P%" of both sides. Sides are rounded to the nearest whole pixel
// (halves up) and kept within 1 .. maxSide.
struct SizeSpec {
    enum class Kind { Exact, Width, Height, Percent };
    Kind kind = Kind::Exact;
    int width = 0;  // Exact, Width
    int height = 0; // Exact, Height
    double percent = 100;

    struct Size {
        int width;
        int height;
    };
    Size of(int fromWidth, int fromHeight, int maxSide) const;
};

// What the Resize image dialog returns. On one target: its new size; on the
// whole animation: the new screen size. Nearest samples points (any mode);
// the filtered methods need 24-bit or gray targets.
struct ResizeParams {
    int width = 0;
    int height = 0;
    ResampleMethod method = ResampleMethod::Nearest;
    // When set, the new size follows from each target's own size (on the
    // whole animation, from the screen's) instead of width and height.
    std::optional<SizeSpec> size = std::nullopt;
    // A filtered method point-samples the targets it does not take (indexed
    // colour, bitmaps) instead of refusing them.
    bool nearestWhereNotFiltered = false;
};

// "Image...": "Image Size Change", caption "Resizing image..."; nothing
// happens when the size stays the same.
ImageCommand resizeCommand(const ResizeParams& params);
// "90 °", "180 °", "270 °", "Arbitrary...": clockwise by whole degrees
// (negative: counter-clockwise); undo name "Rotate 90 °".
ImageCommand rotateCommand(int degrees);
// "Horizontal" (flip::kHorizontal) or "Vertical" (flip::kVertical): "Flip
// Image", or "Flip Selection" when the target is the selection.
ImageCommand flipCommand(int axes);

// The undo name of a rotation: "Rotate %d" and a blank and the degree sign.
std::string rotateUndoName(int degrees);

// "Canvas...": the screen takes the typed size, or fits the frames (every
// frame and selection moved so the union starts at 0, 0); "Canvas Size
// Change" when the size or a position changes, nothing otherwise. Refused
// while a frame is busy, and when the canvas would exceed 32767 x 32767 or a
// position the 16-bit range.
CommandResult changeCanvas(AnimatedDocument& document, const CanvasRequest& request);
// The same with the size taken from the screen's ("50%", "800x").
CommandResult changeCanvas(AnimatedDocument& document, const SizeSpec& size);

} // namespace quill::edit
