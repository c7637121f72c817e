#include "processing/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/pixel_access.h"
#include "processing/pixel_math.h"

namespace quill {

namespace {

// One plane of packed rows: an image's pixels, or its mask (8 bits per pixel
// for 24-bit images, 1 bit otherwise).
struct Plane {
    const uint8_t* rows;
    int rowBytes;
    int bitsPerPixel;
    const uint8_t* row(int y) const { return rows + size_t(y) * size_t(rowBytes); }
};

struct MutablePlane {
    uint8_t* rows;
    int rowBytes;
    int bitsPerPixel;
    uint8_t* row(int y) const { return rows + size_t(y) * size_t(rowBytes); }
};

inline void copyPixel(const uint8_t* from, int fx, uint8_t* to, int tx, int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 24: std::memcpy(to + 3 * tx, from + 3 * fx, 3); break;
    case 8: to[tx] = from[fx]; break;
    default: setIndex(to, tx, bitsPerPixel, getIndex(from, fx, bitsPerPixel)); break;
    }
}

// Moves every pixel of a plane to its quarter-turned place. dst has the
// turned size; the work goes in tiles so both planes stay in cache.
void turnPlane(const Plane& src, int width, int height, const MutablePlane& dst, int degrees)
{
    constexpr int kTile = 64;
    const int outWidth = degrees == 180 ? width : height;
    const int outHeight = degrees == 180 ? height : width;
    for (int ty = 0; ty < outHeight; ty += kTile)
        for (int tx = 0; tx < outWidth; tx += kTile)
            for (int i = ty; i < std::min(outHeight, ty + kTile); ++i) {
                uint8_t* out = dst.row(i);
                for (int j = tx; j < std::min(outWidth, tx + kTile); ++j) {
                    int sx, sy;
                    if (degrees == 90) {
                        sx = i;
                        sy = height - 1 - j;
                    } else if (degrees == 180) {
                        sx = width - 1 - j;
                        sy = height - 1 - i;
                    } else {
                        sx = width - 1 - i;
                        sy = j;
                    }
                    copyPixel(src.row(sy), sx, out, j, src.bitsPerPixel);
                }
            }
}

void flipPlane(const Plane& src, int width, int height, const MutablePlane& dst, int axes)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src.row((axes & flip::kVertical) ? height - 1 - y : y);
        uint8_t* out = dst.row(y);
        if (!(axes & flip::kHorizontal)) {
            std::memcpy(out, in, size_t(src.rowBytes));
            continue;
        }
        for (int x = 0; x < width; ++x)
            copyPixel(in, width - 1 - x, out, x, src.bitsPerPixel);
    }
}

int maskBits(const RasterImage& image) { return image.bitsPerPixel() == 24 ? 8 : 1; }

// A new image of the given size with the source's depth and palette (and an
// empty mask when asked for).
std::unique_ptr<RasterImage> makeLike(const RasterImage& source, int width, int height, bool withMask)
{
    auto out = RasterImage::make(width, height, source.bitsPerPixel());
    if (!out || (withMask && !out->createMask()))
        return nullptr;
    if (source.isIndexed()) {
        ConstImageLock in(source);
        ImageLock lock(*out);
        std::memcpy(lock.palette(), in.palette(), size_t(source.paletteSize()) * sizeof(PaletteEntry));
    }
    out->testGrayRamp();
    return out;
}

// The general path's geometry: the result pixel (px, py) is the rotated point
// (px + minX, py + minY), whose source is (X c + Y s, Y c - X s).
struct Rotation {
    double c, s;
    int minX, minY, width, height;
};

