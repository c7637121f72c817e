#include "batch/color_mode_change.h"

#include <functional>
#include <map>

#include "processing/bitmap_convert.h"
#include "processing/color_convert.h"
#include "processing/indexed_convert.h"

namespace quill::batch {

namespace {

// One image converted to the mode; none with Ok when it is already in it.
using ImageConversion = std::function<ImageResult(const RasterImage&)>;

// Applies a conversion to every image of a copy of the frames; the frames are
// replaced only when all succeeded. An image shared by several frames is
// converted once and its result shared the same way.
ResultCode convertAllFrames(FrameList& frames, const ImageConversion& convert)
{
    FrameList converted = frames;
    std::map<const RasterImage*, ImageRef> done;
    for (Frame& frame : converted)
        for (ImageRef* image : {&frame.image, &frame.floating}) {
            if (!*image)
                continue;
            auto [it, isNew] = done.try_emplace(image->get(), *image);
            if (isNew) {
                ImageResult result = convert(**image);
                if (result.failed())
                    return result.code;
                if (result)
                    it->second = result.take();
            }
            *image = it->second;
        }
    frames = std::move(converted);
    return ResultCode::Ok;
}

} // namespace

ResultCode changeColorMode(FrameList& frames, const ColorModeChange& change, const Callbacks& callbacks)
{
    switch (change.mode) {
    case ColorModeChoice::Grayscale:
        return convertAllFrames(frames, [&](const RasterImage& image) { return ConvertToGrayscale(image, callbacks); });
    case ColorModeChoice::FullColor:
        return convertAllFrames(frames, [&](const RasterImage& image) { return ConvertToFullColor(image, callbacks); });
    case ColorModeChoice::Bitmap:
        return convertAllFrames(frames, [&](const RasterImage& image) {
            return ConvertToBitmap(image, change.bitmap.method, change.bitmap.threshold, callbacks);
        });
    case ColorModeChoice::IndexedColor: break;
    }
    const bool fromFile = change.indexed.palette == PaletteKind::FromFile;
    if (fromFile && !change.filePalette)
        return ResultCode::Internal;
    return convertAllFrames(frames, [&](const RasterImage& image) {
        return ConvertToIndexedWith(image, change.indexed, fromFile ? &*change.filePalette : nullptr, callbacks);
    });
}

} // namespace quill::batch
