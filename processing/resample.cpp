#include "processing/resample.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/pixel_access.h"
#include "processing/pixel_math.h"

namespace quill {

namespace {

constexpr double kPi = 3.141592; // the kernels are defined with this value

double sinc(double x)
{
    if (x == 0)
        return 1;
    const double px = kPi * x;
    return std::sin(px) / px;
}

// ---------------------------------------------------------------------------
// Contribution lists: for each output position of a pass, the source indices
// (already mirrored inside the image) and weights, in the order the sums take
// them. Contributors of weight zero add nothing to any sum and are left out.

struct Contributions {
    std::vector<int32_t> first; // entries of position i: [first[i], first[i + 1])
    std::vector<int32_t> index;
    std::vector<double> weight;
    std::vector<double> weightSum; // the sum of all weights of position i, in order
    std::vector<int32_t> lowest;   // smallest index of position i (INT_MAX when none)
    std::vector<int32_t> highest;  // largest index of position i (-1 when none)

    int count(int i) const { return first[size_t(i) + 1] - first[size_t(i)]; }
};

// Brings an index beyond either edge back inside 0 .. n - 1: below 0 it is
// reflected about the first pixel (-j), at n or beyond about the last edge
// (2n - j - 1). When the filter reaches further than the image is long (a
// 1 or 2 pixel source under a wide kernel), one reflection can land outside
// again; reflecting again until the index is inside keeps the same rule and
// never leaves the image. Each round trip shortens the distance by 2n - 1, so
// the loop ends after a few rounds (the reach is at most a few image lengths).
int32_t mirrorIndex(int64_t j, int64_t n)
{
    for (;;) {
        if (j < 0)
            j = -j;
        else if (j >= n)
            j = 2 * n - j - 1;
        else
            return int32_t(j);
    }
}

Contributions buildContributions(int sourceSize, int outputSize, ResampleMethod method)
{
    Contributions list;
    list.first.reserve(size_t(outputSize) + 1);
    list.weightSum.resize(size_t(outputSize));
    list.lowest.resize(size_t(outputSize), INT_MAX);
    list.highest.resize(size_t(outputSize), -1);
    const double scale = double(outputSize) / double(sourceSize);
    const double support = filterSupport(method);
    const bool shrinking = scale < 1;
    const double radius = shrinking ? support / scale : support;
    list.first.push_back(0);
    for (int i = 0; i < outputSize; ++i) {
        const double center = double(i) / scale;
        const int64_t from = int64_t(std::ceil(center - radius));
        const int64_t to = int64_t(std::floor(center + radius));
        double sum = 0;
        for (int64_t j = from; j <= to; ++j) {
            const double w = shrinking ? filterValue(method, (center - double(j)) * scale) * scale
                                       : filterValue(method, center - double(j));
            sum += w;
            if (w == 0)
                continue;
            const int32_t k = mirrorIndex(j, sourceSize);
            list.index.push_back(k);
            list.weight.push_back(w);
            list.lowest[size_t(i)] = std::min(list.lowest[size_t(i)], k);
            list.highest[size_t(i)] = std::max(list.highest[size_t(i)], k);
        }
        list.weightSum[size_t(i)] = sum;
        list.first.push_back(int32_t(list.index.size()));
    }
    return list;
}

// ---------------------------------------------------------------------------
// The horizontal pass works on blocks of kBlockRows source rows at once: the
// block is transposed into doubles laid out [x][plane][row], so that one
// contributor's weight multiplies kBlockRows samples of each plane in a row,
// which the compiler turns into vector operations. Every sample still sums its
// own contributors in list order.

constexpr int kBlockRows = 8;

// The vertical pass needs, for output row y, the horizontal pass's rows
// lowest .. highest of its list. Those rows are kept in a ring of byte rows
// (each holding every plane for one source row) and made on demand, so the
// whole intermediate plane never exists at once.
struct RowRing {
    int capacity = 0;
    int planeStride = 0; // output width
    int planes = 0;
    std::vector<uint8_t> bytes;
    uint8_t* row(int sourceRow)
    {
        return bytes.data() + size_t(sourceRow % capacity) * size_t(planeStride) * size_t(planes);
    }
};

struct PassContext {
    const RasterImage& source;
    ConstImageLock& sourceLock;
    int channels; // 3 for 24-bit, 1 for gray
    bool masked;  // a mask plane travels after the channels
    int planes;   // channels + masked
    int outWidth; // output width
    const Contributions& columns;
    std::vector<double> block;     // [x][plane][row] of the current source rows
    std::vector<uint8_t> maskRows; // bit mask rows of the block expanded to bytes
};

// Loads source rows first .. first + count - 1 into the transposed block.
// Lanes of a short last block repeat the first row; their results are not
// stored.
template <int Channels, bool Masked> QUILL_INLINE void loadBlock(PassContext& ctx, int first, int count)
{
    constexpr int planes = Channels + (Masked ? 1 : 0);
    constexpr int stride = planes * kBlockRows;
    const int width = ctx.source.width();
    const uint8_t* rows[kBlockRows];
    const uint8_t* masks[kBlockRows] = {};
    for (int r = 0; r < kBlockRows; ++r) {
        const int y = first + (r < count ? r : 0);
        rows[r] = ctx.sourceLock.row(y);
        if constexpr (Masked) {
            masks[r] = ctx.sourceLock.maskRow(y);
            if (ctx.source.bitsPerPixel() != 24) {
                uint8_t* expanded = ctx.maskRows.data() + size_t(r) * size_t(width);
                for (int x = 0; x < width; ++x)
                    expanded[x] = getBit(masks[r], x) ? 255 : 0;
                masks[r] = expanded;
            }
        }
    }
    double* out = ctx.block.data();
    for (int x = 0; x < width; ++x, out += stride) {
        for (int c = 0; c < Channels; ++c)
            for (int r = 0; r < kBlockRows; ++r)
                out[c * kBlockRows + r] = rows[r][x * Channels + c];
        if constexpr (Masked)
            for (int r = 0; r < kBlockRows; ++r)
                out[Channels * kBlockRows + r] = masks[r][x];
    }
}

// Filters the loaded block along x into ring rows first .. first + count - 1.
template <int Channels, bool Masked>
QUILL_INLINE void filterBlock(PassContext& ctx, RowRing& ring, int first, int count)
{
    constexpr int planes = Channels + (Masked ? 1 : 0);
    constexpr int stride = planes * kBlockRows;
    const Contributions& list = ctx.columns;
    const double* block = ctx.block.data();
    uint8_t* outRows[kBlockRows] = {};
    for (int r = 0; r < count; ++r)
        outRows[r] = ring.row(first + r);
    const size_t planeStride = size_t(ring.planeStride);

    for (int i = 0; i < ctx.outWidth; ++i) {
        double acc[planes][kBlockRows] = {};
        const int end = list.first[size_t(i) + 1];
        for (int k = list.first[size_t(i)]; k < end; ++k) {
            const double w = list.weight[size_t(k)];
            const double* t = block + size_t(list.index[size_t(k)]) * stride;
            if constexpr (Masked) {
                double wm[kBlockRows];
                for (int r = 0; r < kBlockRows; ++r)
                    wm[r] = w * t[Channels * kBlockRows + r];
                for (int r = 0; r < kBlockRows; ++r)
                    acc[Channels][r] += wm[r];
                for (int c = 0; c < Channels; ++c)
                    for (int r = 0; r < kBlockRows; ++r)
                        acc[c][r] += wm[r] * t[c * kBlockRows + r];
            } else {
                for (int c = 0; c < Channels; ++c)
                    for (int r = 0; r < kBlockRows; ++r)
                        acc[c][r] += w * t[c * kBlockRows + r];
            }
        }
        const double sum = list.weightSum[size_t(i)];
        uint8_t values[planes][kBlockRows];
        for (int r = 0; r < kBlockRows; ++r) {
            if constexpr (Masked) {
                const double opacity = acc[Channels][r];
                values[Channels][r] = clampToByte(sum == 0 ? 0 : opacity / sum);
                for (int c = 0; c < Channels; ++c)
                    values[c][r] = clampToByte(opacity == 0 ? 0 : acc[c][r] / opacity);
            } else {
                for (int c = 0; c < Channels; ++c)
                    values[c][r] = clampToByte(sum == 0 ? 0 : acc[c][r] / sum);
            }
        }
        for (int r = 0; r < count; ++r)
            for (int p = 0; p < planes; ++p)
                outRows[r][size_t(p) * planeStride + size_t(i)] = values[p][r];
    }
}

// The vertical pass for one output row: sums the ring rows of the row's list
// column by column (in chunks that stay in the first-level cache) and writes
// the result row and its mask row.
template <int Channels, bool Masked>
QUILL_INLINE void filterOutputRow(RowRing& ring, const Contributions& rows, int y, int width, uint8_t* out,
                                  uint8_t* maskOut, bool byteMask)
{
    constexpr int kChunk = 256;
    const size_t planeStride = size_t(ring.planeStride);
    const int from = rows.first[size_t(y)];
    const int end = rows.first[size_t(y) + 1];
    const double sum = rows.weightSum[size_t(y)];
    for (int x0 = 0; x0 < width; x0 += kChunk) {
        const int n = std::min(kChunk, width - x0);
        double acc[Channels][kChunk] = {};
        double opacity[kChunk] = {};
        for (int k = from; k < end; ++k) {
            const double w = rows.weight[size_t(k)];
            const uint8_t* row = ring.row(rows.index[size_t(k)]) + x0;
            if constexpr (Masked) {
                const uint8_t* m = row + Channels * planeStride;
                double wm[kChunk];
                for (int x = 0; x < n; ++x)
                    wm[x] = w * double(m[x]);
                for (int x = 0; x < n; ++x)
                    opacity[x] += wm[x];
                for (int c = 0; c < Channels; ++c) {
                    const uint8_t* v = row + size_t(c) * planeStride;
                    for (int x = 0; x < n; ++x)
                        acc[c][x] += wm[x] * double(v[x]);
                }
            } else {
                for (int c = 0; c < Channels; ++c) {
                    const uint8_t* v = row + size_t(c) * planeStride;
                    for (int x = 0; x < n; ++x)
                        acc[c][x] += w * double(v[x]);
                }
            }
        }
        for (int x = 0; x < n; ++x) {
            uint8_t* pixel = out + size_t(x0 + x) * Channels;
            if constexpr (Masked) {
                for (int c = 0; c < Channels; ++c)
                    pixel[c] = clampToByte(opacity[x] == 0 ? 0 : acc[c][x] / opacity[x]);
                const uint8_t m = clampToByte(sum == 0 ? 0 : opacity[x] / sum);
                if (byteMask)
                    maskOut[x0 + x] = m;
                else
                    setBit(maskOut, x0 + x, m != 0);
            } else {
                for (int c = 0; c < Channels; ++c)
                    pixel[c] = clampToByte(sum == 0 ? 0 : acc[c][x] / sum);
            }
        }
    }
}

// Running count of steps (source rows of the first pass, output columns of
// the second), reported at every fourth step.
class StepCounter {
public:
    StepCounter(const Callbacks& callbacks, int64_t total) : callbacks_(callbacks), total_(total) {}
    void advanceTo(int64_t count)
    {
        if (count / 4 > reported_ / 4) {
            reported_ = count - count % 4;
            callbacks_.report(int32_t(reported_), int32_t(total_));
        }
    }

private:
    const Callbacks& callbacks_;
    int64_t total_;
    int64_t reported_ = 0;
};

template <int Channels, bool Masked>
QUILL_INLINE ResultCode runPasses(const RasterImage& source, ConstImageLock& sourceLock, RasterImage& result,
                                  ResampleMethod method, const Callbacks& callbacks)
{
    const int width = source.width();
    const int height = source.height();
    const int newWidth = result.width();
    const int newHeight = result.height();
    const Contributions columns = buildContributions(width, newWidth, method);
    const Contributions rows = buildContributions(height, newHeight, method);

    // Rows the vertical pass needs at output row y lie in [low[y], high[y]]
    // of the horizontal pass; both ends made non-decreasing so that each row
    // is made once and dropped once.
    std::vector<int32_t> low(static_cast<size_t>(newHeight));
    std::vector<int32_t> high(static_cast<size_t>(newHeight));
    int32_t running = -1;
    for (int y = 0; y < newHeight; ++y) {
        running = std::max(running, rows.highest[size_t(y)]);
        high[size_t(y)] = running;
    }
    running = INT_MAX;
    for (int y = newHeight - 1; y >= 0; --y) {
        running = std::min(running, rows.lowest[size_t(y)]);
        low[size_t(y)] = running;
    }
    int window = 1;
    for (int y = 0; y < newHeight; ++y)
        if (high[size_t(y)] >= 0 && low[size_t(y)] <= high[size_t(y)])
            window = std::max(window, high[size_t(y)] - low[size_t(y)] + 1);

    RowRing ring;
    ring.capacity = std::min(height, window + kBlockRows);
    ring.planeStride = newWidth;
    ring.planes = Channels + (Masked ? 1 : 0);
    PassContext ctx{source, sourceLock, Channels, Masked, Channels + (Masked ? 1 : 0), newWidth, columns, {}, {}};
    try {
        ring.bytes.resize(size_t(ring.capacity) * size_t(newWidth) * size_t(ring.planes));
        ctx.block.resize(size_t(width) * size_t(ctx.planes) * kBlockRows);
        if (Masked && source.bitsPerPixel() != 24)
            ctx.maskRows.resize(size_t(width) * kBlockRows);
    } catch (const std::bad_alloc&) {
        return ResultCode::Memory;
    }

    ImageLock resultLock(result);
    StepCounter steps(callbacks, int64_t(newWidth) + height);
    int made = 0; // rows of the horizontal pass made so far
    for (int y = 0; y < newHeight; ++y) {
        while (made <= high[size_t(y)]) {
            const int count = std::min(kBlockRows, height - made);
            loadBlock<Channels, Masked>(ctx, made, count);
            filterBlock<Channels, Masked>(ctx, ring, made, count);
            made += count;
            if (callbacks.aborted())
                return ResultCode::Aborted;
            steps.advanceTo(made + int64_t(y) * newWidth / newHeight);
        }
        filterOutputRow<Channels, Masked>(ring, rows, y, newWidth, resultLock.row(y), resultLock.maskRow(y),
                                          result.bitsPerPixel() == 24);
        if (callbacks.aborted())
            return ResultCode::Aborted;
        steps.advanceTo(made + (int64_t(y) + 1) * newWidth / newHeight);
    }
    steps.advanceTo(int64_t(height) + newWidth);
    return ResultCode::Ok;
}

// The four instantiations, each compiled for the baseline and for wider
// vector units.
QUILL_VECTOR_CLONES ResultCode runRgb(const RasterImage& s, ConstImageLock& l, RasterImage& r, ResampleMethod m,
                                      const Callbacks& c)
{
    return runPasses<3, false>(s, l, r, m, c);
}
QUILL_VECTOR_CLONES ResultCode runRgbMasked(const RasterImage& s, ConstImageLock& l, RasterImage& r, ResampleMethod m,
                                            const Callbacks& c)
{
    return runPasses<3, true>(s, l, r, m, c);
}
QUILL_VECTOR_CLONES ResultCode runGray(const RasterImage& s, ConstImageLock& l, RasterImage& r, ResampleMethod m,
                                       const Callbacks& c)
{
    return runPasses<1, false>(s, l, r, m, c);
}
QUILL_VECTOR_CLONES ResultCode runGrayMasked(const RasterImage& s, ConstImageLock& l, RasterImage& r, ResampleMethod m,
                                             const Callbacks& c)
{
    return runPasses<1, true>(s, l, r, m, c);
}

} // namespace

double filterSupport(ResampleMethod method)
{
    switch (method) {
    case ResampleMethod::Linear: return 1.0;
    case ResampleMethod::Bilinear: return 1.5;
    case ResampleMethod::Bicubic: return 2.0;
    case ResampleMethod::Natural: return 3.0;
    default: return 0.0;
    }
}

double filterValue(ResampleMethod method, double t)
{
    const double a = std::fabs(t);
    switch (method) {
    case ResampleMethod::Linear: return a < 1 ? 1 - a : 0;
    case ResampleMethod::Bilinear:
        if (a < 0.5)
            return 0.75 - a * a;
        if (a < 1.5) {
            const double d = a - 1.5;
            return 0.5 * (d * d);
        }
        return 0;
    case ResampleMethod::Bicubic:
        if (a < 1)
            return 0.5 * (a * a * a) - a * a + 2.0 / 3.0;
        if (a < 2) {
            const double d = 2 - a;
            return d * d * d / 6;
        }
        return 0;
    case ResampleMethod::Natural: return a < 3 ? sinc(a) * sinc(a / 3) : 0;
    default: return 0;
    }
}

bool acceptsFilteredResize(const RasterImage& image)
{
    return !image.isEmpty() && (image.bitsPerPixel() == 24 || image.testGrayRamp());
}

ImageResult ResizeFiltered(const RasterImage& image, int newWidth, int newHeight, ResampleMethod method,
                           const Callbacks& callbacks)
{
    auto fail = [](ResultCode code) { return ImageResult::none(code); };
    if (!acceptsFilteredResize(image))
        return fail(ResultCode::ColorMode);
    if (method == ResampleMethod::Nearest || filterSupport(method) == 0 || newWidth < 1 || newHeight < 1 ||
        newWidth > RasterImage::kMaxSide || newHeight > RasterImage::kMaxSide)
        return fail(ResultCode::Internal);

    auto out = RasterImage::make(newWidth, newHeight, image.bitsPerPixel());
    if (!out || (image.hasMask() && !out->createMask()))
        return fail(ResultCode::Memory);
    ConstImageLock sourceLock(image);
    if (image.bitsPerPixel() == 8) {
        ImageLock outLock(*out);
        std::memcpy(outLock.palette(), sourceLock.palette(), 256 * sizeof(PaletteEntry));
    }
    out->testGrayRamp();

    const bool masked = image.hasMask();
    ResultCode code;
    if (image.bitsPerPixel() == 24)
        code = masked ? runRgbMasked(image, sourceLock, *out, method, callbacks)
                      : runRgb(image, sourceLock, *out, method, callbacks);
    else
        code = masked ? runGrayMasked(image, sourceLock, *out, method, callbacks)
                      : runGray(image, sourceLock, *out, method, callbacks);
    if (code != ResultCode::Ok)
        return fail(code);
    return out;
}

} // namespace quill