Rotation planRotation(int width, int height, int degrees)
{
    Rotation r{};
    const double theta = degrees * kDegreesToRadians;
    r.c = std::cos(theta);
    r.s = std::sin(theta);
    const double cornersX[4] = {0, double(width - 1), double(width - 1), 0};
    const double cornersY[4] = {0, 0, double(height - 1), double(height - 1)};
    long minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int k = 0; k < 4; ++k) {
        const long x = roundHalfAway(cornersX[k] * r.c - cornersY[k] * r.s);
        const long y = roundHalfAway(cornersX[k] * r.s + cornersY[k] * r.c);
        if (k == 0 || x < minX)
            minX = x;
        if (k == 0 || x > maxX)
            maxX = x;
        if (k == 0 || y < minY)
            minY = y;
        if (k == 0 || y > maxY)
            maxY = y;
    }
    r.minX = int(minX);
    r.minY = int(minY);
    r.width = int(std::min<long>(maxX - minX + 1, RasterImage::kMaxSide + 1));
    r.height = int(std::min<long>(maxY - minY + 1, RasterImage::kMaxSide + 1));
    return r;
}

// The result columns of row Y whose source point can lie within inset of the
// source (-inset < sx < width - 1 + inset, the same for sy), widened by two
// pixels so that rounding never drops one; the exact test is made per pixel.
void candidateColumns(const Rotation& r, int Y, double inset, int width, int height, int& from, int& to)
{
    double xa = r.minX, xb = r.minX + r.width - 1;
    auto limit = [&](double a, double b, double high) {
        const double low = -inset;
        if (std::fabs(a) < 1e-12) {
            if (!(b > low - 1 && b < high + 1))
                xb = xa - 1;
            return;
        }
        double p = (low - b) / a, q = (high - b) / a;
        if (p > q)
            std::swap(p, q);
        xa = std::max(xa, std::floor(p) - 2);
        xb = std::min(xb, std::ceil(q) + 2);
    };
    limit(r.c, Y * r.s, width - 1 + inset);
    limit(-r.s, Y * r.c, height - 1 + inset);
    from = xb < xa ? 0 : int(xa) - r.minX;
    to = xb < xa ? -1 : int(xb) - r.minX;
}

// 24-bit: bilinear interpolation weighted by opacity. sample() gives the
// opacity byte of result pixel (px, py) and, when asked, its colour.
struct BilinearSampler {
    const ConstImageLock& in;
    const Rotation& r;
    int width, height;
    bool masked;

    QUILL_INLINE uint8_t sample(int px, int py, uint8_t* rgb) const
    {
        const double X = px + r.minX, Y = py + r.minY;
        const double sx = X * r.c + Y * r.s;
        const double sy = Y * r.c - X * r.s;
        if (!(sx > -1 && sx < width && sy > -1 && sy < height))
            return 0;
        int x0 = 0, y0 = 0;
        double fx = 0, fy = 0;
        if (sx >= 0) {
            x0 = int(std::floor(sx));
            fx = sx - x0;
        }
        if (sy >= 0) {
            y0 = int(std::floor(sy));
            fy = sy - y0;
        }
        // A neighbour beyond the right or bottom edge stands in with (x0, y0).
        const bool right = x0 + 1 < width, below = y0 + 1 < height;
        double a00 = 255, a10 = 255, a01 = 255, a11 = 255;
        if (masked) {
            a00 = in.maskRow(y0)[x0];
            a10 = right ? in.maskRow(y0)[x0 + 1] : a00;
            a01 = below ? in.maskRow(y0 + 1)[x0] : a00;
            a11 = right && below ? in.maskRow(y0 + 1)[x0 + 1] : a00;
        }
        const double wa00 = (1 - fx) * (1 - fy) * a00;
        const double wa10 = fx * (1 - fy) * a10;
        const double wa01 = (1 - fx) * fy * a01;
        const double wa11 = fx * fy * a11;
        const double total = wa00 + wa10 + wa01 + wa11;
        if (rgb && total != 0) {
            const uint8_t* p00 = in.row(y0) + 3 * x0;
            const uint8_t* p10 = right ? p00 + 3 : p00;
            const uint8_t* p01 = below ? in.row(y0 + 1) + 3 * x0 : p00;
            const uint8_t* p11 = right && below ? p01 + 3 : p00;
            for (int ch = 0; ch < 3; ++ch)
                rgb[ch] = clampToByte((wa00 * p00[ch] + wa10 * p10[ch] + wa01 * p01[ch] + wa11 * p11[ch]) / total);
        }
        return clampToByte(total);
    }
};

