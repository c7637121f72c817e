/*
 * Builds the fill, palette-cleanup, text and drop-shadow commands as ImageCommand or FrameCommand
 * records, and runs the colour count and the whole-document optimization directly. Each
 * FrameCommand carries an undo name, the document parts it may change, an optional refusal test
 * and an edit lambda. The edit lambda works on one frame, sets `changed` and returns a ResultCode.
 * The edit lambdas check everything that can fail before they assign any frame field, so a failure
 * leaves that frame as it was. optimizeFrames opens its own CommandRun over the whole document,
 * works on its draft and commits once.
 */
#include "edit/routine_commands.h"

#include <algorithm>

#include "edit/command_run.h"
#include "processing/color_census.h"
#include "processing/pixel_source.h"
#include "processing/selection_ops.h"

namespace quill::edit {

namespace {

// Frame positions are stored as int16_t, so a widened sum is checked here before the narrowing
// cast; for example 32767 + 1 fails instead of wrapping to -32768.
bool fitsPosition(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// The target of a frame: its selection, else its image.
ImageRef Frame::*targetOf(const Frame& frame) { return frame.floating ? &Frame::floating : &Frame::image; }

// A null image counts as not indexed; only 4- and 8-bit images pass.
bool indexedPalette(const RasterImage* image)
{
    return image && (image->bitsPerPixel() == 4 || image->bitsPerPixel() == 8);
}

} // namespace

// Without a current frame, or when that frame has no floating selection, the stored pattern is
// left unchanged.
bool definePattern(const AnimatedDocument& document)
{
    const Frame* f = document.currentFrameRecord();
    if (!f || !f->floating)
        return false;
    currentPattern().set(f->floating);
    return true;
}

ImageCommand usePatternCommand(ImageRef pattern)
{
    ImageCommand c;
    c.undoName = "Fill With Pattern";
    // Besides 24-bit images, only 8-bit images whose palette passes testGrayRamp are accepted; any
    // other mode gets the refusal text below.
    c.accepts = [](const RasterImage& image) {
        return image.bitsPerPixel() == 24 || (image.bitsPerPixel() == 8 && image.testGrayRamp());
    };
    c.refusal = "needs a 24-bit or grayscale image";
    // The pattern is captured when the command is built. When it is null, FillWithPattern is
    // called without a sample; otherwise a PatternSample is built from it each time the routine
    // runs.
    c.routine = [pattern](const RasterImage& image, const Callbacks&) {
        if (!pattern)
            return FillWithPattern(&image);
        const PatternSample sample(*pattern);
        return FillWithPattern(&image, &sample);
    };
    return c;
}

FrameCommand useColorCommand(const FillColor& color)
{
    FrameCommand c;
    c.undoName = "Fill With Color";
    // Palette is listed because putColorInPalettes may add the colour to the image's and the
    // selection's palettes.
    c.parts = DocumentChange::Pixels | DocumentChange::Palette | DocumentChange::Selection;
    c.edit = [color](Frame& f, const FrameContext&, bool& changed) {
        if (!f.image && !f.floating)
            return ResultCode::Ok;
        // Without a selection the image is filled as a whole, as if it were selected.
        const bool onSelection = bool(f.floating);
        // With a selection, both palettes are passed so that a new entry lands at the same index
        // in each. Without one, the image itself plays the selection, with a rectangle covering
        // its full size and no separate image.
        const PalettesWithColor palettes =
            onSelection ? putColorInPalettes(f.image, f.floating, f.floatRect, color)
                        : putColorInPalettes(nullptr, f.image, Rect{0, 0, f.image->width(), f.image->height()}, color);
        // The failure is passed on as Reported, the same code selectNoneCommand returns after
        // posting its own message.
        if (!palettes.ok)
            return ResultCode::Reported;
        // The fill works on palettes.selection, the copy that carries the colour, rather than on
        // the frame's own picture.
        ImageResult filled = FillWithColor(palettes.selection.get(), &color);
        // A result that holds no image but reports no failure code is treated as a memory failure.
        if (!filled)
            return filled.failed() ? filled.code : ResultCode::Memory;
        // With a selection, the image is replaced as well, because its palette may have gained the
        // new entry.
        if (onSelection) {
            f.image = palettes.image;
            f.floating = filled.take();
        } else {
            f.image = filled.take();
        }
        changed = true;
        return ResultCode::Ok;
    };
    return c;
}

FrameCommand removeUnusedColorsCommand()
{
    FrameCommand c;
    c.undoName = "Remove Unused Colors";
    c.parts = DocumentChange::Pixels | DocumentChange::Palette;
    // Only the image is tested when there is one, and the selection only when there is no image. A
    // frame with neither is not refused, and the edit then does nothing.
    c.refusal = [](const Frame& f) -> std::string {
        const RasterImage* image = f.image ? f.image.get() : f.floating.get();
        if (image && !indexedPalette(image))
            return "needs a 4- or 8-bit indexed image, not " + colorModeName(*image);
        return {};
    };
    c.edit = [](Frame& f, const FrameContext&, bool& changed) {
        // The pictures are collected in a fixed order, image first and then selection; the
        // write-back below relies on that order.
        std::vector<const RasterImage*> images;
        for (const ImageRef& image : {f.image, f.floating})
            if (image)
                images.push_back(image.get());
        if (images.empty())
            return ResultCode::Ok;
        // Gives the highest palette index used across the list, or -1 when none is used. The freed
        // count is the drop in that index; for example, a highest index of 200 before and 150
        // after reports 50.
        auto highestUsed = [](const std::vector<const RasterImage*>& list) {
            int highest = -1;
            for (const RasterImage* image : list)
                highest = std::max(highest, UsedIndexCensus(*image).highest);
            return highest;
        };
        const int before = highestUsed(images);
        auto compacted = CompactPalettes(images);
        // A result whose size differs from the input counts as a failed reordering. The frame
        // keeps its pictures, a note of 0 removed colours is posted, and the command still returns
        // Ok.
        if (compacted.size() != images.size()) {
            postMessage(Severity::Note, removedColorsMessage(0));
            return ResultCode::Ok;
        }
        // With a single picture, front and back are the same image, so the maximum is still right.
        const int after = highestUsed({compacted.front().get(), compacted.back().get()});
        postMessage(Severity::Note, removedColorsMessage(before - after));
        // The image takes slot 0. The selection takes slot 1 when there is an image, and slot 0
        // when there is not.
        size_t next = 0;
        if (f.image)
            f.image = std::move(compacted[next++]);
        if (f.floating)
            f.floating = std::move(compacted[next]);
        changed = true;
        return ResultCode::Ok;
    };
    return c;
}

// A frame number outside the document counts as 0 colours. The source holds two pictures,
// selection first and then image, and is counted as one set of colours.
int64_t countColors(const AnimatedDocument& document, int frame, const Callbacks& callbacks)
{
    if (frame < 0 || frame >= document.frameCount())
        return 0;
    const Frame& f = document.frames()[size_t(frame)];
    PixelSource pixels(2);
    if (f.floating)
        pixels.add(*f.floating);
    if (f.image)
        pixels.add(*f.image);
    return CountUniqueColors(pixels, callbacks);
}

FrameCommand addTextCommand(const TextOptions& options, TextRasterizer& fonts)
{
    FrameCommand c;
    c.undoName = "Add Text";
    // The rasterizer is captured by reference. The text is rendered against the image when the
    // frame has one, else against the selection.
    c.edit = [options, &fonts](Frame& f, const FrameContext&, bool& changed) {
        ImageResult text = RenderText(fonts, options, f.image ? f.image.get() : f.floating.get());
        // When no image is rendered, its code is returned and the frame is not touched.
        if (!text)
            return text.code;
        PlacedImage merged;
        // The old selection is merged into `merged` first, and the frame is assigned only after
        // the range check, so a failure leaves the frame unchanged.
        if (const ResultCode code = mergeFrameSelection(f, merged); code != ResultCode::Ok)
            return code;
        if (!fitsPosition(merged.left) || !fitsPosition(merged.top))
            return ResultCode::Internal;
        f.image = merged.image;
        f.left = int16_t(merged.left);
        f.top = int16_t(merged.top);
        f.floating = text.take();
        // The new selection sits at the frame's origin, with a rectangle exactly the size of the
        // rendered text.
        f.floatRect = Rect{0, 0, f.floating->width(), f.floating->height()};
        changed = true;
        return ResultCode::Ok;
    };
    return c;
}

FrameCommand addDropShadowCommand(const ShadowOptions& options)
{
    FrameCommand c;
    c.undoName = "Add Drop Shadow";
    // Only the target is tested: the selection, else the image. A frame with no picture passes,
    // and the edit then does nothing.
    c.refusal = [](const Frame& f) -> std::string {
        const ImageRef& target = f.*targetOf(f);
        if (target && target->bitsPerPixel() != 24)
            return "needs a 24-bit image, not " + colorModeName(*target);
        return {};
    };
    c.edit = [options](Frame& f, const FrameContext&, bool& changed) {
        const auto member = targetOf(f);
        if (!(f.*member))
            return ResultCode::Ok;
        // The shadowed picture comes with dx and dy, the shift of its top-left corner. For
        // example, a selection rectangle with left 10, a dx of -3 and a width of 26 becomes left
        // 7, right 33. The original pixels keep their place on the canvas.
        ShadowedSelection shadowed = AddDropShadow(*(f.*member), options);
        if (!shadowed.image)
            return ResultCode::Ok; // an empty shadow, or no memory for one
        const int width = shadowed.image->width();
        const int height = shadowed.image->height();
        if (member == &Frame::floating) {
            Rect& r = f.floatRect;
            r = Rect{r.left + shadowed.dx, r.top + shadowed.dy, r.left + shadowed.dx + width,
                     r.top + shadowed.dy + height};
        } else {
            // For the image, the frame position shifts instead. The sum is widened and
            // range-checked before the int16_t store.
            const int64_t left = int64_t(f.left) + shadowed.dx;
            const int64_t top = int64_t(f.top) + shadowed.dy;
            if (!fitsPosition(left) || !fitsPosition(top))
                return ResultCode::Internal;
            f.left = int16_t(left);
            f.top = int16_t(top);
        }
        // The picture is replaced last, so a failed range check leaves the old picture in place.
        f.*member = std::move(shadowed.image);
        changed = true;
        return ResultCode::Ok;
    };
    return c;
}

CommandResult optimizeFrames(AnimatedDocument& document, OptimizeMethod method,
                             const std::optional<GlobalPaletteRequest>& palette, const Callbacks& callbacks)
{
    // With no reduction method and no palette request there is nothing to do, and no run is
    // opened.
    if (method == OptimizeMethod::None && !palette)
        return CommandResult::nothing();
    // The run covers every frame; it fails to start when any frame is busy.
    CommandRun run(document, {}, "Optimizing frames...", CommandRun::kWholeDocument);
    if (!run.started())
        return CommandResult::refused("a frame is busy");
    // All work goes to the run's draft state, and only the commit at the end records it as the
    // single "Optimize Frames" step.
    DocumentState& state = run.draft();
    std::optional<GlobalPalette> global;
    if (palette) {
        ResultCode code = ResultCode::Ok;
        // BuildGlobalPalette reports through `code`. A missing palette with an Ok code means there
        // was no visible pixel, which is reported as Internal with frame -1.
        global = BuildGlobalPalette(state.frames, palette->options,
                                    palette->filePalette ? &*palette->filePalette : nullptr, code, callbacks);
        if (!global)
            return code == ResultCode::Ok
                       ? CommandResult::failed(ResultCode::Internal, -1, "no visible pixel to make a palette of")
                       : CommandResult::failed(code);
    }
    FrameList optimized;
    // The optimized frames go into a separate list, and state.frames is replaced only when the
    // result is Ok.
    const ResultCode code = OptimizeFrames(state.frames, state.screenWidth, state.screenHeight, method,
                                           global ? &*global : nullptr, callbacks, optimized);
    if (code != ResultCode::Ok)
        return CommandResult::failed(code);
    state.frames = std::move(optimized);
    run.commit("Optimize Frames", DocumentChange::Pixels | DocumentChange::Palette | DocumentChange::Positions |
                                      DocumentChange::Selection | DocumentChange::FrameProperties);
    return CommandResult::done();
}

} // namespace quill::edit
