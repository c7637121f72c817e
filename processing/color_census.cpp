/*
 * Counts palette index use and distinct colours, over opaque pixels only. A shared row walker
 * unpacks each row's indices and mask and passes only the opaque indices to a callback; the index
 * census and the histogram both use it. CompactPalettes sums one histogram over all its images,
 * derives one old-to-new order from it and rewrites each clone with that order.
 */
#include "processing/color_census.h"

#include <algorithm>

#include "core/pixel_access.h"
#include "processing/row_buffers.h"

namespace quill {

namespace {

// Calls visit(index) for every opaque pixel of an indexed image.
template <class Visit> void forEachOpaqueIndex(const RasterImage& image, Visit visit)
{
    const int width = image.width();
    const int bpp = image.bitsPerPixel();
    std::vector<uint8_t> indices(static_cast<size_t>(width));
    std::vector<uint8_t> opaque(static_cast<size_t>(width));
    ConstImageLock lock(image);
    for (int y = 0; y < image.height(); ++y) {
        unpackIndexRow(lock.row(y), width, bpp, indices.data());
        // false reads the indexed image's mask as a bit mask, the same flag CopyMaskInto passes
        // for non-24-bit images.
        unpackMaskRow(lock.maskRow(y), width, false, opaque.data());
        for (int x = 0; x < width; ++x)
            if (opaque[size_t(x)])
                visit(indices[size_t(x)]);
    }
}

} // namespace

IndexUse UsedIndexCensus(const RasterImage& image)
{
    IndexUse use;
    if (!image.isIndexed())
        return use;
    std::array<bool, 256> met{};
    forEachOpaqueIndex(image, [&](int index) { met[size_t(index)] = true; });
    // The loop runs upward, so highest ends as the largest index met.
    for (int i = 0; i < 256; ++i)
        if (met[size_t(i)]) {
            ++use.distinct;
            use.highest = i;
        }
    return use;
}

void addIndexHistogram(const RasterImage& image, std::array<uint64_t, 256>& counts)
{
    if (image.isIndexed())
        forEachOpaqueIndex(image, [&](int index) { ++counts[size_t(index)]; });
}

std::vector<std::unique_ptr<RasterImage>> CompactPalettes(const std::vector<const RasterImage*>& images)
{
    std::vector<std::unique_ptr<RasterImage>> results;
    if (images.empty())
        return results;
    const int bpp = images.front()->bitsPerPixel();
    for (const RasterImage* image : images)
        if (!image || !image->isIndexed() || image->bitsPerPixel() != bpp)
            return results;
    const int size = 1 << bpp;

    std::array<uint64_t, 256> counts{};
    for (const RasterImage* image : images)
        addIndexHistogram(*image, counts);

    // New entry i is the old index with the largest remaining count; the
    // first one met wins ties, and a count of 0 never wins.
    std::array<uint8_t, 256> map{};
    std::array<int, 256> order{};
    // Repeated maximum search takes at most size squared steps. The strict > keeps the lower old
    // index on ties, and zeroing the chosen count drops it from later rounds. Counts 30, 10, 50 at
    // old 0, 5, 9 give order 9, 0, 5. Every further slot gets -1, which is stored as 0, so those
    // entries copy old entry 0's colour.
    for (int i = 0; i < size; ++i) {
        int best = -1;
        for (int old = 0; old < size; ++old)
            if (counts[size_t(old)] > 0 && (best < 0 || counts[size_t(old)] > counts[size_t(best)]))
                best = old;
        order[size_t(i)] = std::max(best, 0);
        if (best >= 0) {
            map[size_t(best)] = uint8_t(i);
            counts[size_t(best)] = 0;
        }
    }

    for (const RasterImage* image : images) {
        auto copy = image->clone();
        // A failed clone discards every result made so far and returns an empty vector.
        if (!copy)
            return {};
        const int width = image->width();
        std::vector<uint8_t> indices(static_cast<size_t>(width));
        std::vector<uint8_t> opaque(static_cast<size_t>(width));
        ConstImageLock in(*image);
        ImageLock out(*copy);
        for (int i = 0; i < size; ++i)
            out.palette()[i] = in.palette()[order[size_t(i)]];
        for (int y = 0; y < image->height(); ++y) {
            unpackIndexRow(in.row(y), width, bpp, indices.data());
            unpackMaskRow(in.maskRow(y), width, false, opaque.data());
            // Only opaque pixels are remapped; a transparent pixel keeps its stored index, even
            // one that map does not cover.
            for (int x = 0; x < width; ++x)
                if (opaque[size_t(x)])
                    indices[size_t(x)] = map[indices[size_t(x)]];
            packIndexRow(indices.data(), width, bpp, out.row(y));
        }
        copy->testGrayRamp();
        results.push_back(std::move(copy));
    }
    return results;
}

int64_t CountUniqueColors(PixelSource& source, const Callbacks& callbacks)
{
    // 2^18 words of 64 bits cover all 2^24 colours. Colour 197 lands in word 3, bit 5. count grows
    // only while that bit is still clear, so repeated colours add nothing.
    std::vector<uint64_t> seen(size_t(1) << 18); // one bit per 24-bit colour
    int64_t count = 0;
    const int64_t totalRows = source.totalRows();
    int64_t row = 0;
    const uint8_t* rgb = nullptr;
    int n = 0;
    while (source.nextRow(rgb, n)) {
        for (int i = 0; i < n; ++i, rgb += 3) {
            const uint32_t color = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
            uint64_t& word = seen[color >> 6];
            const uint64_t bit = uint64_t(1) << (color & 63);
            count += (word & bit) == 0;
            word |= bit;
        }
        if (callbacks.aborted())
            return -1;
        ++row;
        // The max with 1 keeps a source reporting 0 rows from dividing by zero; progress is given
        // in thousandths.
        callbacks.report(int32_t(row * 1000 / std::max<int64_t>(totalRows, 1)), 1000);
    }
    return count;
}

std::string uniqueColorsMessage(int64_t count) { return "This image has " + std::to_string(count) + " unique colors."; }

std::string removedColorsMessage(int removed)
{
    if (removed <= 0)
        return "No color was removed from the palette.";
    if (removed == 1)
        return "One color has been removed from the palette.";
    return std::to_string(removed) + " colors have been removed from the palette.";
}

} // namespace quill
