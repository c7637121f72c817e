// The adaptive palette: an octree pre-reduction of the colours followed by a
// median cut of the octree's leaves.
#pragma once

#include "core/progress.h"
#include "core/raster_image.h"
#include "core/result_code.h"
#include "processing/pixel_source.h"

namespace quill {

// How many entries BuildAdaptivePalette made, or Aborted (count 0).
struct AdaptivePalette {
    int count = 0;
    ResultCode code = ResultCode::Ok;
};

// Builds at most count (1 ... 256) entries into palette (256 entries) from the
// opaque pixels of source, and says how many it made: 0 when there is no
// opaque pixel, count is outside 1 ... 256 or depth outside 1 ... 8 (8 is the
// depth the conversions use). Only abort is polled, once per source row.
//
// 1. Octree: each pixel descends from the root, at level L taking child
//    (bit 7-L of R) * 4 + (bit 7-L of G) * 2 + (bit 7-L of B), creating nodes
//    (those at the given depth are leaves) and stopping at any leaf, which
//    adds the pixel to its count and colour sums. Whenever there are more
//    than count + 8 leaves, the deepest level that has interior nodes gives
//    up the node whose children hold the fewest pixels (ties: the newest
//    node); it takes their counts and sums and becomes a leaf.
// 2. With at most count leaves, the palette is the leaves' average colours in
//    depth-first order (children 0 ... 7).
// 3. Otherwise each leaf becomes a colour record (its average and count) and
//    a median cut makes count boxes: the boxes are ranked by pixel count, then
//    by their largest extent (both descending), and the first that can be
//    split is cut along its widest axis (red wins ties, then green over blue)
//    where the running count of its sorted colours first reaches half its
//    total. Each box gives its count-weighted average colour, in rank order.
AdaptivePalette BuildAdaptivePalette(PixelSource& source, PaletteEntry* palette, int count, int depth,
                                     const Callbacks& callbacks = {});

} // namespace quill
