/*
 * Implements the selection commands on the model of a frame: an image at (left, top), plus an
 * optional floating selection whose floatRect is relative to that position. The Select commands
 * build a mask over the frame's merged picture, split the picture by it and install the result
 * through selectBy, which decides `changed` by comparing against a copy. All FrameCommands start
 * from selectionCommand's shared undo name, enabling test and changed parts. Moving runs as one
 * CommandRun over a scope. The hit, drag-clamp and nudge helpers are pure geometry over a frame
 * and the screen size.
 */
#include "edit/selection_commands.h"

#include <algorithm>

#include "edit/command_run.h"
#include "edit/frame_selection.h"

namespace quill::edit {

namespace {

// Positions are int16_t; this checks a widened value before the narrowing cast.
bool fitsPosition(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// A frame counts as unchanged only when all five fields compare equal; selectBy uses this to set
// `changed`.
bool sameFrame(const Frame& a, const Frame& b)
{
    return a.image == b.image && a.floating == b.floating && a.floatRect == b.floatRect && a.left == b.left &&
           a.top == b.top;
}

// The whole picture becomes the image, nothing floats.
ResultCode deselect(Frame& frame)
{
    // The position is range-checked before any field is written, so a failure leaves the frame
    // unchanged.
    FramePicture whole = pictureOf(frame);
    if (whole.code != ResultCode::Ok)
        return whole.code;
    if (!fitsPosition(whole.left) || !fitsPosition(whole.top))
        return ResultCode::Internal;
    frame.image = std::move(whole.picture);
    frame.floating = nullptr;
    frame.floatRect = Rect{};
    frame.left = int16_t(whole.left);
    frame.top = int16_t(whole.top);
    return ResultCode::Ok;
}

// The selection a frame has now, as a mask over its whole picture; null
// without a selection.
ImageResult currentMask(const Frame& frame, const FramePicture& whole)
{
    // No selection yields none, not a failure, so selectBy passes a null existing mask.
    if (!frame.floating)
        return ImageResult::none();
    // The selection is placed at its offset inside the merged picture, and the mask covers the
    // picture's full size.
    return selectionMaskOf(*frame.floating, whole.selection.left, whole.selection.top, whole.picture->width(),
                           whole.picture->height());
}

// What a selection that ends up empty does: de-float whatever was selected
// (the rectangle), or leave the frame as it was (the wand, when subtracting
// took everything away).
enum class WhenEmpty { Deselect, Keep };

// A selection mask over the frame's whole picture, made by `select`, split
// and installed. `select` gives none (Ok) when there is nothing to select
// from (a click, a transparent pixel): the frame is then deselected.
template <class Select> ResultCode selectBy(Frame& frame, Select select, bool& changed, WhenEmpty whenEmpty)
{
    // The copy is kept only so that `changed` can be set by comparison afterwards.
    const Frame before = frame;
    FramePicture whole = pictureOf(frame);
    if (whole.code != ResultCode::Ok)
        return whole.code;
    ImageResult existing = currentMask(frame, whole);
    if (existing.failed())
        return existing.code;
    ImageResult mask = select(*whole.picture, whole, existing.get());
    if (mask.failed())
        return mask.code;
    // A none mask means nothing is selected, so the frame is deselected. `changed` is true only
    // when this actually altered the frame.
    if (!mask) {
        const ResultCode code = deselect(frame);
        changed = code == ResultCode::Ok && !sameFrame(frame, before);
        return code;
    }
    SplitSelection split = splitBySelection(*whole.picture, *mask);
    if (split.code != ResultCode::Ok)
        return split.code;
    // When nothing would be lifted, Keep leaves the frame alone; Deselect goes on and installs a
    // split that floats nothing.
    if (!split.lifted && whenEmpty == WhenEmpty::Keep)
        return ResultCode::Ok;
    const ResultCode code = installSplit(frame, whole.picture, std::move(split), whole.left, whole.top);
    changed = code == ResultCode::Ok && !sameFrame(frame, before);
    return code;
}

// Every selection command changes pixels, selection and positions; enabledFor decides which frames
// offer it.
FrameCommand selectionCommand(const char* undoName, std::function<bool(const Frame&)> enabledFor)
{
    FrameCommand c;
    c.undoName = undoName;
    c.enabledFor = std::move(enabledFor);
    c.parts = DocumentChange::Pixels | DocumentChange::Selection | DocumentChange::Positions;
    return c;
}

bool hasImage(const Frame& f) { return bool(f.image); }
bool hasSelection(const Frame& f) { return bool(f.floating); }
bool hasPicture(const Frame& f) { return f.image || f.floating; }

// Moves frames' selections (or, for frames without one or when imagesOnly,
// their images with the selection staying put on the canvas) as one step.
CommandResult move(AnimatedDocument& document, int dx, int dy, const FrameScope& scope, bool imagesOnly)
{
    // On a bad scope, resolve fills `outside` with the frame number that does not exist.
    int outside = -1;
    const auto frames = scope.resolve(document, &outside);
    if (!frames)
        return CommandResult::refused("there is no frame " + std::to_string(outside), outside);
    // Zero motion is checked after the scope, so a bad scope is still refused.
    if (dx == 0 && dy == 0)
        return CommandResult::nothing();
    CommandRun run(document, *frames, {});
    if (!run.started())
        return CommandResult::refused("a frame is busy");
    bool anySelection = false, anything = false;
    for (int i : run.frames()) {
        Frame& f = run.draft().frames[size_t(i)];
        Rect& r = f.floatRect;
        // A selection moves by shifting its rectangle. Otherwise the image moves and the
        // selection's rectangle shifts back. For example, frame left 10 and rect left 20 with dx 5
        // give 15 and 15, so the selection stays at 30 on the canvas.
        if (f.floating && !imagesOnly) {
            r = Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
            anySelection = anything = true;
        } else if (f.image) {
            const int64_t left = int64_t(f.left) + dx, top = int64_t(f.top) + dy;
            // The failure returns before commit, which is what records the run's changes.
            if (!fitsPosition(left) || !fitsPosition(top))
                return CommandResult::failed(ResultCode::Internal, i, "the frame would move beyond the position range");
            f.left = int16_t(left);
            f.top = int16_t(top);
            if (f.floating)
                r = Rect{r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
            anything = true;
        }
    }
    if (!anything)
        return CommandResult::nothing();
    // The undo name is "Move Selection" when any frame moved its selection. Pixels are not listed,
    // since only positions change.
    run.commit(anySelection ? "Move Selection" : "Move Image", DocumentChange::Selection | DocumentChange::Positions);
    return CommandResult::done();
}

} // namespace

FrameCommand selectAllCommand()
{
    // Enabled only with an image; a frame holding only a selection is left as it is.
    FrameCommand c = selectionCommand("Select All", hasImage);
    c.edit = [](Frame& frame, const FrameContext&, bool& changed) {
        if (!frame.image)
            return ResultCode::Ok;
        FramePicture whole = pictureOf(frame);
        if (whole.code != ResultCode::Ok)
            return whole.code;
        const int w = whole.picture->width(), h = whole.picture->height();
        // The whole picture floats with a rectangle in canvas coordinates, so the frame origin is
        // reset to 0. For example, a picture at (5,7) sized 20x10 gets rect (5,7)-(25,17).
        frame.floatRect =
            Rect{int32_t(whole.left), int32_t(whole.top), int32_t(whole.left + w), int32_t(whole.top + h)};
        frame.floating = std::move(whole.picture);
        frame.image = nullptr;
        frame.left = 0;
        frame.top = 0;
        changed = true;
        return ResultCode::Ok;
    };
    return c;
}

FrameCommand selectNoneCommand()
{
    FrameCommand c = selectionCommand("Select None", hasSelection);
    c.edit = [](Frame& frame, const FrameContext&, bool& changed) {
        if (!frame.floating)
            return ResultCode::Ok;
        const ResultCode code = deselect(frame);
        if (code != ResultCode::Ok) {
            // The failure is posted here, so it is returned as Reported.
            postMessage(Severity::Error, "Fail to de-float the selection !");
            return ResultCode::Reported;
        }
        changed = true;
        return code;
    };
    return c;
}

FrameCommand selectInverseCommand()
{
    FrameCommand c = selectionCommand("Select Inverse", hasSelection);
    c.edit = [](Frame& frame, const FrameContext&, bool& changed) {
        if (!frame.floating)
            return ResultCode::Ok;
        // The frame origin moves to the selection's canvas position. With an image, the two swap,
        // and the old image's rectangle is placed relative to the new origin. For example, left 0,
        // rect left 10 and image width 50 give frame left 10 and rect -10..40, so the old image
        // still covers 0..50. Without an image, the selection just becomes the image.
        const Rect r = frame.floatRect;
        const int64_t left = int64_t(frame.left) + r.left, top = int64_t(frame.top) + r.top;
        if (!fitsPosition(left) || !fitsPosition(top))
            return ResultCode::Internal;
        if (frame.image) {
            const int w = frame.image->width(), h = frame.image->height();
            std::swap(frame.image, frame.floating);
            frame.floatRect = Rect{-r.left, -r.top, w - r.left, h - r.top};
        } else {
            frame.image = std::move(frame.floating);
            frame.floating = nullptr;
            frame.floatRect = Rect{};
        }
        frame.left = int16_t(left);
        frame.top = int16_t(top);
        changed = true;
        return ResultCode::Ok;
    };
    return c;
}

FrameCommand selectRectangleCommand(const Rect& rect, SelectionMode mode)
{
    FrameCommand c = selectionCommand("Selection Change", hasPicture);
    c.edit = [rect, mode](Frame& frame, const FrameContext&, bool& changed) {
        if (!frame.image && !frame.floating)
            return ResultCode::Ok;
        // An empty rectangle is a click: the mask is none and the frame is deselected.
        const bool click = isEmptyRect(rect);
        return selectBy(
            frame,
            [&](const RasterImage& picture, const FramePicture& whole, const RasterImage* existing) {
                if (click)
                    return ImageResult::none();
                // The rectangle arrives in screen coordinates and is moved into the merged
                // picture's coordinates.
                const Rect inPicture{int32_t(rect.left - whole.left), int32_t(rect.top - whole.top),
                                     int32_t(rect.right - whole.left), int32_t(rect.bottom - whole.top)};
                return rectangleSelectionMask(picture, inPicture, existing, mode);
            },
            changed, WhenEmpty::Deselect);
    };
    return c;
}

FrameCommand selectSimilarCommand(int x, int y, int tolerance, SelectionMode mode)
{
    FrameCommand c = selectionCommand("Selection Change", hasPicture);
    c.edit = [x, y, tolerance, mode](Frame& frame, const FrameContext& context, bool& changed) {
        // A click outside the screen does nothing; the tolerance is clamped into 0..255 below.
        if ((!frame.image && !frame.floating) || x < 0 || y < 0 || x >= context.screenWidth ||
            y >= context.screenHeight)
            return ResultCode::Ok;
        // A click on no pixel deselects any existing selection. Here `changed` follows the result
        // code alone, without a frame comparison.
        if (hitAt(frame, x, y) == Hit::Nothing) {
            if (!frame.floating)
                return ResultCode::Ok;
            const ResultCode code = deselect(frame);
            changed = code == ResultCode::Ok;
            return code;
        }
        return selectBy(
            frame,
            [&](const RasterImage& picture, const FramePicture& whole, const RasterImage* existing) {
                return similarColorMask(picture, int(x - whole.left), int(y - whole.top), std::clamp(tolerance, 0, 255),
                                        existing, mode);
            },
            changed, WhenEmpty::Keep);
    };
    return c;
}

CommandResult moveContent(AnimatedDocument& document, int dx, int dy, const FrameScope& scope)
{
    return move(document, dx, dy, scope, false);
}

CommandResult moveImage(AnimatedDocument& document, int dx, int dy, const FrameScope& scope)
{
    return move(document, dx, dy, scope, true);
}

FrameCommand cropCommand()
{
    // Offered only for frames with both an image and a selection.
    FrameCommand c = selectionCommand("Crop", [](const Frame& f) { return f.image && f.floating; });
    c.edit = [](Frame& frame, const FrameContext&, bool& changed) {
        if (!frame.image || !frame.floating)
            return ResultCode::Ok;
        Rect& r = frame.floatRect;
        // The selection's rectangle is moved into canvas coordinates and the origin is reset to 0.
        // The selection keeps its place on the canvas, and the image is dropped.
        r = Rect{r.left + frame.left, r.top + frame.top, r.right + frame.left, r.bottom + frame.top};
        frame.image = nullptr;
        frame.left = 0;
        frame.top = 0;
        changed = true;
        return ResultCode::Ok;
    };
    return c;
}

// canRun applies cropCommand's enabling test to the document.
bool canCrop(const AnimatedDocument& document) { return canRun(document, cropCommand()); }

CommandResult crop(AnimatedDocument& document) { return runFrameCommand(document, cropCommand()); }

Hit hitAt(const Frame& frame, int x, int y)
{
    // The point is made frame-relative, then selection-relative for the selection's test. The
    // selection is tested first, so it wins over the image beneath.
    const int fx = x - frame.left, fy = y - frame.top;
    if (frame.floating && frame.floating->hitTest(fx - frame.floatRect.left, fy - frame.floatRect.top))
        return Hit::Selection;
    if (frame.image && frame.image->hitTest(fx, fy))
        return Hit::Image;
    return Hit::Nothing;
}

Offset clampSelectionDrag(const Frame& frame, int screenWidth, int screenHeight, Offset offset)
{
    const Rect& r = frame.floatRect;
    // The drag may go until the selection lies just past an edge. For example, frame left 0, rect
    // 10..30 and screen width 100 give dx in -30..90.
    offset.dx = std::clamp(offset.dx, -(frame.left + r.right), screenWidth - (frame.left + r.left));
    offset.dy = std::clamp(offset.dy, -(frame.top + r.bottom), screenHeight - (frame.top + r.top));
    return offset;
}

Offset clampImageDrag(const Frame& frame, int screenWidth, int screenHeight, Offset offset)
{
    // Without an image the width and height count as 0, so only the frame position bounds the
    // drag.
    const int w = frame.image ? frame.image->width() : 0, h = frame.image ? frame.image->height() : 0;
    offset.dx = std::clamp(offset.dx, -w - frame.left, screenWidth - frame.left);
    offset.dy = std::clamp(offset.dy, -h - frame.top, screenHeight - frame.top);
    return offset;
}

bool nudgeAllowed(const Frame& frame, int screenWidth, int screenHeight, Offset moved, Offset step)
{
    if (!frame.floating)
        return false;
    // `moved` is the offset already applied. A step is refused only when it would push further out
    // past an edge the selection has already fully crossed; for example, a right edge at -1 with a
    // leftward step gives false.
    const int left = frame.left + frame.floatRect.left + moved.dx,
              right = frame.left + frame.floatRect.right + moved.dx;
    const int top = frame.top + frame.floatRect.top + moved.dy, bottom = frame.top + frame.floatRect.bottom + moved.dy;
    if (step.dx < 0 && right < 0)
        return false;
    if (step.dx > 0 && left > screenWidth)
        return false;
    if (step.dy < 0 && bottom < 0)
        return false;
    return !(step.dy > 0 && top > screenHeight);
}

} // namespace quill::edit