// 1-, 4- and 8-bit: the nearest source pixel's index. sample() gives the
// result pixel's opacity (0 or 1) and, when it lies on the source, its index.
struct NearestSampler {
    const ConstImageLock& in;
    const Rotation& r;
    int width, height, bits;
    bool masked;

    QUILL_INLINE uint8_t sample(int px, int py, int* index) const
    {
        const double X = px + r.minX, Y = py + r.minY;
        const long sx = roundHalfAway(X * r.c + Y * r.s);
        const long sy = roundHalfAway(Y * r.c - X * r.s);
        if (sx < 0 || sy < 0 || sx >= width || sy >= height)
            return 0;
        if (index)
            *index = getIndex(in.row(int(sy)), int(sx), bits);
        return masked ? uint8_t(getBit(in.maskRow(int(sy)), int(sx))) : 1;
    }
};

// The bounds (exclusive right/bottom) of the opaque result pixels, found by
// scanning each row's candidate columns in from both ends. inset is how far
// outside the source a sample point may lie and still be used.
template <class Sampler> Rect opaqueBounds(const Sampler& sampler, const Rotation& r, double inset)
{
    Rect b{r.width, r.height, 0, 0};
    for (int py = 0; py < r.height; ++py) {
        int from, to;
        candidateColumns(r, py + r.minY, inset, sampler.width, sampler.height, from, to);
        while (from <= to && sampler.sample(from, py, nullptr) == 0)
            ++from;
        while (to >= from && sampler.sample(to, py, nullptr) == 0)
            --to;
        if (from > to)
            continue;
        b.left = std::min(b.left, from);
        b.right = std::max(b.right, to + 1);
        b.top = std::min(b.top, py);
        b.bottom = py + 1;
    }
    return b;
}

// Every pixel of the result inside the bounds whose sample point can lie on
// the source (transparent ones too: a faint sample keeps its colour, a
// hidden source pixel its index, exactly as in the untrimmed result).
QUILL_VECTOR_CLONES void fillFullColor(const BilinearSampler& sampler, const Rotation& r, const Rect& b, ImageLock& out)
{
    for (int py = b.top; py < b.bottom; ++py) {
        int from, to;
        candidateColumns(r, py + r.minY, 1.0, sampler.width, sampler.height, from, to);
        uint8_t* pixel = out.row(py - b.top) - 3 * b.left;
        uint8_t* opacity = out.maskRow(py - b.top) - b.left;
        for (int px = std::max(from, b.left); px <= std::min(to, b.right - 1); ++px)
            opacity[px] = sampler.sample(px, py, pixel + 3 * px);
    }
}

void fillIndexed(const NearestSampler& sampler, const Rotation& r, const Rect& b, ImageLock& out)
{
    for (int py = b.top; py < b.bottom; ++py) {
        int from, to;
        candidateColumns(r, py + r.minY, 0.5, sampler.width, sampler.height, from, to);
        uint8_t* row = out.row(py - b.top);
        uint8_t* maskRow = out.maskRow(py - b.top);
        for (int px = std::max(from, b.left); px <= std::min(to, b.right - 1); ++px) {
            int index = 0;
            const uint8_t opaque = sampler.sample(px, py, &index);
            if (index)
                setIndex(row, px - b.left, sampler.bits, index);
            if (opaque)
                setBit(maskRow, px - b.left, 1);
        }
    }
}

} // namespace

int normalizeAngle(long long degrees)
{
    if (degrees < 0)
        degrees = 359 - ((359 - degrees) % 360);
    return int(degrees % 360);
}

