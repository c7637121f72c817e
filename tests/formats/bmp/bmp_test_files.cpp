/*
 * Builds bitmap files byte by byte for the codec's tests, and runs the BMP reader and writer on
 * byte vectors. BmpBytes::bytes writes the 14-byte file header, then either a 12-byte short header
 * or a longer one, then the masks, palette and pixels, with every field little-endian through put.
 * readBmpBytes and writeBmpBytes go through the shared codec_io helpers; the writer goes by way of
 * a file in a temporary directory.
 */
#include "tests/formats/bmp/bmp_test_files.h"

#include "formats/bmp/bmp_codec.h"
#include "tests/support/temp_dir.h"

namespace quill::testing {

namespace {
// Appends the low size bytes of value, least significant first; put(out, 0x0102, 2) appends 2 and
// then 1.
void put(std::vector<uint8_t>& out, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
} // namespace

std::vector<uint8_t> BmpBytes::bytes() const
{
    // With no explicit offset, the pixels follow the 14-byte file header, the info header, the
    // masks and the palette: a 40-byte header with an 8-byte palette gives 14 + 40 + 0 + 8 = 62.
    const uint32_t offset =
        pixelOffset >= 0 ? uint32_t(pixelOffset) : uint32_t(14 + headerSize + masks.size() + palette.size());
    std::vector<uint8_t> out;
    put(out, 0x4D42, 2);
    put(out, uint32_t(offset + pixels.size()), 4);
    put(out, 0, 4);
    put(out, offset, 4);
    put(out, headerSize, 4);
    if (headerSize == 12) {
        put(out, uint32_t(width), 2);
        put(out, uint32_t(height), 2);
        put(out, 1, 2);
        put(out, bitsPerPixel, 2);
    } else {
        put(out, uint32_t(width), 4);
        put(out, uint32_t(height), 4);
        put(out, 1, 2);
        put(out, bitsPerPixel, 2);
        put(out, compression, 4);
        for (int i = 0; i < 3; ++i)
            put(out, 0, 4); // image size, resolutions
        put(out, colorsUsed, 4);
        put(out, 0, 4);
        // The fields above fill exactly 40 bytes, so this resize only adds zeros when headerSize
        // is larger.
        out.resize(14 + headerSize, 0);
    }
    out.insert(out.end(), masks.begin(), masks.end());
    out.insert(out.end(), palette.begin(), palette.end());
    // An explicit offset pads with zeros, or drops bytes already written, so that the pixels start
    // exactly at pixelOffset.
    if (pixelOffset >= 0)
        out.resize(size_t(pixelOffset), 0);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<uint8_t> rampPalette(int n)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i)
        out.insert(out.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0});
    return out;
}

ReadResult readBmpBytes(const std::vector<uint8_t>& bytes, int bufferSize)
{
    return readBytesWith(readBmp, bytes, bufferSize);
}

std::vector<uint8_t> writeBmpBytes(const RasterImage& image)
{
    TempDir dir;
    if (!succeeded(writeFileWith(writeBmp, image, dir / "out.bmp")))
        return {};
    return fileBytes(dir / "out.bmp");
}

} // namespace quill::testing
