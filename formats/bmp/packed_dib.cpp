// Packed bitmaps: the clipboard's picture format, a bitmap file without its
// 14-byte file header. Reading shares the file reader's decoder; writing
// always stores uncompressed rows (8-bit images too).
#include <cstring>
#include <new>

#include "formats/bmp/bmp_codec.h"
#include "formats/bmp/bmp_format.h"

namespace quill {

// Layout: info header, then the palette, then the rows. An empty image or a failed allocation
// gives an empty vector.
std::vector<uint8_t> imageToPackedDib(const RasterImage& image)
{
    std::vector<uint8_t> dib;
    if (image.isEmpty())
        return dib;
    const size_t paddedRow = size_t(bmp::fileRowBytes(image.width(), image.bitsPerPixel()));
    const size_t pixelBytes = paddedRow * size_t(image.height());
    const size_t paletteBytes = size_t(image.paletteSize()) * sizeof(PaletteEntry);
    try {
        // Zero fill covers any row padding that fillFileRow leaves untouched.
        dib.assign(bmp::kInfoHeaderSize + paletteBytes + pixelBytes, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    ConstImageLock lock(image);
    bmp::putInfoHeader(dib.data(), image.width(), image.height(), image.bitsPerPixel(), bmp::kUncompressed,
                       uint32_t(pixelBytes));
    if (paletteBytes)
        std::memcpy(dib.data() + bmp::kInfoHeaderSize, lock.palette(), paletteBytes);
    uint8_t* rows = dib.data() + bmp::kInfoHeaderSize + paletteBytes;
    // Bitmaps store the bottom row first. For height 3, DIB rows 0, 1 and 2 come from image rows
    // 2, 1 and 0.
    for (int i = 0; i < image.height(); ++i)
        bmp::fillFileRow(lock.row(image.height() - 1 - i), image.width(), image.bitsPerPixel(),
                         rows + size_t(i) * paddedRow);
    return dib;
}

ImageResult packedDibToImage(const uint8_t* data, size_t size, uint64_t pixelLimit)
{
    FileStream stream;
    stream.openMemory(data, size);
    PixelBudget budget;
    budget.limit = pixelLimit;
    std::unique_ptr<RasterImage> image;
    // Empty callbacks give the decoder no abort or progress hooks. pixelLimit reaches it through
    // the budget, and the image and code go back together.
    const ResultCode code = bmp::decodeDib(stream, Callbacks{}, budget, 0, true, image);
    return ImageResult(std::move(image), code);
}

} // namespace quill
