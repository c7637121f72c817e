/*
 * Implements the colour fill, the pattern fill and the process-wide pattern. Both fills start from
 * blankLike, a zeroed image with the source's size, mode, palette and mask, and work through that
 * mask. FillWithColor sets opaque pixels to one colour or palette index. FillWithPattern blends a
 * tiled PatternSample over each pixel. putColorInPalettes prepares an indexed selection for a
 * colour fill by writing the colour into a palette entry no pixel uses, in both the selection and
 * the image.
 */
#include "processing/fills.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/pixel_access.h"
#include "core/result_code.h"
#include "processing/row_buffers.h"
#include "processing/selection_ops.h"

namespace quill {

namespace {

// A new image of the source's size and mode carrying its palette and mask;
// the pixels are left zero for the fill to write.
std::unique_ptr<RasterImage> blankLike(const RasterImage& source)
{
    // A mask is created only when the source has one. Failing to create the image or the mask
    // gives null, which the fills report as Memory.
    auto result = RasterImage::make(source.width(), source.height(), source.bitsPerPixel());
    if (!result || (source.hasMask() && !result->createMask()))
        return nullptr;
    ConstImageLock in(source);
    ImageLock out(*result);
    // The palette is copied only for indexed images, so index values keep their colours.
    if (source.isIndexed())
        std::copy_n(in.palette(), source.paletteSize(), out.palette());
    if (source.hasMask())
        std::copy_n(in.mask(), size_t(source.maskRowBytes()) * size_t(source.height()), out.mask());
    return result;
}

} // namespace

CurrentPattern& currentPattern()
{
    // This function-local static is constructed on the first call and is the single pattern for
    // the process.
    static CurrentPattern pattern;
    return pattern;
}

PatternSample::PatternSample(const RasterImage& pattern)
{
    // An empty pattern leaves width_ at 0, so valid() is false and FillWithPattern rejects it.
    if (pattern.isEmpty())
        return;
    const int w = pattern.width();
    const int bpp = pattern.bitsPerPixel();
    pixels_.resize(size_t(w) * size_t(pattern.height()));
    std::vector<uint8_t> rgb(size_t(w) * 3);
    ConstImageLock lock(pattern);
    for (int y = 0; y < pattern.height(); ++y) {
        // Every row is unpacked to RGB whatever its mode, through the palette for indexed rows.
        unpackRowToRgb(lock.row(y), w, bpp, lock.palette(), rgb.data());
        const uint8_t* mask = lock.maskRow(y);
        PatternPixel* out = pixels_.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            uint8_t alpha = 255;
            // 24-bit images carry byte masks, whose byte becomes the alpha. Other modes carry bit
            // masks, mapped to 255 or 0.
            if (mask)
                alpha = bpp == 24 ? mask[x] : uint8_t(getBit(mask, x) ? 255 : 0);
            out[x] = {rgb[size_t(3 * x)], rgb[size_t(3 * x + 1)], rgb[size_t(3 * x + 2)], alpha};
        }
    }
    // at() takes x and y modulo these sizes, so it may only be called when valid() holds.
    width_ = w;
    height_ = pattern.height();
}

ImageResult FillWithColor(const RasterImage* image, const FillColor* color)
{
    if (!image || image->isEmpty() || !color) {
        postMessage(Severity::Error, "Color Fill: Invalid parameters !");
        return ImageResult::none(ResultCode::Reported);
    }
    // For 24-bit images the index stays 0 and is never used.
    int index = 0;
    if (image->isIndexed()) {
        index = image->findPaletteColor(color->blue, color->green, color->red);
        if (index < 0) {
            postMessage(Severity::Error, "Color Fill: Cannot find the color in the palette !");
            return ImageResult::none(ResultCode::Reported);
        }
    }
    // The pixels start at zero, so transparent pixels end as index 0 or black without being
    // written.
    auto result = blankLike(*image);
    if (!result)
        return ImageResult::none(ResultCode::Memory);

    const int width = image->width();
    const int bpp = image->bitsPerPixel();
    const bool byteMask = bpp == 24;
    std::vector<uint8_t> opaque(static_cast<size_t>(width));
    std::vector<uint8_t> indices(static_cast<size_t>(width));
    ImageLock out(*result);
    for (int y = 0; y < image->height(); ++y) {
        // The mask row becomes one flag per pixel: byte masks for 24-bit images, bit masks
        // otherwise.
        unpackMaskRow(out.maskRow(y), width, byteMask, opaque.data());
        uint8_t* row = out.row(y);
        if (bpp == 24) {
            for (int x = 0; x < width; ++x)
                if (opaque[size_t(x)]) {
                    row[3 * x] = color->red;
                    row[3 * x + 1] = color->green;
                    row[3 * x + 2] = color->blue;
                }
        } else {
            // Indexed rows are built as one index per pixel, then packed to the image's bit depth.
            // Transparent pixels get index 0.
            for (int x = 0; x < width; ++x)
                indices[size_t(x)] = opaque[size_t(x)] ? uint8_t(index) : 0;
            packIndexRow(indices.data(), width, bpp, row);
        }
    }
    return result;
}

