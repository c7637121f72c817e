/*
 * Runs four fixed 5×5 convolution filters and an emboss filter on 24-bit or gray-ramp images.
 * ApplyKernel copies the image and rewrites each row in one of two ways. KernelRun::pixel
 * evaluates the full kernel with clamped coordinates and mask handling. For unmasked images whose
 * kernel has a zero outer ring and a divisor of 4, 8 or 10, fastRow instead computes the interior
 * with fixed loops and uses pixel only for the two edge columns. Abort and progress are checked
 * after every row. Emboss shades each channel plane separately, lit from an azimuth and elevation
 * in degrees, optionally limited to a region.
 */
#include "processing/filters.h"

#include <algorithm>
#include <cmath>

#include "core/pixel_access.h"
#include "processing/pixel_math.h"

namespace quill {

namespace {

// clang-format off
constexpr ConvolutionKernel kKernels[4] = {
    {{0,  0,  0,  0, 0,
      0,  0, -1,  0, 0,
      0, -1,  8, -1, 0,
      0,  0, -1,  0, 0,
      0,  0,  0,  0, 0}, 4, 0},   // Sharpen
    {{0,  0,  0,  0, 0,
      0, -1, -1, -1, 0,
      0, -1, 12, -1, 0,
      0, -1, -1, -1, 0,
      0,  0,  0,  0, 0}, 4, 0},   // Sharpen More
    {{0,  0,  0,  0, 0,
      0,  0,  1,  0, 0,
      0,  1,  4,  1, 0,
      0,  0,  1,  0, 0,
      0,  0,  0,  0, 0}, 8, 0},   // Blur
    {{0,  0,  0,  0, 0,
      0,  1,  1,  1, 0,
      0,  1,  2,  1, 0,
      0,  1,  1,  1, 0,
      0,  0,  0,  0, 0}, 10, 0},  // Blur More
};
// clang-format on

inline uint8_t finish(int sum, int divisor, int offset)
{
    // Adding divisor / 2 rounds non-negative sums half up: a sum of 10 over 4 gives (10 + 2) / 4 =
    // 3. Negative sums truncate toward zero, and the clamp then keeps the result in 0 ... 255.
    return uint8_t(std::clamp(offset + (sum + divisor / 2) / divisor, 0, 255));
}

// Bundles what one convolution needs. in must be the lock on source. channels is 3 with a byte
// mask for 24-bit images, and 1 with a bit mask for gray ones.
struct KernelRun {
    const RasterImage& source;
    ConstImageLock& in;
    const ConvolutionKernel& kernel;
    int channels;
    bool byteMask;

    // A row with no mask counts as fully visible.
    bool visible(int x, int y) const
    {
        const uint8_t* m = in.maskRow(y);
        return !m || (byteMask ? m[x] != 0 : getBit(m, x) != 0);
    }

    // One pixel by the definition: every non-zero cell, coordinates clamped,
    // transparent neighbours replaced by the centre.
    void pixel(int x, int y, uint8_t* out) const
    {
        // A transparent centre is written as 0 in every channel.
        if (!visible(x, y)) {
            std::fill(out, out + channels, uint8_t(0));
            return;
        }
        const int width = source.width(), height = source.height();
        const uint8_t* centre = in.row(y) + x * channels;
        int sums[3] = {};
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int w = kernel.weights[size_t((dy + 2) * 5 + dx + 2)];
                if (w == 0)
                    continue;
                const int nx = std::clamp(x + dx, 0, width - 1), ny = std::clamp(y + dy, 0, height - 1);
                // A transparent neighbour contributes the centre's value instead, so hidden pixels
                // do not bleed into visible ones.
                const uint8_t* s = visible(nx, ny) ? in.row(ny) + nx * channels : centre;
                for (int c = 0; c < channels; ++c)
                    sums[c] += w * s[c];
            }
        for (int c = 0; c < channels; ++c)
            out[c] = finish(sums[c], kernel.divisor, kernel.offset);
    }
};

// The interior of an unmasked row (columns 1 .. width - 2) for a kernel whose
// outer ring is zero, as plain loops over samples the compiler vectorises.
// Gives exactly what KernelRun::pixel gives there.
template <int Divisor>
QUILL_INLINE void innerRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out, int samples,
                           int step, const int* w, int offset)
{
    // Only the inner 3×3 of the row-major 5×5 weights is read, at indices 6–8, 11–13 and 16–18.
    // This matches pixel only because the outer ring is zero.
    const int w00 = w[6], w01 = w[7], w02 = w[8], w10 = w[11], w11 = w[12], w12 = w[13], w20 = w[16], w21 = w[17],
              w22 = w[18];
    // i counts samples, not pixels. It skips the first and last pixel (step samples each), and
    // neighbours lie step samples apart.
    for (int i = step; i < samples - step; ++i) {
        const int sum = w00 * up[i - step] + w01 * up[i] + w02 * up[i + step] + w10 * mid[i - step] + w11 * mid[i] +
                        w12 * mid[i + step] + w20 * down[i - step] + w21 * down[i] + w22 * down[i + step];
        // Divisor is a compile-time constant, and the rounding and clamp match finish.
        out[i] = uint8_t(std::clamp(offset + (sum + Divisor / 2) / Divisor, 0, 255));
    }
}

