#include "edit/conversion_commands.h"

#include <memory>

#include "processing/bitmap_convert.h"
#include "processing/indexed_convert.h"
#include "processing/selection_ops.h"

namespace quill::edit {

namespace {

using Conversion = std::function<ImageResult(const RasterImage&, const Callbacks&)>;

bool fitsPosition(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Converts the one picture a frame holds.
ResultCode convertOne(Frame& frame, const Conversion& convert, const Callbacks& callbacks, bool& changed)
{
    ImageRef& target = frame.image ? frame.image : frame.floating;
    ImageResult made = convert(*target, callbacks);
    if (made.failed())
        return made.code;
    if (made) {
        target = made.take();
        changed = true;
    }
    return ResultCode::Ok;
}

// Image and selection: merged, converted as one, split again along the
// selection's old shape. What stays of the image is cropped to its opaque
// part; the frame position and the selection's rectangle follow.
ResultCode convertMerged(Frame& frame, const Conversion& convert, const Callbacks& callbacks, bool& changed)
{
    const Rect old = frame.floatRect;
    MergedSelection merged = mergeSelection(frame.image.get(), frame.floating.get(), old.left, old.top);
    if (!merged.image)
        return merged.code == ResultCode::Ok ? ResultCode::Memory : merged.code;
    ImageResult converted = convert(*merged.image, callbacks);
    if (converted.failed())
        return converted.code;
    if (!converted)
        return ResultCode::Ok; // already in the mode: nothing changes
    const int width = converted->width(), height = converted->height();
    ImageResult shape = selectionMaskOf(*frame.floating, old.left - merged.dx, old.top - merged.dy, width, height);
    if (!shape)
        return shape.code;
    SplitSelection split = splitBySelection(*converted, *shape);
    if (split.code != ResultCode::Ok)
        return split.code;

    int64_t left = int64_t(frame.left) + merged.dx, top = int64_t(frame.top) + merged.dy;
    Frame next = frame;
    if (!split.lifted) {
        next.image = converted.take();
        next.floating = nullptr;
        next.floatRect = Rect{};
    } else {
        Rect rect = split.liftedBounds;
        const Rect& kept = split.restBounds;
        if (isEmptyRect(kept)) {
            next.image = nullptr;
        } else if (kept.left > 0 || kept.top > 0 || kept.right < width || kept.bottom < height) {
            ImageResult cropped = cropImage(*split.rest, kept);
            if (!cropped)
                return cropped.code == ResultCode::Ok ? ResultCode::Memory : cropped.code;
            if (cropped->maskState() == MaskState::Opaque)
                cropped->releaseMask();
            next.image = cropped.take();
            left += kept.left;
            top += kept.top;
            rect = Rect{rect.left - kept.left, rect.top - kept.top, rect.right - kept.left, rect.bottom - kept.top};
        } else {
            next.image = std::move(split.rest);
        }
        next.floating = std::move(split.lifted);
        next.floatRect = rect;
    }
    if (!fitsPosition(left) || !fitsPosition(top))
        return ResultCode::Internal;
    next.left = int16_t(left);
    next.top = int16_t(top);
    frame = std::move(next);
    changed = true;
    return ResultCode::Ok;
}

FrameCommand conversionCommand(const char* undoName, const char* caption, Conversion convert)
{
    FrameCommand c;
    c.undoName = undoName;
    c.caption = caption;
    c.reportsFailure = true;
    c.enabledFor = [](const Frame& f) { return f.image || f.floating; };
    c.edit = [convert = std::move(convert)](Frame& frame, const FrameContext& context, bool& changed) {
        if (!frame.image && !frame.floating)
            return ResultCode::Ok;
        if (frame.image && frame.floating)
            return convertMerged(frame, convert, context.callbacks, changed);
        return convertOne(frame, convert, context.callbacks, changed);
    };
    return c;
}

} // namespace

FrameCommand bitmapCommand(const BitmapOptions& options)
{
    FrameCommand c = conversionCommand("Convert To Bitmap", "Converting to bitmap",
                                       [options](const RasterImage& image, const Callbacks& callbacks) {
                                           return ConvertToBitmap(image, options.method, options.threshold, callbacks);
                                       });
    c.enabledFor = [](const Frame& f) {
        const RasterImage* picture = f.image ? f.image.get() : f.floating.get();
        return picture && picture->bitsPerPixel() != 1;
    };
    return c;
}

FrameCommand indexedColorCommand(const IndexedOptions& options, std::optional<PaletteTable> filePalette)
{
    auto file = std::make_shared<const std::optional<PaletteTable>>(std::move(filePalette));
    return conversionCommand("Convert To Indexed Color", "Converting to indexed color",
                             [options, file](const RasterImage& image, const Callbacks& callbacks) {
                                 return ConvertToIndexedWith(image, options, *file ? &**file : nullptr, callbacks);
                             });
}

} // namespace quill::edit
