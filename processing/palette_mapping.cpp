#include "processing/palette_mapping.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "processing/nearest_color.h"
#include "processing/row_buffers.h"

namespace quill {

namespace {

int depthForCount(int count) { return count <= 2 ? 1 : count <= 16 ? 4 : count <= 256 ? 8 : 24; }

inline int clampChannel(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// What one row of the mapping works on.
struct MappingRow {
    const uint8_t* rgb;    // 3 * width source colours
    const uint8_t* opaque; // width flags; 0 = skipped
    uint16_t* indices;     // width results (skipped pixels: 0)
    int width;
};

void mapRowPlain(const MappingRow& row, NearestColor& nearest)
{
    for (int x = 0; x < row.width; ++x) {
        const uint8_t* c = row.rgb + 3 * x;
        row.indices[x] = row.opaque[x] ? uint16_t(nearest.find(c[0], c[1], c[2])) : 0;
    }
}

// Error weights (sixteenths) a pixel passes on: right in its row, then below
// left, below and below right in the next row.
struct Weights {
    int right, belowLeft, below, belowRight;
};
constexpr Weights kInterior{7, 3, 5, 1};
constexpr Weights kFirstColumn{8, 0, 6, 2};
constexpr Weights kLastColumn{0, 7, 9, 0};
constexpr Weights kOnlyColumn{0, 0, 6, 0}; // one pixel wide: the first-column row, clipped

// One row of the diffusion. current: 3 * width accumulators of the row,
// holding 16 x the error carried down from the row above; next receives the
// same for the row below (every entry is written). The error sent right and
// the sums still open for the row below stay in the lane, so each
// accumulator is read or written once. No sum can exceed 22 x 255, so 16 bits
// hold every value and the order of the additions cannot matter.
struct DiffusionLane {
    MappingRow row;
    const int16_t* current;
    int16_t* next;
    int right[3];     // for pixel x from pixel x - 1
    int belowLeft[3]; // open sum of next[x - 1]
    int below[3];     // open sum of next[x]
};

// Interior: x is neither the first nor the last column, so the weights are
// known when compiling.
template <bool Masked, bool Interior> inline void diffusePixel(DiffusionLane& lane, int x, NearestColor& nearest)
{
    const int width = lane.row.width;
    if (Masked && !lane.row.opaque[x]) {
        // Skipped: takes nothing, gives nothing.
        lane.row.indices[x] = 0;
        for (int k = 0; k < 3; ++k) {
            if (Interior || x > 0)
                lane.next[3 * (x - 1) + k] = int16_t(lane.belowLeft[k]);
            lane.belowLeft[k] = lane.below[k];
            lane.below[k] = 0;
            lane.right[k] = 0;
        }
    } else {
        const uint8_t* c = lane.row.rgb + 3 * x;
        const int16_t* acc = lane.current + 3 * x;
        const int r = clampChannel(c[0] + (acc[0] + lane.right[0]) / 16);
        const int g = clampChannel(c[1] + (acc[1] + lane.right[1]) / 16);
        const int b = clampChannel(c[2] + (acc[2] + lane.right[2]) / 16);
        const NearestColor::Candidate& e = nearest.nearest(r, g, b);
        lane.row.indices[x] = e.index;
        const int error[3] = {r - e.red, g - e.green, b - e.blue};
        const Weights& w = Interior         ? kInterior
                           : width == 1     ? kOnlyColumn
                           : x == 0         ? kFirstColumn
                           : x == width - 1 ? kLastColumn
                                            : kInterior;
        for (int k = 0; k < 3; ++k) {
            if (Interior || x > 0)
                lane.next[3 * (x - 1) + k] = int16_t(lane.belowLeft[k] + w.belowLeft * error[k]);
            lane.belowLeft[k] = lane.below[k] + w.below * error[k];
            lane.below[k] = w.belowRight * error[k];
            lane.right[k] = w.right * error[k];
        }
    }
    if (!Interior && x == width - 1)
        for (int k = 0; k < 3; ++k)
            lane.next[3 * (width - 1) + k] = int16_t(lane.belowLeft[k]);
}

// Diffuses Rows rows at once, each kLag pixels behind the one above it.
// Pixel x of a row needs the error of pixels x - 1 ... x + 1 of the row
// above, which is complete once that row is past x + 1; so every pixel sees
// exactly the sums it would see row by row. Two pixels behind, the pixels of
// one step do not depend on each other, and the processor overlaps their
// lookups (the mapping of a photograph takes a quarter less time).
constexpr int kLag = 2;
constexpr int kRowsAtOnce = 3;

template <int Rows, bool Masked> void diffuseRows(DiffusionLane* lanes, NearestColor& nearest)
{
    const int width = lanes[0].row.width;
    // Steps in which some row is at an edge or not running, then those in
    // which every row is at an interior column.
    auto edgeSteps = [&](int from, int to) {
        for (int t = from; t < to; ++t) {
            for (int j = 0; j < Rows; ++j) {
                const int x = t - kLag * j;
                if (x >= 0 && x < width)
                    diffusePixel<Masked, false>(lanes[j], x, nearest);
            }
        }
    };
    const int steps = width + kLag * (Rows - 1);
    const int interiorFrom = kLag * (Rows - 1) + 1;
    const int interiorTo = width - 1;
    if (interiorFrom >= interiorTo) {
        edgeSteps(0, steps);
        return;
    }
    edgeSteps(0, interiorFrom);
    for (int t = interiorFrom; t < interiorTo; ++t)
        for (int j = 0; j < Rows; ++j)
            diffusePixel<Masked, true>(lanes[j], t - kLag * j, nearest);
    edgeSteps(interiorTo, steps);
}

// diffuseRows for the first rows (1 ... MaxRows) lanes.
template <int MaxRows> void diffuseGroup(int rows, bool masked, DiffusionLane* lanes, NearestColor& nearest)
{
    if constexpr (MaxRows > 1) {
        if (rows < MaxRows)
            return diffuseGroup<MaxRows - 1>(rows, masked, lanes, nearest);
    }
    if (masked)
        diffuseRows<MaxRows, true>(lanes, nearest);
    else
        diffuseRows<MaxRows, false>(lanes, nearest);
}

} // namespace

ImageResult MapToPalette(const RasterImage& source, int count, const PaletteEntry* palette, bool diffuse,
                         const Callbacks& callbacks)
{
    if (count <= 0 || source.isEmpty() || !palette)
        return ImageResult::none();
    if (count > NearestColor::kMaxEntries)
        return ImageResult::none(ResultCode::Internal);
    const int width = source.width();
    const int height = source.height();
    const int bits = depthForCount(count);
    auto result = RasterImage::make(width, height, bits);
    if (!result || (source.hasMask() && !result->createMask()))
        return ImageResult::none(ResultCode::Memory);
    ConstImageLock src(source);
    ImageLock dst(*result);
    if (bits <= 8)
        std::memcpy(dst.palette(), palette, size_t(std::min(count, 1 << bits)) * sizeof(PaletteEntry));

    // Diffusion works on kRowsAtOnce rows together (see diffuseRows), with
    // one more accumulator row than rows in flight: row y reads ring row
    // y mod (kRowsAtOnce + 1) and writes the next one.
    const int rowsAtOnce = diffuse ? kRowsAtOnce : 1;
    const auto rowSize = size_t(width);
    std::vector<uint8_t> rgb(rowSize * 3 * size_t(rowsAtOnce));
    std::vector<uint8_t> opaque(rowSize * size_t(rowsAtOnce), 1);
    std::vector<uint16_t> indices(rowSize * size_t(rowsAtOnce));
    std::vector<uint8_t> packed(bits <= 8 ? rowSize : 0);
    std::vector<int16_t> accumulators(diffuse ? rowSize * 3 * size_t(kRowsAtOnce + 1) : 0);
    NearestColor nearest(palette, count);
    const bool sourceByteMask = source.bitsPerPixel() == 24;
    const bool masked = source.hasMask();
    DiffusionLane lanes[kRowsAtOnce];
    const auto ring = [&](int y) { return accumulators.data() + rowSize * 3 * size_t(y % (kRowsAtOnce + 1)); };

    for (int y = 0; y < height;) {
        const int rows = std::min(rowsAtOnce, height - y);
        for (int j = 0; j < rows; ++j) {
            uint8_t* rowRgb = rgb.data() + rowSize * 3 * size_t(j);
            uint8_t* rowOpaque = opaque.data() + rowSize * size_t(j);
            unpackRowToRgb(src.row(y + j), width, source.bitsPerPixel(), src.palette(), rowRgb);
            if (masked)
                unpackMaskRow(src.maskRow(y + j), width, sourceByteMask, rowOpaque);
            const MappingRow row{rowRgb, rowOpaque, indices.data() + rowSize * size_t(j), width};
            if (diffuse) {
                lanes[j] = DiffusionLane{row, ring(y + j), ring(y + j + 1), {}, {}, {}};
            } else {
                mapRowPlain(row, nearest);
            }
        }
        if (diffuse) {
            diffuseGroup<kRowsAtOnce>(rows, masked, lanes, nearest);
        }
        for (int j = 0; j < rows; ++j, ++y) {
            const uint16_t* rowIndices = indices.data() + rowSize * size_t(j);
            const uint8_t* rowOpaque = opaque.data() + rowSize * size_t(j);
            if (bits <= 8) {
                std::copy(rowIndices, rowIndices + width, packed.begin());
                packIndexRow(packed.data(), width, bits, dst.row(y));
            } else {
                uint8_t* out = dst.row(y);
                for (int x = 0; x < width; ++x) {
                    if (!rowOpaque[x])
                        continue;
                    const PaletteEntry& e = palette[rowIndices[x]];
                    out[3 * x] = e.red;
                    out[3 * x + 1] = e.green;
                    out[3 * x + 2] = e.blue;
                }
            }
            if (masked)
                packMaskRow(rowOpaque, width, bits == 24, dst.maskRow(y));
            if (!finishRow(callbacks, y, height))
                return ImageResult::none(ResultCode::Aborted);
        }
    }
    return result;
}

} // namespace quill
