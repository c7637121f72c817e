/*
 * Turns an image's size and depth into a byte count and decides whether a reader may create it.
 * Each frame's pixels are counted against a per-file budget, and the budget keeps a message saying
 * why when a frame is refused.
 */
#include "core/image_size.h"

#include "core/raster_image.h"

namespace quill {

uint64_t imageByteCount(int64_t width, int64_t height, int bitsPerPixel, bool withMask)
{
    if (width < 1 || height < 1 || width > RasterImage::kMaxSide || height > RasterImage::kMaxSide ||
        !RasterImage::validDepth(bitsPerPixel))
        return 0;
    const uint64_t w = uint64_t(width);
    const uint64_t h = uint64_t(height);
    // Rows are packed to whole bytes with no further padding: 10 pixels at 4 bits take (40 + 7) /
    // 8 = 5 bytes. Sides of at most 32767 keep the product well inside 64 bits.
    uint64_t bytes = (w * uint64_t(bitsPerPixel) + 7) / 8 * h;
    if (bitsPerPixel <= 8)
        bytes += 4ull << bitsPerPixel;
    if (withMask)
        bytes += (bitsPerPixel == 24 ? w : (w + 7) / 8) * h;
    return bytes;
}

std::string megapixels(uint64_t pixels)
{
    // Rounds to the nearest tenth of a million: 268435456 gives 2684 tenths, "268.4"; 1600000000
    // gives 16000, "1600".
    const uint64_t tenths = (pixels + 50000) / 100000;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10) {
        text += '.';
        text += std::to_string(tenths % 10);
    }
    return text;
}

ResultCode checkImageSize(int64_t width, int64_t height, int bitsPerPixel, bool withMask, PixelBudget& budget)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (imageByteCount(width, height, bitsPerPixel, withMask) == 0) {
        budget.overLimit = false;
        budget.refusal = RasterImage::validDepth(bitsPerPixel)
                             ? "The picture is " + size + " pixels: a side may be 1 to " +
                                   std::to_string(RasterImage::kMaxSide) + "."
                             : "Pictures of " + std::to_string(bitsPerPixel) + " bits per pixel cannot be held.";
        return ResultCode::Memory;
    }
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    // Written as used > limit - pixels so that used + pixels cannot overflow; the subtraction only
    // runs once pixels is at most limit.
    if (pixels > budget.limit || budget.used > budget.limit - pixels) {
        budget.overLimit = true;
        budget.refusal = (budget.used == 0 ? "The picture is " + size + " = " + megapixels(pixels) + " megapixels"
                                           : "With this " + size + " picture the file comes to " +
                                                 megapixels(budget.used + pixels) + " megapixels") +
                         ", over the limit of " + megapixels(budget.limit) + " megapixels per file.";
        return ResultCode::Memory;
    }
    budget.used += pixels;
    return ResultCode::Ok;
}

} // namespace quill