PalettesWithColor putColorInPalettes(const ImageRef& image, const ImageRef& selection, const Rect& floatRect,
                                     const FillColor& color)
{
    // The default result has both images unchanged and ok true. It is returned when the selection
    // is missing, not indexed, or already holds the colour.
    PalettesWithColor out{true, image, selection};
    if (!selection || !selection->isIndexed() || selection->findPaletteColor(color.blue, color.green, color.red) >= 0)
        return out;
    // The free index must be unused in the selection merged into the image at the floating
    // rectangle's corner. Writing the colour there then changes no existing pixel's colour.
    const MergedSelection merged = mergeSelection(image.get(), selection.get(), floatRect.left, floatRect.top);
    const std::optional<int> free = merged.image ? merged.image->findUnusedIndex() : std::nullopt;
    // No merged image, or no free entry, gives ok false with null images. The error is posted only
    // when there was a merged image.
    if (!free) {
        if (merged.image)
            postMessage(Severity::Error, "Color cannot be found in the palette !");
        return {};
    }
    auto withEntry = [&](const ImageRef& source) -> ImageRef {
        // Sources that are not indexed, or whose palette is too short for the free index, come
        // back unchanged. The others are cloned rather than edited in place.
        if (!source || !source->isIndexed() || *free >= source->paletteSize())
            return source;
        auto copy = source->clone();
        if (!copy)
            return nullptr;
        ImageLock lock(*copy);
        lock.palette()[*free] = PaletteEntry{color.blue, color.green, color.red, 0};
        // The palette has changed, so the gray-ramp test is run again on the copy.
        copy->testGrayRamp();
        return copy;
    };
    out.image = withEntry(image);
    out.selection = withEntry(selection);
    // ok needs the selection's copy, and the image's copy only when an image was given; a failed
    // clone of either makes it false.
    out.ok = (!image || out.image) && out.selection;
    return out;
}

ImageResult FillWithPattern(const RasterImage* image, const PatternSample* sampler)
{
    std::optional<PatternSample> current;
    // Without a caller's sampler, the current pattern is unpacked into a local sampler for this
    // call only.
    if (!sampler && currentPattern().get()) {
        current.emplace(*currentPattern().get());
        sampler = &*current;
    }
    if (!image || image->isEmpty() || !sampler || !sampler->valid()) {
        postMessage(Severity::Error, "Pattern Fill: Invalid parameters !");
        return ImageResult::none(ResultCode::Reported);
    }
    // 8-bit images pass only with a gray-ramp palette; their mask is then read as a bit mask
    // (!gray), and 24-bit masks as bytes.
    const bool gray = image->bitsPerPixel() == 8 && image->testGrayRamp();
    if (image->bitsPerPixel() != 24 && !gray) {
        postMessage(Severity::Error, "Pattern Fill: Works only on full color or gray level images !");
        return ImageResult::none(ResultCode::Reported);
    }
    auto result = blankLike(*image);
    if (!result)
        return ImageResult::none(ResultCode::Memory);

    const int width = image->width();
    std::vector<uint8_t> opaque(static_cast<size_t>(width));
    ConstImageLock in(*image);
    ImageLock out(*result);
    for (int y = 0; y < image->height(); ++y) {
        unpackMaskRow(in.maskRow(y), width, !gray, opaque.data());
        const uint8_t* from = in.row(y);
        uint8_t* to = out.row(y);
        for (int x = 0; x < width; ++x) {
            // Transparent pixels get the zero PatternPixel with alpha 0. Blend then gives (255 ×
            // old) >> 8, so 200 becomes 199.
            const PatternPixel p = opaque[size_t(x)] ? sampler->at(x, y) : PatternPixel{};
            if (gray) {
                // Gray images take the pattern pixel's luminance as the new value.
                to[x] = Blend(luminance(p.red, p.green, p.blue), from[x], p.alpha);
            } else {
                to[3 * x] = Blend(p.red, from[3 * x], p.alpha);
                to[3 * x + 1] = Blend(p.green, from[3 * x + 1], p.alpha);
                to[3 * x + 2] = Blend(p.blue, from[3 * x + 2], p.alpha);
            }
        }
    }
    // The pixels have changed, so the result's gray-ramp test is run again.
    result->testGrayRamp();
    return result;
}

} // namespace quill