QUILL_VECTOR_CLONES void fastRow(const KernelRun& run, int y, uint8_t* out)
{
    const int width = run.source.width(), height = run.source.height();
    // Clamping the neighbour rows to the first and last row is the same clamping pixel uses, so
    // the top and bottom rows need no special case.
    const uint8_t* up = run.in.row(std::max(0, y - 1));
    const uint8_t* mid = run.in.row(y);
    const uint8_t* down = run.in.row(std::min(height - 1, y + 1));
    const int samples = width * run.channels;
    const int* w = run.kernel.weights.data();
    // Only divisors 4, 8 and 10 reach this switch, because ApplyKernel checks the divisor before
    // choosing the fast path.
    switch (run.kernel.divisor) {
    case 4: innerRow<4>(up, mid, down, out, samples, run.channels, w, run.kernel.offset); break;
    case 8: innerRow<8>(up, mid, down, out, samples, run.channels, w, run.kernel.offset); break;
    default: innerRow<10>(up, mid, down, out, samples, run.channels, w, run.kernel.offset); break;
    }
    // The first and last columns are computed through pixel, which clamps x. With width 1 the same
    // pixel is written twice, and the inner loop does nothing.
    run.pixel(0, y, out);
    run.pixel(width - 1, y, out + (width - 1) * run.channels);
}

bool outerRingIsZero(const ConvolutionKernel& k)
{
    // The ring is the first and last row (i < 5, i >= 20) plus the first and last column (i % 5 ==
    // 0 or 4).
    for (int i = 0; i < 25; ++i)
        if ((i < 5 || i >= 20 || i % 5 == 0 || i % 5 == 4) && k.weights[size_t(i)] != 0)
            return false;
    return true;
}

std::unique_ptr<RasterImage> sameShapeCopy(const RasterImage& image)
{
    // The clone supplies the result's size, mode, palette and mask. The filters then overwrite its
    // pixels, Emboss only within its region.
    auto out = image.clone();
    if (out)
        out->testGrayRamp();
    return out;
}

} // namespace

const ConvolutionKernel* kernelFor(int filterNumber)
{
    // Filter numbers 1 to 4 pick Sharpen, Sharpen More, Blur and Blur More. Each kernel's weights
    // add up to its divisor, so flat areas keep their value: for Blur, 8 × 100 / 8 = 100.
    return filterNumber >= 1 && filterNumber <= 4 ? &kKernels[filterNumber - 1] : nullptr;
}

bool acceptsFilters(const RasterImage& image)
{
    // 8-bit images are accepted only when their palette is a gray ramp.
    return !image.isEmpty() && (image.bitsPerPixel() == 24 || image.testGrayRamp());
}

ImageResult ApplyKernel(const RasterImage& image, int filterNumber, const Callbacks& callbacks)
{
    auto fail = [](ResultCode code) { return ImageResult::none(code); };
    // The failure codes are ColorMode for an unsupported image, Internal for an unknown filter
    // number and Memory for a failed copy.
    if (!acceptsFilters(image))
        return fail(ResultCode::ColorMode);
    const ConvolutionKernel* kernel = kernelFor(filterNumber);
    if (!kernel)
        return fail(ResultCode::Internal);
    auto out = sameShapeCopy(image);
    if (!out)
        return fail(ResultCode::Memory);

    ConstImageLock in(image);
    ImageLock lock(*out);
    // 24-bit images use 3 channels and a byte mask; gray images use 1 channel and a bit mask.
    const KernelRun run{image, in, *kernel, image.bitsPerPixel() == 24 ? 3 : 1, image.bitsPerPixel() == 24};
    const bool fast = !image.hasMask() && outerRingIsZero(*kernel) &&
                      (kernel->divisor == 4 || kernel->divisor == 8 || kernel->divisor == 10);
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        uint8_t* row = lock.row(y);
        if (fast) {
            fastRow(run, y, row);
        } else {
            for (int x = 0; x < width; ++x)
                run.pixel(x, y, row + x * run.channels);
        }
        // Aborting returns no image, and the partly filtered copy is dropped.
        if (callbacks.aborted())
            return fail(ResultCode::Aborted);
        // Progress is reported as rows done out of height, after the abort check.
        callbacks.report(y + 1, height);
    }
    return out;
}

