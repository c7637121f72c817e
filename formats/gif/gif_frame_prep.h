// What the GIF writer learns about an indexed image before coding it: which
// indices its visible pixels use and how transparency is written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/raster_image.h"
#include "formats/gif/gif_codec.h"

namespace quill::gif {

struct IndexCensus {
    int highestUsed = 0;  // the highest index of a visible pixel (0 when none is visible)
    bool counted = false; // counts are filled only for images with a mask
    std::array<uint32_t, 256> counts{};
};

// Visible pixels only (mask bit 1). For images without a mask only the
// highest index is found.
IndexCensus takeIndexCensus(const RasterImage& image);

// ChooseTransparentIndex from a census taken with takeIndexCensus.
std::optional<TransparentChoice> transparentChoiceFor(const RasterImage& image, const IndexCensus& census);

// The smallest b >= 1 with 2^b - 1 >= index: the colour table then has 2^b entries.
inline int tableBitsFor(int index)
{
    int b = 1;
    while ((1 << b) - 1 < index)
        ++b;
    return b;
}

} // namespace quill::gif
