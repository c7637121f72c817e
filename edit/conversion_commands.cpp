/*
 * Builds the frame commands that convert a frame's picture to a bitmap or to indexed colour. Both
 * go through conversionCommand, which supplies a shared edit step. That step converts the one
 * picture a frame holds in place. When an image and a floating selection are both present, it
 * merges them, converts the merged picture once, and splits the result back along the selection's
 * old mask with installSplit. A conversion that returns an empty result means the picture is
 * already in that mode; then nothing changes and changed stays false.
 */
#include "edit/conversion_commands.h"

#include <memory>

#include "edit/frame_selection.h"
#include "processing/bitmap_convert.h"
#include "processing/indexed_convert.h"
#include "processing/selection_ops.h"

namespace quill::edit {

namespace {

using Conversion = std::function<ImageResult(const RasterImage&, const Callbacks&)>;

// Converts the one picture a frame holds.
ResultCode convertOne(Frame& frame, const Conversion& convert, const Callbacks& callbacks, bool& changed)
{
    // Binds to whichever pointer holds the picture, preferring the image. The edit step calls this
    // only when the frame has at least one of the two.
    ImageRef& target = frame.image ? frame.image : frame.floating;
    ImageResult made = convert(*target, callbacks);
    // On failure the frame is left untouched and the conversion's code is passed up.
    if (made.failed())
        return made.code;
    // An empty but successful result means the picture needs no conversion, so neither the picture
    // nor `changed` is touched.
    if (made) {
        target = made.take();
        changed = true;
    }
    return ResultCode::Ok;
}

// Image and selection: merged, converted as one, split again along the
// selection's old shape.
ResultCode convertMerged(Frame& frame, const Conversion& convert, const Callbacks& callbacks, bool& changed)
{
    const FramePicture whole = pictureOf(frame);
    if (whole.code != ResultCode::Ok)
        return whole.code;
    ImageResult converted = convert(*whole.picture, callbacks);
    if (converted.failed())
        return converted.code;
    if (!converted)
        return ResultCode::Ok; // already in the mode: nothing changes
    // Rebuilds the selection's mask at its old place inside the merged picture, sized to the
    // converted picture, so the split follows the selection's shape.
    ImageResult shape = selectionMaskOf(*frame.floating, whole.selection.left, whole.selection.top, converted->width(),
                                        converted->height());
    if (!shape)
        return shape.code;
    SplitSelection split = splitBySelection(*converted, *shape);
    if (split.code != ResultCode::Ok)
        return split.code;
    // `changed` becomes true only when the split picture was installed; a failed install leaves it
    // false.
    const ResultCode code = installSplit(frame, converted.take(), std::move(split), whole.left, whole.top);
    changed = code == ResultCode::Ok;
    return code;
}

FrameCommand conversionCommand(const char* undoName, const char* caption, Conversion convert)
{
    FrameCommand c;
    c.undoName = undoName;
    c.caption = caption;
    c.reportsFailure = true;
    // The default test: any frame that holds an image or a selection. bitmapCommand replaces it
    // with a stricter one.
    c.enabledFor = [](const Frame& f) { return f.image || f.floating; };
    c.edit = [convert = std::move(convert)](Frame& frame, const FrameContext& context, bool& changed) {
        if (!frame.image && !frame.floating)
            return ResultCode::Ok;
        // With both present they are converted together, so the image and the selection come out
        // sharing one palette.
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
    // Same precedence as the menu's notBitmap rule: the image when present, else the selection,
    // and never a 1-bit picture.
    c.enabledFor = [](const Frame& f) {
        const RasterImage* picture = f.image ? f.image.get() : f.floating.get();
        return picture && picture->bitsPerPixel() != 1;
    };
    return c;
}

FrameCommand indexedColorCommand(const IndexedOptions& options, std::optional<PaletteTable> filePalette)
{
    // Holds the optional palette behind a shared pointer, so every copy of the conversion function
    // refers to one palette.
    auto file = std::make_shared<const std::optional<PaletteTable>>(std::move(filePalette));
    return conversionCommand("Convert To Indexed Color", "Converting to indexed color",
                             [options, file](const RasterImage& image, const Callbacks& callbacks) {
                                 // Passes a pointer to the file's palette when one was given,
                                 // otherwise null.
                                 return ConvertToIndexedWith(image, options, *file ? &**file : nullptr, callbacks);
                             });
}

} // namespace quill::edit
