/*
 * Checks ResizeFiltered, the filtered resize for 24-bit RGB and gray-ramp 8-bit images, against
 * referenceResize over many sizes and kernels, then against small hand-traced cases. The reference
 * reads the image into planes of samples and 0..255 mask values. It runs a horizontal pass to the
 * new width, then a vertical pass to the new height, and writes the result back with the source
 * palette. Further tests pin exact uniformity, how transparent pixels are treated, kernel values,
 * refused inputs, and the progress and abort callbacks.
 */
#include "processing/resample.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "core/pixel_access.h"
#include "processing/pixel_math.h"
#include "tests/processing/gray_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::makePatternImage;
using testing::sameImage;

// The resampler as literally described: whole intermediate plane, every
// contributor (zero weights included) summed in order, the vertical pass
// column by column. The unit's blocked, streaming passes must match it byte
// for byte.
std::unique_ptr<RasterImage> referenceResize(const RasterImage& src, int newWidth, int newHeight, ResampleMethod method)
{
    // 24-bit images have three samples per pixel; the gray 8-bit images have one.
    const int channels = src.bitsPerPixel() == 24 ? 3 : 1;
    const bool masked = src.hasMask();
    struct Plane {
        int width, height;
        std::vector<uint8_t> samples, mask;
    };
    Plane in{src.width(), src.height(), {}, {}};
    {
        ConstImageLock lock(src);
        for (int y = 0; y < in.height; ++y) {
            for (int i = 0; i < in.width * channels; ++i)
                in.samples.push_back(lock.row(y)[i]);
            // A 24-bit image keeps one byte of opacity per pixel and an indexed image keeps one
            // bit, so bits are widened to 0 or 255 to put both on the same scale.
            for (int x = 0; masked && x < in.width; ++x)
                in.mask.push_back(src.bitsPerPixel() == 24 ? lock.maskRow(y)[x] : getBit(lock.maskRow(y), x) * 255);
        }
    }
    // One pass resamples every line along one axis, turning n source samples into m with scale s =
    // m / n. When shrinking, the reach widens to support / s, and the kernel is evaluated at
    // distance times s and scaled by s. Halving with the linear kernel therefore reaches two
    // pixels each side with weights 0.25, 0.5 and 0.25.
    auto pass = [&](const Plane& from, int outWidth, int outHeight, bool horizontal) {
        Plane to{outWidth, outHeight, std::vector<uint8_t>(size_t(outWidth * outHeight * channels)),
                 std::vector<uint8_t>(masked ? size_t(outWidth * outHeight) : 0)};
        const int n = horizontal ? from.width : from.height;
        const int m = horizontal ? outWidth : outHeight;
        const int lines = horizontal ? from.height : from.width;
        const double s = double(m) / n;
        const double support = filterSupport(method);
        const double r = s < 1 ? support / s : support;
        for (int i = 0; i < m; ++i) {
            // Output i is centred on source position i / s with no half-pixel offset; for 2 to 4
            // pixels the centres are 0, 0.5, 1 and 1.5.
            const double c = i / s;
            for (int line = 0; line < lines; ++line) {
                double sw = 0, swm = 0, swmv[3] = {};
                for (long j = long(std::ceil(c - r)); j <= long(std::floor(c + r)); ++j) {
                    const double w = s < 1 ? filterValue(method, (c - j) * s) * s : filterValue(method, c - j);
                    long k = j;
                    // Indices past either end are mirrored, k < 0 to -k and k >= n to 2n - k - 1,
                    // and this repeats because a wide kernel over a tiny source can step out more
                    // than once. With n = 2, j = -3 goes to 3 and then to 0.
                    while (k < 0 || k >= n)
                        k = k < 0 ? -k : 2 * n - k - 1;
                    const int px = horizontal ? int(k) : line, py = horizontal ? line : int(k);
                    const double mv = masked ? from.mask[size_t(py * from.width + px)] : 1.0;
                    // Colour is averaged with weights times opacity, so transparent contributors
                    // add nothing; opacity itself is the plain weighted average of the mask.
                    sw += w;
                    swm += w * mv;
                    for (int ch = 0; ch < channels; ++ch)
                        swmv[ch] += w * mv * from.samples[size_t((py * from.width + px) * channels + ch)];
                }
                const int ox = horizontal ? i : line, oy = horizontal ? line : i;
                // When every contributor is transparent (swm is 0) the colour becomes 0, and the
                // opacity becomes 0 when the weights sum to zero.
                for (int ch = 0; ch < channels; ++ch)
                    to.samples[size_t((oy * outWidth + ox) * channels + ch)] =
                        clampToByte(swm == 0 ? 0 : swmv[ch] / swm);
                if (masked)
                    to.mask[size_t(oy * outWidth + ox)] = clampToByte(sw == 0 ? 0 : swm / sw);
            }
        }
        return to;
    };
    // The horizontal pass runs first and keeps the source height, so the vertical pass reads rows
    // that are already resized.
    const Plane mid = pass(in, newWidth, in.height, true);
    const Plane out = pass(mid, newWidth, newHeight, false);
    auto result = RasterImage::make(newWidth, newHeight, src.bitsPerPixel());
    if (masked)
        result->createMask();
    ImageLock lock(*result);
    ConstImageLock srcLock(src);
    // Gray images carry their 256-entry palette over whole.
    if (channels == 1)
        std::copy(srcLock.palette(), srcLock.palette() + 256, lock.palette());
    for (int y = 0; y < newHeight; ++y) {
        std::copy_n(&out.samples[size_t(y * newWidth * channels)], newWidth * channels, lock.row(y));
        for (int x = 0; masked && x < newWidth; ++x) {
            const uint8_t v = out.mask[size_t(y * newWidth + x)];
            // A 24-bit result keeps the opacity byte; an indexed result sets its bit for any
            // non-zero filtered opacity.
            if (channels == 3)
                lock.maskRow(y)[x] = v;
            else
                setBit(lock.maskRow(y), x, v != 0);
        }
    }
    return result;
}

