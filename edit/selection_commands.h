// The selection model: Select All, None and Inverse, a finished rectangle,
// a Magic Wand click, Move Selection and Move Image, crop, and what the
// mouse tools need to ask while a gesture runs. The desktop turns gestures
// into these calls; the command line turns flags into them.
//
// A frame is in one of three states: nothing selected (the image only),
// part selected (the image with a hole and the floating selection over it),
// everything selected (the floating selection only). Every change is one
// undo step under the name given; a change that selects nothing records
// nothing unless said otherwise. Coordinates are canvas pixels.
#pragma once

#include "edit/command_result.h"
#include "edit/image_command.h"
#include "processing/selection_ops.h"

namespace quill::edit {

// The Magic Wand's tolerance until the user sets another (0 .. 255).
inline constexpr int kDefaultWandTolerance = 32;

// "All": the frame's image (with any selection merged in) becomes the
// floating selection; nothing stays in the image. "Select All". Needs an image.
FrameCommand selectAllCommand();
// "None": the selection is merged back into the image. "Select None". When
// the merge fails, "Fail to de-float the selection !" is posted and nothing
// changes.
FrameCommand selectNoneCommand();
// "Inverse": the image with its hole becomes the selection and the
// selection becomes the image; with everything selected, nothing is any
// more. "Select Inverse".
FrameCommand selectInverseCommand();

// A rectangle dragged out (right and bottom exclusive; it may reach the
// canvas edge) in the given mode. An empty rectangle (a click) deselects as
// "None" does. "Selection Change".
FrameCommand selectRectangleCommand(const Rect& rect, SelectionMode mode);
// A Magic Wand click at (x, y) with the tolerance and mode: the similar
// colours 4-connected to the clicked one, in the image and selection merged.
// A click on nothing opaque deselects ("Select None"); a click outside the
// canvas does nothing. "Selection Change".
FrameCommand selectSimilarCommand(int x, int y, int tolerance, SelectionMode mode);

// "Move Selection" (the floating selection by the offset, where a frame has
// one) and "Move Image" (otherwise the frame's image, the selection staying
// where it is on the canvas), as one step over the frames in scope.
CommandResult moveContent(AnimatedDocument& document, int dx, int dy, const FrameScope& scope = FrameScope::current());
// "Move Image" alone: the images move, floating selections stay where they
// are on the canvas (the Move tool dragging the image around a selection).
CommandResult moveImage(AnimatedDocument& document, int dx, int dy, const FrameScope& scope = FrameScope::current());

// "Crop": with both an image and a selection, the image goes; the selection
// stays floating at the same place on the canvas and the frame moves to
// 0, 0. "Crop".
FrameCommand cropCommand();
bool canCrop(const AnimatedDocument& document);
CommandResult crop(AnimatedDocument& document);

// What the mouse tools ask while a gesture runs.
enum class Hit { Nothing, Image, Selection };
// What is opaque at canvas point (x, y) on the frame: the selection first.
Hit hitAt(const Frame& frame, int x, int y);
struct Offset {
    int dx = 0;
    int dy = 0;
};
// A Move drag's offset held so that the dragged thing keeps touching the
// canvas: the selection's right edge not left of 0 and its left edge not
// beyond the canvas width (likewise vertically); the image's position
// within -(its width) .. canvas width.
Offset clampSelectionDrag(const Frame& frame, int screenWidth, int screenHeight, Offset offset);
Offset clampImageDrag(const Frame& frame, int screenWidth, int screenHeight, Offset offset);
// Whether an arrow-key nudge may take one more step (each of dx, dy -1, 0
// or 1) after moving the selection by `moved` so far: left while its right
// edge is at 0 or beyond, up likewise, right while its left edge is at the
// canvas width or before, down likewise.
bool nudgeAllowed(const Frame& frame, int screenWidth, int screenHeight, Offset moved, Offset step);

} // namespace quill::edit
