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

// current: 3 * width accumulators of the row being mapped, holding 16 x the
// error carried down from the row above; next receives the same for the row
// below (every entry is written). The error sent right and the sums still
// open for the row below stay in locals, so each accumulator is read or
// written once. No sum can exceed 22 x 255, so 16 bits hold every value and
// the order of the additions cannot matter.
template <bool Masked>
void mapRowDiffused(const MappingRow& row, NearestColor& nearest, const PaletteEntry* palette, const int16_t* current,
                    int16_t* next)
{
    const int width = row.width;
    int right[3] = {0, 0, 0};     // for pixel x from pixel x - 1
    int belowLeft[3] = {0, 0, 0}; // open sum of next[x - 1]
    int below[3] = {0, 0, 0};     // open sum of next[x]
    for (int x = 0; x < width; ++x) {
        if (Masked && !row.opaque[x]) {
            // Skipped: takes nothing, gives nothing.
            row.indices[x] = 0;
            for (int k = 0; k < 3; ++k) {
                if (x > 0)
                    next[3 * (x - 1) + k] = int16_t(belowLeft[k]);
                belowLeft[k] = below[k];
                below[k] = 0;
                right[k] = 0;
            }
            continue;
        }
        const uint8_t* c = row.rgb + 3 * x;
        const int16_t* acc = current + 3 * x;
        const int r = clampChannel(c[0] + (acc[0] + right[0]) / 16);
        const int g = clampChannel(c[1] + (acc[1] + right[1]) / 16);
        const int b = clampChannel(c[2] + (acc[2] + right[2]) / 16);
        const int index = nearest.find(r, g, b);
        row.indices[x] = uint16_t(index);
        const PaletteEntry& e = palette[index];
        const int error[3] = {r - e.red, g - e.green, b - e.blue};
        const Weights& w = width == 1 ? kOnlyColumn : x == 0 ? kFirstColumn : x == width - 1 ? kLastColumn : kInterior;
        for (int k = 0; k < 3; ++k) {
            if (x > 0)
                next[3 * (x - 1) + k] = int16_t(belowLeft[k] + w.belowLeft * error[k]);
            belowLeft[k] = below[k] + w.below * error[k];
            below[k] = w.belowRight * error[k];
            right[k] = w.right * error[k];
        }
    }
    for (int k = 0; k < 3; ++k)
        next[3 * (width - 1) + k] = int16_t(belowLeft[k]);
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

    std::vector<uint8_t> rgb(size_t(width) * 3);
    std::vector<uint8_t> opaque(size_t(width), 1);
    std::vector<uint16_t> indices(static_cast<size_t>(width));
    std::vector<uint8_t> packed(bits <= 8 ? size_t(width) : 0);
    std::vector<int16_t> current(diffuse ? size_t(width) * 3 : 0);
    std::vector<int16_t> next(current.size());
    NearestColor nearest(palette, count);
    const MappingRow row{rgb.data(), opaque.data(), indices.data(), width};
    const bool sourceByteMask = source.bitsPerPixel() == 24;

    for (int y = 0; y < height; ++y) {
        unpackRowToRgb(src.row(y), width, source.bitsPerPixel(), src.palette(), rgb.data());
        if (source.hasMask())
            unpackMaskRow(src.maskRow(y), width, sourceByteMask, opaque.data());
        if (diffuse) {
            if (source.hasMask())
                mapRowDiffused<true>(row, nearest, palette, current.data(), next.data());
            else
                mapRowDiffused<false>(row, nearest, palette, current.data(), next.data());
            current.swap(next);
        } else {
            mapRowPlain(row, nearest);
        }
        if (bits <= 8) {
            std::copy(indices.begin(), indices.end(), packed.begin());
            packIndexRow(packed.data(), width, bits, dst.row(y));
        } else {
            uint8_t* out = dst.row(y);
            for (int x = 0; x < width; ++x) {
                if (!opaque[size_t(x)])
                    continue;
                const PaletteEntry& e = palette[indices[size_t(x)]];
                out[3 * x] = e.red;
                out[3 * x + 1] = e.green;
                out[3 * x + 2] = e.blue;
            }
        }
        if (source.hasMask())
            packMaskRow(opaque.data(), width, bits == 24, dst.maskRow(y));
        if (!finishRow(callbacks, y, height))
            return ImageResult::none(ResultCode::Aborted);
    }
    return result;
}

} // namespace quill
