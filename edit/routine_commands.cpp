#include "edit/routine_commands.h"

#include <algorithm>

#include "edit/command_run.h"
#include "processing/color_census.h"
#include "processing/pixel_source.h"
#include "processing/selection_ops.h"

namespace quill::edit {

namespace {

bool fitsPosition(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// The frames of the scope, or the refusal when one is outside the list or busy.
std::optional<std::vector<int>> framesOf(const AnimatedDocument& document, const FrameScope& scope,
                                         CommandResult& refusal)
{
    int outside = -1;
    auto frames = scope.resolve(document, &outside);
    if (!frames) {
        refusal = CommandResult::refused("there is no frame " + std::to_string(outside), outside);
        return std::nullopt;
    }
    for (int i : *frames)
        if (document.frames()[size_t(i)].busy) {
            refusal = CommandResult::refused("the frame is busy", i);
            return std::nullopt;
        }
    return frames;
}

// The target of a frame: its selection, else its image.
ImageRef Frame::*targetOf(const Frame& frame) { return frame.floating ? &Frame::floating : &Frame::image; }

bool indexedPalette(const RasterImage* image)
{
    return image && (image->bitsPerPixel() == 4 || image->bitsPerPixel() == 8);
}

} // namespace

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
    c.accepts = [](const RasterImage& image) {
        return image.bitsPerPixel() == 24 || (image.bitsPerPixel() == 8 && image.testGrayRamp());
    };
    c.refusal = "needs a 24-bit or grayscale image";
    c.routine = [pattern](const RasterImage& image, const Callbacks&) {
        if (!pattern)
            return FillWithPattern(&image);
        const PatternSample sample(*pattern);
        return FillWithPattern(&image, &sample);
    };
    return c;
}

CommandResult useColor(AnimatedDocument& document, const FillColor& color, const FrameScope& scope)
{
    CommandResult refusal;
    const auto frames = framesOf(document, scope, refusal);
    if (!frames)
        return refusal;
    CommandRun run(document, *frames, {});
    if (!run.started())
        return CommandResult::refused("a frame is busy");
    bool changed = false;
    for (int i : *frames) {
        Frame& f = run.draft().frames[size_t(i)];
        if (!f.image && !f.floating)
            continue;
        // Without a selection the image is filled as a whole, as if it were selected.
        const bool onSelection = bool(f.floating);
        const PalettesWithColor palettes =
            onSelection ? putColorInPalettes(f.image, f.floating, f.floatRect, color)
                        : putColorInPalettes(nullptr, f.image, Rect{0, 0, f.image->width(), f.image->height()}, color);
        if (!palettes.ok)
            return CommandResult::failed(ResultCode::Reported, i, "no palette entry is free for the colour");
        ImageResult filled = FillWithColor(palettes.selection.get(), &color);
        if (!filled)
            return CommandResult::failed(filled.failed() ? filled.code : ResultCode::Memory, i);
        if (onSelection) {
            f.image = palettes.image;
            f.floating = filled.take();
        } else {
            f.image = filled.take();
        }
        changed = true;
    }
    if (!changed)
        return CommandResult::nothing();
    run.commit("Fill With Color", DocumentChange::Pixels | DocumentChange::Palette | DocumentChange::Selection);
    return CommandResult::done();
}

CommandResult removeUnusedColors(AnimatedDocument& document, const FrameScope& scope)
{
    CommandResult refusal;
    const auto frames = framesOf(document, scope, refusal);
    if (!frames)
        return refusal;
    for (int i : *frames) {
        const Frame& f = document.frames()[size_t(i)];
        const RasterImage* image = f.image ? f.image.get() : f.floating.get();
        if (image && !indexedPalette(image))
            return CommandResult::failed(ResultCode::ColorMode, i,
                                         "needs a 4- or 8-bit indexed image, not " + colorModeName(*image));
    }
    CommandRun run(document, *frames, {});
    if (!run.started())
        return CommandResult::refused("a frame is busy");
    bool changed = false;
    for (int i : *frames) {
        Frame& f = run.draft().frames[size_t(i)];
        std::vector<const RasterImage*> images;
        for (const ImageRef& image : {f.image, f.floating})
            if (image)
                images.push_back(image.get());
        if (images.empty())
            continue;
        auto highestUsed = [](const std::vector<const RasterImage*>& list) {
            int highest = -1;
            for (const RasterImage* image : list)
                highest = std::max(highest, UsedIndexCensus(*image).highest);
            return highest;
        };
        const int before = highestUsed(images);
        auto compacted = CompactPalettes(images);
        if (compacted.size() != images.size()) {
            postMessage(Severity::Note, removedColorsMessage(0));
            continue;
        }
        const int after = highestUsed({compacted.front().get(), compacted.back().get()});
        postMessage(Severity::Note, removedColorsMessage(before - after));
        size_t next = 0;
        if (f.image)
            f.image = std::move(compacted[next++]);
        if (f.floating)
            f.floating = std::move(compacted[next]);
        changed = true;
    }
    if (!changed)
        return CommandResult::nothing();
    run.commit("Remove Unused Colors", DocumentChange::Pixels | DocumentChange::Palette);
    return CommandResult::done();
}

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

CommandResult addText(AnimatedDocument& document, const TextOptions& options, TextRasterizer& fonts,
                      const FrameScope& scope)
{
    CommandResult refusal;
    const auto frames = framesOf(document, scope, refusal);
    if (!frames)
        return refusal;
    CommandRun run(document, *frames, {});
    if (!run.started())
        return CommandResult::refused("a frame is busy");
    bool changed = false;
    for (int i : *frames) {
        Frame& f = run.draft().frames[size_t(i)];
        ImageResult text = RenderText(fonts, options, f.image ? f.image.get() : f.floating.get());
        if (text.failed())
            return CommandResult::failed(text.code, i);
        if (!text)
            continue;
        PlacedImage merged;
        if (const ResultCode code = mergeFrameSelection(f, merged); code != ResultCode::Ok)
            return CommandResult::failed(code, i);
        if (!fitsPosition(merged.left) || !fitsPosition(merged.top))
            return CommandResult::failed(ResultCode::Internal, i, "the frame would move beyond the position range");
        f.image = merged.image;
        f.left = int16_t(merged.left);
        f.top = int16_t(merged.top);
        f.floating = text.take();
        f.floatRect = Rect{0, 0, f.floating->width(), f.floating->height()};
        changed = true;
    }
    if (!changed)
        return CommandResult::nothing();
    run.commit("Add Text", DocumentChange::Pixels | DocumentChange::Selection | DocumentChange::Positions);
    return CommandResult::done();
}

CommandResult addDropShadow(AnimatedDocument& document, const ShadowOptions& options, const FrameScope& scope)
{
    CommandResult refusal;
    const auto frames = framesOf(document, scope, refusal);
    if (!frames)
        return refusal;
    for (int i : *frames) {
        const Frame& f = document.frames()[size_t(i)];
        const ImageRef& target = f.*targetOf(f);
        if (target && target->bitsPerPixel() != 24)
            return CommandResult::failed(ResultCode::ColorMode, i,
                                         "needs a 24-bit image, not " + colorModeName(*target));
    }
    CommandRun run(document, *frames, {});
    if (!run.started())
        return CommandResult::refused("a frame is busy");
    bool changed = false;
    for (int i : *frames) {
        Frame& f = run.draft().frames[size_t(i)];
        const auto member = targetOf(f);
        if (!(f.*member))
            continue;
        ShadowedSelection shadowed = AddDropShadow(*(f.*member), options);
        if (!shadowed.image)
            continue; // an empty shadow, or no memory for one
        const int width = shadowed.image->width();
        const int height = shadowed.image->height();
        if (member == &Frame::floating) {
            Rect& r = f.floatRect;
            r = Rect{r.left + shadowed.dx, r.top + shadowed.dy, r.left + shadowed.dx + width,
                     r.top + shadowed.dy + height};
        } else {
            const int64_t left = int64_t(f.left) + shadowed.dx;
            const int64_t top = int64_t(f.top) + shadowed.dy;
            if (!fitsPosition(left) || !fitsPosition(top))
                return CommandResult::failed(ResultCode::Internal, i, "the frame would move beyond the position range");
            f.left = int16_t(left);
            f.top = int16_t(top);
        }
        f.*member = std::move(shadowed.image);
        changed = true;
    }
    if (!changed)
        return CommandResult::nothing();
    run.commit("Add Drop Shadow", DocumentChange::Pixels | DocumentChange::Selection | DocumentChange::Positions);
    return CommandResult::done();
}

CommandResult optimizeFrames(AnimatedDocument& document, OptimizeMethod method,
                             const std::optional<GlobalPaletteRequest>& palette, const Callbacks& callbacks)
{
    if (method == OptimizeMethod::None && !palette)
        return CommandResult::nothing();
    CommandRun run(document, {}, "Optimizing frames...", CommandRun::kWholeDocument);
    if (!run.started())
        return CommandResult::refused("a frame is busy");
    DocumentState& state = run.draft();
    std::optional<GlobalPalette> global;
    if (palette) {
        ResultCode code = ResultCode::Ok;
        global = BuildGlobalPalette(state.frames, palette->options,
                                    palette->filePalette ? &*palette->filePalette : nullptr, code, callbacks);
        if (!global)
            return code == ResultCode::Ok
                       ? CommandResult::failed(ResultCode::Internal, -1, "no visible pixel to make a palette of")
                       : CommandResult::failed(code);
    }
    FrameList optimized;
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
