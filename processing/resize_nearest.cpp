/*
 * Point-sampling resize. sourceColumns maps each output column to a source column once.
 * samplePlane picks each output row's source row by the same integer scaling and hands it to
 * sampleRow, which copies the chosen entries at the plane's depth. ResizeNearest checks the size
 * and allocates the result (with a mask when the source has one). It then runs samplePlane over
 * the pixels and the mask with one shared column table, and copies the palette last.
 */
#include "processing/resize_nearest.h"

#include <cstring>
#include <vector>

#include "core/pixel_access.h"

namespace quill {

namespace {

// Source column of every output column.
std::vector<int> sourceColumns(int sourceWidth, int newWidth)
{
    std::vector<int> columns(static_cast<size_t>(newWidth));
    for (int x = 0; x < newWidth; ++x)
        columns[size_t(x)] = int(int64_t(x) * sourceWidth / newWidth);
    return columns;
}

// One output row from one source row, for pixels (or mask entries) of the
// given bits: 1, 4, 8 or 24.
void sampleRow(const uint8_t* src, uint8_t* dst, const std::vector<int>& columns, int bits)
{
    const int n = int(columns.size());
    switch (bits) {
    case 1:
        // Bits are only ORed in, so the row is cleared first. Output pixel x lands at bit 7 - (x &
        // 7) of byte x >> 3.
        std::memset(dst, 0, size_t(RasterImage::rowBytesFor(n, 1)));
        for (int x = 0; x < n; ++x)
            if (getBit(src, columns[size_t(x)]))
                dst[x >> 3] |= uint8_t(0x80u >> (x & 7));
        break;
    case 4:
        for (int x = 0; x < n; ++x)
            setNibble(dst, x, getNibble(src, columns[size_t(x)]));
        break;
    case 8:
        for (int x = 0; x < n; ++x)
            dst[x] = src[columns[size_t(x)]];
        break;
    default:
        for (int x = 0; x < n; ++x)
            std::memcpy(dst + 3 * x, src + 3 * columns[size_t(x)], 3);
        break;
    }
}

// Samples a whole plane (pixels or mask); an output row whose source row is
// the same as the previous one's is copied from it.
void samplePlane(const uint8_t* src, int srcRowBytes, int srcHeight, uint8_t* dst, int dstRowBytes, int newHeight,
                 const std::vector<int>& columns, int bits)
{
    int previousSource = -1;
    for (int y = 0; y < newHeight; ++y) {
        const int sy = int(int64_t(y) * srcHeight / newHeight);
        uint8_t* out = dst + size_t(y) * size_t(dstRowBytes);
        // Rows are written top-down, so out - dstRowBytes is the finished previous output row.
        // previousSource starts at -1, so the first row is always sampled.
        if (sy == previousSource)
            std::memcpy(out, out - dstRowBytes, size_t(dstRowBytes));
        else
            sampleRow(src + size_t(sy) * size_t(srcRowBytes), out, columns, bits);
        previousSource = sy;
    }
}

} // namespace

ImageResult ResizeNearest(const RasterImage& image, int newWidth, int newHeight)
{
    if (image.isEmpty() || newWidth < 1 || newHeight < 1 || newWidth > RasterImage::kMaxSide ||
        newHeight > RasterImage::kMaxSide)
        return ImageResult::none(ResultCode::Internal);
    const int bits = image.bitsPerPixel();
    auto result = RasterImage::make(newWidth, newHeight, bits);
    if (!result || (image.hasMask() && !result->createMask()))
        return ImageResult::none(ResultCode::Memory);
    const std::vector<int> columns = sourceColumns(image.width(), newWidth);
    ConstImageLock src(image);
    ImageLock dst(*result);
    samplePlane(src.pixels(), image.rowBytes(), image.height(), dst.pixels(), result->rowBytes(), newHeight, columns,
                bits);
    if (image.hasMask())
        samplePlane(src.mask(), image.maskRowBytes(), image.height(), dst.mask(), result->maskRowBytes(), newHeight,
                    columns, bits == 24 ? 8 : 1);
    if (image.paletteSize() > 0) {
        std::memcpy(dst.palette(), src.palette(), size_t(image.paletteSize()) * sizeof(PaletteEntry));
        result->testGrayRamp();
    }
    return result;
}

} // namespace quill
