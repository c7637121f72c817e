/*
 * Copy, cut, delete and paste of a frame's floating selection. Cut and Delete run through a
 * CommandRun on the current frame: they clear the floating image and its rectangle, then commit
 * one undo step. Copy only hands out the shared selection. Paste is returned as a FrameCommand
 * whose closure first merges any existing selection into the frame image. It then matches the
 * pasted picture to that image's depth and floats it, centred on a point held inside the screen.
 */
#include "edit/clipboard_commands.h"

#include <algorithm>

#include "edit/command_run.h"
#include "processing/color_convert.h"
#include "processing/palette_mapping.h"
#include "processing/selection_ops.h"

namespace quill::edit {

namespace {

// Refuses before anything starts when the current frame has no floating selection or is busy;
// otherwise commits a Selection change under undoName. Only the draft is edited, so a refusal
// leaves the document untouched.
CommandResult removeSelection(AnimatedDocument& document, const char* undoName)
{
    const Frame* frame = document.currentFrameRecord();
    if (!frame || !frame->floating)
        return CommandResult::refused("there is no selection");
    const int index = document.currentFrame();
    CommandRun run(document, {index}, {});
    if (!run.started())
        return CommandResult::refused("the frame is busy", index);
    // The run started on this index, and CommandRun refuses out-of-range indices, so the index is
    // valid in the draft's frame list.
    Frame& f = run.draft().frames[size_t(index)];
    f.floating = nullptr;
    f.floatRect = Rect{};
    run.commit(undoName, DocumentChange::Selection);
    return CommandResult::done();
}

// The pasted picture in the frame image's mode.
ImageResult matchDepth(const RasterImage& pasted, const RasterImage* image, const Callbacks& callbacks)
{
    // An indexed frame image takes precedence: the picture is mapped onto that image's palette,
    // whatever the picture's own depth.
    if (image && image->isIndexed()) {
        ConstImageLock lock(*image);
        return MapToPalette(pasted, image->paletteSize(), lock.palette(), true, callbacks);
    }
    if (image && image->bitsPerPixel() == 24 && pasted.bitsPerPixel() != 24)
        return ConvertToFullColor(pasted, callbacks);
    // Means no conversion is needed, including when the frame has no image; the caller then floats
    // the pasted image as it is.
    return ImageResult::none();
}

} // namespace

ImageRef copySelection(const AnimatedDocument& document)
{
    const Frame* frame = document.currentFrameRecord();
    return frame ? frame->floating : nullptr;
}

CommandResult cutSelection(AnimatedDocument& document, ImageRef* taken)
{
    // Taken before removal, because removeSelection clears the frame's pointer; the shared
    // reference keeps the image for the clipboard.
    const ImageRef selection = copySelection(document);
    CommandResult result = removeSelection(document, "Cut");
    // taken is set only when the cut actually recorded an undo step; a refusal leaves it
    // unchanged.
    if (result.changed && taken)
        *taken = selection;
    return result;
}

CommandResult deleteSelection(AnimatedDocument& document) { return removeSelection(document, "Delete"); }

FrameCommand pasteCommand(ImageRef pasted)
{
    FrameCommand c;
    c.undoName = "Paste";
    c.edit = [pasted = std::move(pasted)](Frame& frame, const FrameContext& context, bool& changed) {
        // An empty or missing picture does nothing: changed stays false, and the command records
        // no step.
        if (!pasted || pasted->isEmpty())
            return ResultCode::Ok;
        int64_t cx, cy;
        if (frame.floating) {
            const Rect& r = frame.floatRect;
            // The old selection's centre in screen terms, computed before the merge moves the
            // frame. With frame.left 10 and a rectangle from 4 to 24, cx is 10 + 4 + 10 = 24.
            cx = int64_t(frame.left) + r.left + (r.right - r.left) / 2;
            cy = int64_t(frame.top) + r.top + (r.bottom - r.top) / 2;
            MergedSelection merged = mergeSelection(frame.image.get(), frame.floating.get(), r.left, r.top);
            // A null image with an Ok code is reported as Memory.
            if (!merged.image)
                return merged.code == ResultCode::Ok ? ResultCode::Memory : merged.code;
            // With a frame image, the merge's dx/dy offset shifts the frame; without one, the
            // selection becomes the image at its rectangle's corner.
            const int64_t left = frame.image ? int64_t(frame.left) + merged.dx : int64_t(frame.left) + r.left;
            const int64_t top = frame.image ? int64_t(frame.top) + merged.dy : int64_t(frame.top) + r.top;
            // Frame positions are 16-bit, so a merged position outside that range fails the edit
            // instead of wrapping.
            if (left < INT16_MIN || left > INT16_MAX || top < INT16_MIN || top > INT16_MAX)
                return ResultCode::Internal;
            frame.left = int16_t(left);
            frame.top = int16_t(top);
            frame.image = std::move(merged.image);
            frame.floating = nullptr;
            frame.floatRect = Rect{};
        } else if (frame.image) {
            cx = int64_t(frame.left) + frame.image->width() / 2;
            cy = int64_t(frame.top) + frame.image->height() / 2;
        } else {
            cx = context.screenWidth / 2;
            cy = context.screenHeight / 2;
        }
        ImageResult matched = matchDepth(*pasted, frame.image.get(), context.callbacks);
        if (matched.failed())
            return matched.code;
        const ImageRef selection = matched ? ImageRef(matched.take()) : pasted;
        // Holds the centre inside the screen, so cx 900 on a 640-wide screen becomes 639; max(0,
        // ...) keeps the range valid for a zero-size screen.
        cx = std::clamp<int64_t>(cx, 0, std::max(0, context.screenWidth - 1));
        cy = std::clamp<int64_t>(cy, 0, std::max(0, context.screenHeight - 1));
        // The centre minus half the picture, made relative to the frame: cx 100, width 40 and
        // frame.left 20 give 100 - 20 - 20 = 60.
        const int64_t left = cx - selection->width() / 2 - frame.left;
        const int64_t top = cy - selection->height() / 2 - frame.top;
        frame.floating = selection;
        frame.floatRect =
            Rect{int32_t(left), int32_t(top), int32_t(left + selection->width()), int32_t(top + selection->height())};
        changed = true;
        return ResultCode::Ok;
    };
    return c;
}

} // namespace quill::edit
