// IconRecord: the small thumbnail the GIF and JPEG writers can embed so that
// a desktop icon handler can draw the file without decoding it.
//
// Layout, all numbers 32-bit little-endian:
//   image chunk  "qlic", pixel bytes + 20, width, height, bits per pixel
//                (1, 4, 8 or 24), row bytes ((width * bits + 7) / 8), the
//                palette as red, green, blue per entry (2^bits entries; none
//                for 24 bits), then the pixel rows, top row first, packed as
//                in RasterImage.
//   mask chunk   only when the thumbnail has a mask: "mask", mask bytes + 20,
//                width, height, mask bits (8 for 24-bit images, else 1),
//                mask row bytes, then the mask rows (1 / 255 = visible).
// The first length leaves out the palette; both leave out their own tag and
// length fields but count the other four header fields.
#pragma once

#include <cstdint>
#include <vector>

#include "core/raster_image.h"

namespace quill {

// The side of the icon box both writers use: the desktop's standard icon.
inline constexpr int kStandardIconSide = 32;

struct IconRecord {
    std::vector<uint8_t> bytes; // empty when it could not be built
};

// The record of the image scaled to fit a box of boxSide x boxSide pixels
// (point sampling, aspect ratio kept, each side at least 1; an image that fits
// keeps its size). Empty bytes when the image is empty or memory runs out.
IconRecord BuildIconRecord(const RasterImage& image, int boxSide);

} // namespace quill