// An 8-bit pattern whose palette setGrayRamp replaces, which is the indexed form ResizeFiltered
// accepts.
std::unique_ptr<RasterImage> grayPattern(int width, int height, uint32_t seed, bool withMask)
{
    auto image = makePatternImage(width, height, 8, seed, withMask);
    testing::setGrayRamp(*image);
    return image;
}

TEST(ResizeFiltered, MatchesTheLiteralTwoPassDefinition)
{
    struct Case {
        int width, height, newWidth, newHeight;
    };
    // Enlarging, shrinking, mixed, odd factors, and sources smaller than the
    // widest kernel's reach (mirroring must stay inside the image).
    const Case cases[] = {{13, 11, 29, 23}, {40, 30, 9, 7}, {17, 9, 5, 20}, {1, 1, 5, 3},
                          {2, 1, 7, 2},     {3, 2, 1, 1},   {25, 3, 2, 9}};
    const ResampleMethod methods[] = {ResampleMethod::Linear, ResampleMethod::Bilinear, ResampleMethod::Bicubic,
                                      ResampleMethod::Natural};
    // The seed rises for every image, so each combination of size, kernel, depth and mask gets its
    // own pattern.
    int seed = 1;
    for (const Case& c : cases)
        for (ResampleMethod method : methods)
            for (int depth : {24, 8})
                for (bool masked : {false, true}) {
                    auto src = depth == 24 ? makePatternImage(c.width, c.height, 24, uint32_t(seed++), masked)
                                           : grayPattern(c.width, c.height, uint32_t(seed++), masked);
                    auto have = ResizeFiltered(*src, c.newWidth, c.newHeight, method);
                    ASSERT_TRUE(have);
                    // The result is a gray ramp exactly when the source was one.
                    EXPECT_TRUE(have->isGrayRamp() == (depth == 8));
                    EXPECT_TRUE(sameImage(*have, *referenceResize(*src, c.newWidth, c.newHeight, method)))
                        << c.width << "x" << c.height << " -> " << c.newWidth << "x" << c.newHeight << " method "
                        << int(method) << " depth " << depth << " mask " << masked;
                }
}

