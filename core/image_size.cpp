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
    uint64_t bytes = (w * uint64_t(bitsPerPixel) + 7) / 8 * h;
    if (bitsPerPixel <= 8)
        bytes += 4ull << bitsPerPixel;
    if (withMask)
        bytes += (bitsPerPixel == 24 ? w : (w + 7) / 8) * h;
    return bytes;
}

ResultCode checkImageSize(int64_t width, int64_t height, int bitsPerPixel, bool withMask, PixelBudget& budget)
{
    if (imageByteCount(width, height, bitsPerPixel, withMask) == 0)
        return ResultCode::Memory;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (pixels > budget.limit || budget.used > budget.limit - pixels)
        return ResultCode::Memory;
    budget.used += pixels;
    return ResultCode::Ok;
}

} // namespace quill
