// Hand-made bitmap files for the codec's tests, and reading them back.
#pragma once

#include <cstdint>
#include <vector>

#include "core/raster_image.h"
#include "tests/formats/codec_io.h"

namespace quill::testing {

// A bitmap file assembled field by field. Unset offsets are computed: the
// pixels follow the header, the masks and the palette.
struct BmpBytes {
    uint32_t headerSize = 40;
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bitsPerPixel = 8;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    std::vector<uint8_t> masks;   // written right after a 40-byte header
    std::vector<uint8_t> palette; // raw bytes
    std::vector<uint8_t> pixels;  // raw bytes
    int64_t pixelOffset = -1;     // -1: right after the palette
    std::vector<uint8_t> bytes() const;
};

// A palette of n entries (blue, green, red, 0) with entry i = (i, 2i, 3i).
std::vector<uint8_t> rampPalette(int n);

// Reads bytes with the BMP reader; a nonzero bufferSize buffers the stream
// with that many bytes first.
ReadResult readBmpBytes(const std::vector<uint8_t>& bytes, int bufferSize = 0);
// Writes the image with the BMP writer and returns the file's bytes.
std::vector<uint8_t> writeBmpBytes(const RasterImage& image);

} // namespace quill::testing
