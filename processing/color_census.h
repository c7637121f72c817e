// Counting colours: the palette indices an image uses, the palette reordered
// by use ("Remove Unused Colors"), and the number of distinct colours
// ("Count Colors"). Only opaque pixels count anywhere here.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/raster_image.h"
#include "processing/pixel_source.h"

namespace quill {

struct IndexUse {
    int distinct = 0; // palette indices met at opaque pixels
    int highest = -1; // the highest of them; -1 when no pixel is opaque
};

// Which indices an indexed image's opaque pixels use. Nothing for 24-bit images.
IndexUse UsedIndexCensus(const RasterImage& image);

// How many opaque pixels hold each index, added onto counts (for several
// images together). 24-bit images add nothing.
void addIndexHistogram(const RasterImage& image, std::array<uint64_t, 256>& counts);

// One reordering of the palette for all the images (the frame's image and
// its floating selection), most used entry first:
//
//   indices 0, 5, 9 used by 30, 10, 50 pixels   ->  new 0 = old 9 (50)
//                                                   new 1 = old 0 (30)
//                                                   new 2 = old 5 (10)
//                                                   new 3 ... = old 0's colour
//
// Ties go to the lower old index; once no used entry is left, every further
// entry takes old entry 0's colour, so the palette keeps its size. Each new
// image has the new palette and every opaque pixel's index rewritten; a
// transparent pixel keeps the index it stores. The images must be indexed and
// of one depth (palette taken from the first); otherwise, or on allocation
// failure, the result is empty. The caller owns the results.
std::vector<std::unique_ptr<RasterImage>> CompactPalettes(const std::vector<const RasterImage*>& images);

// The number of distinct 24-bit colours the source yields (its opaque
// pixels). A 2 MiB bit set over all 2^24 colours: one bit test per pixel,
// memory independent of the image size. Aborted counts give -1.
int64_t CountUniqueColors(PixelSource& source, const Callbacks& callbacks = {});

// The notes the commands post.
std::string uniqueColorsMessage(int64_t count); // "This image has %d unique colors."
std::string removedColorsMessage(int removed);  // no / one / "%d colors have been removed ..."

} // namespace quill
