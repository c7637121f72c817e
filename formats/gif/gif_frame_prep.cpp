// Preparing frames for the GIF writer: merging, cropping to the logical
// screen, colour reduction, and the choice of the transparent index.
#include "formats/gif/gif_frame_prep.h"

#include <algorithm>

#include "core/pixel_access.h"
#include "processing/adaptive_palette.h"
#include "processing/palette_mapping.h"
#include "processing/pixel_source.h"
#include "processing/selection_ops.h"

namespace quill {

namespace gif {

// Scans the image once under a read lock; which loop runs depends only on whether the image has a
// mask.
IndexCensus takeIndexCensus(const RasterImage& image)
{
    IndexCensus census;
    const int bpp = image.bitsPerPixel();
    const int width = image.width();
    ConstImageLock lock(image);
    if (image.hasMask()) {
        // With a mask, each visible pixel's index is tallied, so the counts add up to the number
        // of visible pixels.
        census.counted = true;
        for (int y = 0; y < image.height(); ++y) {
            const uint8_t* row = lock.row(y);
            const uint8_t* mask = lock.maskRow(y);
            for (int x = 0; x < width; ++x)
                if (getBit(mask, x))
                    ++census.counts[size_t(getIndex(row, x, bpp))];
        }
        // Searching down from the last palette index and stopping above 0 leaves highestUsed at 0
        // both when only index 0 is used and when nothing is visible.
        for (int i = image.paletteSize() - 1; i > 0; --i)
            if (census.counts[size_t(i)]) {
                census.highestUsed = i;
                break;
            }
        return census;
    }
    int highest = 0;
    // Without a mask no counts are kept, and the scan stops once the last palette index has been
    // seen, since nothing higher can follow.
    for (int y = 0; y < image.height() && highest < image.paletteSize() - 1; ++y) {
        const uint8_t* row = lock.row(y);
        if (bpp == 8) {
            uint8_t m = 0;
            for (int x = 0; x < width; ++x)
                m = std::max(m, row[x]);
            highest = std::max(highest, int(m));
        } else {
            for (int x = 0; x < width; ++x)
                highest = std::max(highest, getIndex(row, x, bpp));
        }
    }
    census.highestUsed = highest;
    return census;
}

std::optional<TransparentChoice> transparentChoiceFor(const RasterImage& image, const IndexCensus& census)
{
    if (!image.hasMask() || !census.counted)
        return std::nullopt;
    const int entries = image.paletteSize();
    // The strict comparison keeps the lowest index on ties: counts 3, 0, 0, 5 give index 1.
    int least = 0;
    for (int i = 1; i < entries; ++i)
        if (census.counts[size_t(i)] < census.counts[size_t(least)])
            least = i;
    TransparentChoice choice;
    // An index that no visible pixel uses can stand for transparency without changing any colour.
    if (census.counts[size_t(least)] == 0) {
        choice.index = least;
        return choice;
    }
    // Example: a 4-bit image with a 16-entry palette, all in use, gets index 16, and
    // tableBitsFor(16) is 5, a 32-entry table.
    if (image.bitsPerPixel() < 8) {
        // Every index is in use: one more table bit gives transparency an
        // index of its own instead of merging two colours.
        choice.index = entries;
        return choice;
    }
    // Only an 8-bit image with every index in use gets here: the least used index becomes
    // transparent, and its visible pixels take the other entry nearest by squared RGB distance,
    // the first on ties; (10,10,10) against (12,10,7) gives 4 + 0 + 9 = 13.
    ConstImageLock lock(image);
    const PaletteEntry& t = lock.palette()[least];
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < entries; ++i) {
        if (i == least)
            continue;
        const PaletteEntry& e = lock.palette()[i];
        const int dr = e.red - t.red;
        const int dg = e.green - t.green;
        const int db = e.blue - t.blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    choice.index = least;
    choice.remap = true;
    choice.replacement = best;
    return choice;
}

} // namespace gif

namespace {

// A 24-bit image reduced to at most 256 adaptive colours with error
// diffusion; null with result set on failure. A wholly transparent image
// (no colour to build a palette from) maps onto one black entry and stays
// wholly transparent.
ImageRef reduceToIndexed(const RasterImage& image, const Callbacks& callbacks, ResultCode& result)
{
    ProgressScope caption("Convert to GIF indexed colors...");
    PixelSource source(1);
    source.add(image);
    PaletteEntry palette[256] = {};
    const AdaptivePalette built = BuildAdaptivePalette(source, palette, 256, 8, callbacks);
    if (built.code != ResultCode::Ok) {
        result = built.code;
        return nullptr;
    }
    // The zeroed palette and the floor of one entry give the black fallback when no colour was
    // built.
    ImageResult mapped = MapToPalette(image, std::max(built.count, 1), palette, true, callbacks);
    result = mapped.code;
    return mapped.take();
}

} // namespace

std::optional<TransparentChoice> ChooseTransparentIndex(const RasterImage& image)
{
    // The census is taken only for masked indexed images, so 24-bit and unmasked images are never
    // scanned.
    if (!image.hasMask() || !image.isIndexed())
        return std::nullopt;
    return gif::transparentChoiceFor(image, gif::takeIndexCensus(image));
}

std::optional<PreparedGifFrame> PrepareGifFrame(const ImageRef& frameImage, const ImageRef& floating, int left, int top,
                                                int floatLeft, int floatTop, int screenWidth, int screenHeight,
                                                const Callbacks& callbacks, ResultCode& result)
{
    // Ok together with no frame means nothing to write, as distinct from a failure.
    result = ResultCode::Ok;
    PreparedGifFrame prepared;
    if (frameImage && floating) {
        MergedSelection merged = mergeSelection(frameImage.get(), floating.get(), floatLeft, floatTop);
        if (!merged.image) {
            result = ResultCode::Memory;
            return std::nullopt;
        }
        // The merged image's corner lies dx, dy from the frame position, so its placement is
        // shifted by those amounts.
        prepared = {std::move(merged.image), left + merged.dx, top + merged.dy};
    } else if (frameImage) {
        prepared = {frameImage, left, top};
    } else if (floating) {
        prepared = {floating, left + floatLeft, top + floatTop};
    } else {
        return std::nullopt;
    }

    // Only the part on the logical screen is written.
    const int x0 = std::max(prepared.left, 0);
    const int y0 = std::max(prepared.top, 0);
    const int x1 = std::min(prepared.left + prepared.image->width(), screenWidth);
    const int y1 = std::min(prepared.top + prepared.image->height(), screenHeight);
    // A frame wholly off the screen is skipped, with the result still Ok.
    if (x0 >= x1 || y0 >= y1)
        return std::nullopt;
    // Example: a 40x30 image at (-10, 5) on a 100x100 screen is cut to columns 10 to 40 and placed
    // at (0, 5).
    if (x1 - x0 < prepared.image->width() || y1 - y0 < prepared.image->height()) {
        ImageRef cropped =
            prepared.image->crop(Rect{x0 - prepared.left, y0 - prepared.top, x1 - prepared.left, y1 - prepared.top});
        if (!cropped) {
            result = ResultCode::Memory;
            return std::nullopt;
        }
        prepared = {std::move(cropped), x0, y0};
    }

    // Reduction comes after cropping, so the palette is built only from pixels that will be
    // written.
    if (prepared.image->bitsPerPixel() == 24) {
        prepared.image = reduceToIndexed(*prepared.image, callbacks, result);
        if (!prepared.image)
            return std::nullopt;
    }
    return prepared;
}

} // namespace quill