void EmbossPlane(int azimuth, int elevation, const uint8_t* source, uint8_t* result, int rowStep, int width, int height,
                 int sampleStep, const Rect* region)
{
    const double a = azimuth * kDegreesToRadians;
    const double e = elevation * kDegreesToRadians;
    // The light vector's components are scaled to integers of up to about 255. Elevation 90 makes
    // lx and ly 0 and lz about 255.
    const int lx = int(truncTolerant(std::cos(e) * std::cos(a) * 255.9));
    const int ly = int(truncTolerant(std::cos(e) * std::sin(a) * 255.9));
    const int lz = int(truncTolerant(std::sin(e) * 255.9));
    constexpr int nz = 1530 / 3;
    // nz is the fixed vertical component of every normal. nzlz is the dot product for a flat
    // surface and is computed once.
    const int nzlz = nz * lz;
    // For a flat neighbourhood nl / |n| reduces to lz, so the border and flat pixels get that same
    // shade, clamped to a byte.
    const uint8_t background = uint8_t(std::clamp(lz, 0, 255));

    Rect r{0, 0, width, height};
    // The region is intersected with the plane, with right and bottom exclusive.
    if (region)
        r = {std::max(0, region->left), std::max(0, region->top), std::min(width, region->right),
             std::min(height, region->bottom)};
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* mid = source + size_t(y) * size_t(rowStep);
        uint8_t* out = result + size_t(y) * size_t(rowStep);
        // The outer rows and columns have no full 3×3 neighbourhood, so they get the background.
        const bool edgeRow = y == 0 || y == height - 1;
        for (int x = r.left; x < r.right; ++x) {
            const size_t at = size_t(x) * size_t(sampleStep);
            if (edgeRow || x == 0 || x == width - 1) {
                out[at] = background;
                continue;
            }
            const uint8_t* up = mid - rowStep;
            const uint8_t* down = mid + rowStep;
            const size_t l = at - size_t(sampleStep), rr = at + size_t(sampleStep);
            // nx is the left column's three samples minus the right column's; ny is the bottom
            // row's three minus the top row's.
            const int nx = (up[l] + mid[l] + down[l]) - (up[rr] + mid[rr] + down[rr]);
            const int ny = (down[l] + down[at] + down[rr]) - (up[l] + up[at] + up[rr]);
            // A flat neighbourhood skips the square root and gets background, the value the
            // formula would give.
            if (nx == 0 && ny == 0) {
                out[at] = background;
                continue;
            }
            const int nl = nzlz + nx * lx + ny * ly;
            // Surfaces turned away from the light are black.
            if (nl < 0) {
                out[at] = 0;
                continue;
            }
            // Example with lx = ly = 0, lz = 255 and nx = 30, ny = 0: nl = 510 × 255 = 130050, |n|
            // = √261000 ≈ 510.9, so the shade is 254.
            const double shade = truncTolerant(nl / std::sqrt(double(nx * nx + ny * ny + nz * nz)));
            out[at] = uint8_t(std::clamp(int(shade), 0, 255));
        }
    }
}

bool EmbossInto(const RasterImage& source, RasterImage& copy, int azimuth, int elevation, const Rect* region)
{
    // The copy must match the source's size and mode; otherwise nothing is written and false is
    // returned.
    if (!acceptsFilters(source) || copy.width() != source.width() || copy.height() != source.height() ||
        copy.bitsPerPixel() != source.bitsPerPixel())
        return false;
    ConstImageLock in(source);
    ImageLock out(copy);
    const int channels = source.bitsPerPixel() == 24 ? 3 : 1;
    // Each channel is embossed as its own plane, offset by c bytes and stepping channels bytes per
    // pixel.
    for (int c = 0; c < channels; ++c)
        EmbossPlane(azimuth, elevation, in.pixels() + c, out.pixels() + c, source.rowBytes(), source.width(),
                    source.height(), channels, region);
    return true;
}

ImageResult Emboss(const RasterImage& image, int azimuth, int elevation, const Rect* region)
{
    if (!acceptsFilters(image))
        return ImageResult::none(ResultCode::ColorMode);
    auto out = sameShapeCopy(image);
    // Outside a given region the result keeps the cloned source pixels.
    if (out)
        EmbossInto(image, *out, azimuth, elevation, region);
    return out;
}

} // namespace quill