ImageResult RotateQuarter(const RasterImage& image, int degrees)
{
    if ((degrees != 90 && degrees != 180 && degrees != 270) || image.isEmpty())
        return ImageResult::none(ResultCode::Internal);
    const int width = image.width(), height = image.height();
    auto out = degrees == 180 ? makeLike(image, width, height, image.hasMask())
                              : makeLike(image, height, width, image.hasMask());
    if (!out)
        return ImageResult::none(ResultCode::Memory);
    ConstImageLock in(image);
    ImageLock lock(*out);
    turnPlane({in.pixels(), image.rowBytes(), image.bitsPerPixel()}, width, height,
              {lock.pixels(), out->rowBytes(), out->bitsPerPixel()}, degrees);
    if (image.hasMask())
        turnPlane({in.mask(), image.maskRowBytes(), maskBits(image)}, width, height,
                  {lock.mask(), out->maskRowBytes(), maskBits(*out)}, degrees);
    return out;
}

ImageResult FlipImage(const RasterImage& image, int axes)
{
    if (image.isEmpty())
        return ImageResult::none(ResultCode::Internal);
    auto out = makeLike(image, image.width(), image.height(), image.hasMask());
    if (!out)
        return ImageResult::none(ResultCode::Memory);
    ConstImageLock in(image);
    ImageLock lock(*out);
    flipPlane({in.pixels(), image.rowBytes(), image.bitsPerPixel()}, image.width(), image.height(),
              {lock.pixels(), out->rowBytes(), out->bitsPerPixel()}, axes);
    if (image.hasMask())
        flipPlane({in.mask(), image.maskRowBytes(), maskBits(image)}, image.width(), image.height(),
                  {lock.mask(), out->maskRowBytes(), maskBits(*out)}, axes);
    return out;
}

ImageResult RotateImage(const RasterImage& image, long long degrees)
{
    if (image.isEmpty())
        return ImageResult::none(ResultCode::Internal);
    const int angle = normalizeAngle(degrees);
    if (angle == 90 || angle == 180 || angle == 270)
        return RotateQuarter(image, angle);
    // The result is trimmed to its opaque pixels. Finding their bounds first
    // lets the pixels go straight into an image of the trimmed size, so no
    // untrimmed copy is ever held.
    const Rotation r = planRotation(image.width(), image.height(), angle);
    if (r.width > RasterImage::kMaxSide || r.height > RasterImage::kMaxSide)
        return ImageResult::none(ResultCode::Memory);
    ConstImageLock in(image);
    std::unique_ptr<RasterImage> out;
    if (image.bitsPerPixel() == 24) {
        const BilinearSampler sampler{in, r, image.width(), image.height(), image.hasMask()};
        const Rect b = opaqueBounds(sampler, r, 1.0);
        if (b.right <= b.left)
            return ImageResult::none();
        if (!(out = makeLike(image, b.right - b.left, b.bottom - b.top, true)))
            return ImageResult::none(ResultCode::Memory);
        ImageLock lock(*out);
        fillFullColor(sampler, r, b, lock);
    } else {
        const NearestSampler sampler{in, r, image.width(), image.height(), image.bitsPerPixel(), image.hasMask()};
        const Rect b = opaqueBounds(sampler, r, 0.5);
        if (b.right <= b.left)
            return ImageResult::none();
        if (!(out = makeLike(image, b.right - b.left, b.bottom - b.top, true)))
            return ImageResult::none(ResultCode::Memory);
        ImageLock lock(*out);
        fillIndexed(sampler, r, b, lock);
    }
    return out;
}

Placement keepCentre(int left, int top, int oldWidth, int oldHeight, int newWidth, int newHeight)
{
    const int centreX = left + oldWidth / 2;
    const int centreY = top + oldHeight / 2;
    return {centreX - newWidth / 2, centreY - newHeight / 2};
}

} // namespace quill