TEST(ResizeFiltered, LinearEnlargementOfTwoPixelsMirrorsAtTheRightEdge)
{
    auto src = RasterImage::make(2, 1, 24);
    {
        ImageLock lock(*src);
        const uint8_t rgb[] = {10, 20, 30, 200, 100, 50};
        std::copy_n(rgb, 6, lock.row(0));
    }
    // Output 1 is centred on 0.5 and averages the two pixels, giving (10 + 200) / 2 = 105. Output
    // 3 is centred on 1.5 and takes pixel 1 and pixel 2; pixel 2 mirrors to 2 * 2 - 2 - 1 = 1, so
    // output 3 repeats the right pixel.
    auto out = ResizeFiltered(*src, 4, 1, ResampleMethod::Linear);
    ASSERT_TRUE(out);
    EXPECT_EQ(testing::toRgb(*out), (std::vector<uint8_t>{10, 20, 30, 105, 60, 40, 200, 100, 50, 200, 100, 50}));
}

TEST(ResizeFiltered, LinearHalvingSpreadsOverTwoSourcePixelsEachSide)
{
    // Output 0 (centre 0): 0.25 * v[1] (mirrored from -1) + 0.5 * v[0] + 0.25 * v[1].
    // Output 1 (centre 2): 0.25 * v[1] + 0.5 * v[2] + 0.25 * v[3].
    auto out = ResizeFiltered(*testing::makeGrayImage(4, 1, {0, 100, 200, 40}), 2, 1, ResampleMethod::Linear);
    ASSERT_TRUE(out);
    ConstImageLock lock(*out);
    // 0.25 * 100 + 0.5 * 0 + 0.25 * 100 = 50, and 0.25 * 100 + 0.5 * 200 + 0.25 * 40 = 135.
    EXPECT_EQ(lock.row(0)[0], 50);
    EXPECT_EQ(lock.row(0)[1], 135);
}

TEST(ResizeFiltered, UniformOpaqueImagesStayExactlyUniform)
{
    // Weights that sum to one in exact arithmetic must not lose a level.
    auto src = RasterImage::make(37, 23, 24);
    src->createMask();
    {
        ImageLock lock(*src);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                lock.row(y)[3 * x] = 255;
                lock.row(y)[3 * x + 1] = 37;
                lock.row(y)[3 * x + 2] = 201;
                lock.maskRow(y)[x] = 255;
            }
    }
    // Every source pixel is fully opaque with the same colour, so each filtered value is a
    // weighted sum of one colour divided by the sum of its weights. The sizes cover enlarging,
    // shrinking, and one axis each way.
    for (ResampleMethod method :
         {ResampleMethod::Linear, ResampleMethod::Bilinear, ResampleMethod::Bicubic, ResampleMethod::Natural})
        for (auto [w, h] : {std::pair{101, 67}, std::pair{11, 7}, std::pair{53, 9}}) {
            auto out = ResizeFiltered(*src, w, h, method);
            ASSERT_TRUE(out);
            const auto rgb = testing::toRgb(*out);
            const auto opacity = testing::toOpacity(*out);
            for (size_t i = 0; i < opacity.size(); ++i) {
                ASSERT_EQ(opacity[i], 255) << "method " << int(method) << " pixel " << i;
                ASSERT_EQ(rgb[3 * i], 255) << "method " << int(method) << " pixel " << i;
                ASSERT_EQ(rgb[3 * i + 1], 37) << "method " << int(method) << " pixel " << i;
                ASSERT_EQ(rgb[3 * i + 2], 201) << "method " << int(method) << " pixel " << i;
            }
        }
}

TEST(ResizeFiltered, TransparentContributorsGiveColourAndMaskZero)
{
    auto src = makePatternImage(6, 6, 24, 3, true);
    {
        ImageLock lock(*src);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 3; ++x)
                lock.maskRow(y)[x] = 0; // left half transparent
    }
    // Going from 6 to 3 halves both axes, so the linear reach is two source pixels per side.
    auto out = ResizeFiltered(*src, 3, 3, ResampleMethod::Linear);
    ASSERT_TRUE(out);
    // Output column 0 (centre 0, reach 2) only sees transparent source columns 0 .. 1.
    ConstImageLock lock(*out);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(lock.maskRow(y)[0], 0);
        EXPECT_EQ(lock.row(y)[0] | lock.row(y)[1] | lock.row(y)[2], 0);
    }
}

