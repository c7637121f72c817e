/*
 * Scales the image by nearest-pixel sampling to fit a square box. It then appends the image chunk
 * (header, palette, pixels) and, when the thumbnail has a mask, the mask chunk to one byte vector.
 */
#include "formats/icon_record.h"

#include <algorithm>

#include "core/byte_order.h"
#include "processing/resize_nearest.h"

namespace quill {

namespace {

// The thumbnail size: the image's, or scaled so that the longer side fills
// the box (100 x 50 in a box of 32 becomes 32 x 16).
void fitInBox(int width, int height, int box, int& outWidth, int& outHeight)
{
    outWidth = width;
    outHeight = height;
    if (width <= box && height <= box)
        return;
    // A square goes to the else branch and gets box x box. The 64-bit product keeps large sides
    // from overflowing. Example: 1000 x 10 in a box of 32 gives 32 x 0, which the floor below
    // raises to 32 x 1.
    if (height < width) {
        outWidth = box;
        outHeight = int(int64_t(box) * height / width);
    } else {
        outHeight = box;
        outWidth = int(int64_t(box) * width / height);
    }
    outWidth = std::max(outWidth, 1);
    outHeight = std::max(outHeight, 1);
}

void append32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    putLE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

void appendChunkHeader(std::vector<uint8_t>& out, const char tag[4], size_t dataBytes, int width, int height, int bits,
                       int rowBytes)
{
    out.insert(out.end(), tag, tag + 4);
    append32(out, uint32_t(dataBytes + 20));
    append32(out, uint32_t(width));
    append32(out, uint32_t(height));
    append32(out, uint32_t(bits));
    append32(out, uint32_t(rowBytes));
}

} // namespace

IconRecord BuildIconRecord(const RasterImage& image, int boxSide)
{
    IconRecord record;
    if (image.isEmpty() || boxSide < 1)
        return record;
    int width = 0;
    int height = 0;
    fitInBox(image.width(), image.height(), boxSide, width, height);
    const auto thumb = ResizeNearest(image, width, height);
    // A failed resize returns the record with empty bytes.
    if (!thumb)
        return record;

    // The lock is held while the palette, pixels and mask are copied out.
    ConstImageLock lock(*thumb);
    const int bits = thumb->bitsPerPixel();
    const size_t pixelBytes = thumb->pixelBytes();
    auto& out = record.bytes;
    appendChunkHeader(out, "qlic", pixelBytes, width, height, bits, thumb->rowBytes());
    // Each entry adds three bytes, none of them counted in the chunk's length field.
    for (int i = 0; i < thumb->paletteSize(); ++i) {
        const PaletteEntry& e = lock.palette()[i];
        out.insert(out.end(), {e.red, e.green, e.blue});
    }
    out.insert(out.end(), lock.pixels(), lock.pixels() + pixelBytes);

    if (thumb->hasMask()) {
        const size_t maskBytes = size_t(thumb->maskRowBytes()) * size_t(height);
        // The mask chunk uses the thumbnail's mask row bytes, with 8 bits for 24-bit thumbnails
        // and 1 otherwise.
        appendChunkHeader(out, "mask", maskBytes, width, height, bits == 24 ? 8 : 1, thumb->maskRowBytes());
        out.insert(out.end(), lock.mask(), lock.mask() + maskBytes);
    }
    return record;
}

} // namespace quill