TEST(ResizeFiltered, KernelValues)
{
    struct Case {
        ResampleMethod method;
        double t, want;
    };
    // The zero cases sit at offsets 1, 1.5, 2 and 3, where each kernel has fallen to zero.
    const Case cases[] = {
        {ResampleMethod::Linear, 0.25, 0.75},       {ResampleMethod::Linear, -1.0, 0.0},
        {ResampleMethod::Bilinear, 0.0, 0.75},      {ResampleMethod::Bilinear, 1.0, 0.125},
        {ResampleMethod::Bilinear, 1.5, 0.0},       {ResampleMethod::Bicubic, 0.0, 2.0 / 3.0},
        {ResampleMethod::Bicubic, -1.0, 1.0 / 6.0}, {ResampleMethod::Bicubic, 2.0, 0.0},
        {ResampleMethod::Natural, 0.0, 1.0},        {ResampleMethod::Natural, 3.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(filterValue(c.method, c.t), c.want) << int(c.method) << " at " << c.t;
    // pi is 3.141592 here, so the Lanczos kernel does not vanish exactly at 1.
    EXPECT_NE(filterValue(ResampleMethod::Natural, 1.0), 0.0);
    EXPECT_NEAR(filterValue(ResampleMethod::Natural, 1.0), 0.0, 1e-6);
}

TEST(ResizeFiltered, RefusesIndexedImagesNearestAndBadSizes)
{
    // Indexed images without a gray-ramp palette are refused with ColorMode, unlike the
    // grayPattern images above.
    EXPECT_TRUE(testing::givesNone(ResizeFiltered(*makePatternImage(4, 4, 8), 2, 2, ResampleMethod::Linear, {}),
                                   ResultCode::ColorMode));
    EXPECT_TRUE(testing::givesNone(ResizeFiltered(*makePatternImage(4, 4, 4), 2, 2, ResampleMethod::Linear, {}),
                                   ResultCode::ColorMode));
    auto rgb = makePatternImage(4, 4, 24);
    // Zero sides and a side of 32768 are refused with Internal, and so is the Nearest method.
    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{32768, 3}}) {
        EXPECT_TRUE(testing::givesNone(ResizeFiltered(*rgb, w, h, ResampleMethod::Linear, {}), ResultCode::Internal));
    }
    EXPECT_TRUE(testing::givesNone(ResizeFiltered(*rgb, 3, 3, ResampleMethod::Nearest, {}), ResultCode::Internal));
}

TEST(ResizeFiltered, ReportsEveryFourthStepAndStopsOnAbort)
{
    auto src = makePatternImage(30, 21, 24);
    std::vector<std::pair<int, int>> reports;
    Callbacks callbacks;
    callbacks.progress = [&](int done, int total) { reports.emplace_back(done, total); };
    ASSERT_TRUE(ResizeFiltered(*src, 13, 50, ResampleMethod::Bicubic, callbacks));
    ASSERT_FALSE(reports.empty());
    for (size_t i = 0; i < reports.size(); ++i) {
        // The total is the new width plus the source height, 13 + 21 = 34, and reports come in
        // steps of four, so the last one is 32.
        EXPECT_EQ(reports[i].second, 13 + 21);
        EXPECT_EQ(reports[i].first % 4, 0);
        if (i > 0) {
            EXPECT_GT(reports[i].first, reports[i - 1].first);
        }
    }
    EXPECT_EQ(reports.back().first, 32);

    int polls = 0;
    // Abort is polled until it first returns true; the third poll stops the resize with Aborted,
    // and no further polls follow.
    callbacks.abort = [&] { return ++polls == 3; };
    EXPECT_TRUE(
        testing::givesNone(ResizeFiltered(*src, 13, 50, ResampleMethod::Bicubic, callbacks), ResultCode::Aborted));
    EXPECT_EQ(polls, 3);
}

} // namespace
} // namespace quill
