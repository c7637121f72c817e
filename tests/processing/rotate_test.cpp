/*
 * Checks normalizeAngle, RotateQuarter for exact quarter turns, FlipImage, RotateImage for any
 * angle, and keepCentre for placing a result. referenceRotate computes every pixel of a rotated
 * image directly and then crops to the opaque pixels. It uses the nearest index for indexed depths
 * and opacity-weighted bilinear colour for 24-bit images. RotateImage must match it byte for byte
 * across depths, masks, sizes and angles. The remaining tests check properties that are easy to
 * see: exact opacity inside, no bleeding of transparent colours, kept palettes, and trimming.
 */
#include "processing/rotate.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

#include "core/pixel_access.h"
#include "processing/pixel_math.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::makePatternImage;
using testing::sameImage;

// Fills an unmasked 24-bit image with one colour.
std::unique_ptr<RasterImage> filledRgb(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    auto image = RasterImage::make(width, height, 24);
    ImageLock lock(*image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            lock.row(y)[3 * x] = r;
            lock.row(y)[3 * x + 1] = g;
            lock.row(y)[3 * x + 2] = b;
        }
    return image;
}

TEST(RotateImage, NormalizesAngles)
{
    // Angles fold into 0 .. 359 from below as well as above: -450 goes to 270 and 719 goes to 359.
    const std::pair<int, int> cases[] = {{-90, 270}, {450, 90},   {360, 0}, {-1, 359},
                                         {-360, 0},  {-450, 270}, {0, 0},   {719, 359}};
    for (auto [in, want] : cases)
        EXPECT_EQ(normalizeAngle(in), want) << in;
}

TEST(RotateQuarter, MovesPixelsAsDrawn)
{
    // a b c / d e f as indices 1 .. 6 of an 8-bit image.
    auto src = RasterImage::make(3, 2, 8);
    {
        ImageLock lock(*src);
        for (int i = 0; i < 6; ++i)
            lock.row(i / 3)[i % 3] = uint8_t(i + 1);
    }
    struct Case {
        int degrees, width;
        std::vector<uint8_t> want;
    };
    // 90 degrees turns clockwise, giving rows d a / e b / f c; 270 gives c f / b e / a d.
    const Case cases[] = {{90, 2, {4, 1, 5, 2, 6, 3}}, {180, 3, {6, 5, 4, 3, 2, 1}}, {270, 2, {3, 6, 2, 5, 1, 4}}};
    for (const Case& c : cases) {
        auto out = RotateQuarter(*src, c.degrees);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->width(), c.width);
        ConstImageLock lock(*out);
        std::vector<uint8_t> have;
        for (int y = 0; y < out->height(); ++y)
            for (int x = 0; x < out->width(); ++x)
                have.push_back(lock.row(y)[x]);
        EXPECT_EQ(have, c.want) << c.degrees;
    }
    // Angles that are not quarter turns give no result from RotateQuarter.
    EXPECT_FALSE(RotateQuarter(*src, 45));
}

TEST(RotateQuarter, FourTurnsAndTwoFlipsAreIdentity)
{
    for (int depth : {1, 4, 8, 24})
        for (bool masked : {false, true}) {
            auto src = makePatternImage(13, 7, depth, 5, masked);
            // A 13 x 7 image turns to 7 x 13; four such turns, and each flip identity, must give
            // the source back exactly.
            auto turned = RotateImage(*src, 90);
            ASSERT_EQ(turned->width(), 7);
            ASSERT_EQ(turned->height(), 13);
            for (int i = 0; i < 3; ++i)
                turned = RotateImage(*turned, 90);
            EXPECT_TRUE(sameImage(*turned, *src)) << depth << " mask " << masked;

            auto twice = FlipImage(*FlipImage(*src, flip::kHorizontal), flip::kHorizontal);
            EXPECT_TRUE(sameImage(*twice, *src)) << depth << " mask " << masked;
            auto both = FlipImage(*src, flip::kHorizontal | flip::kVertical);
            EXPECT_TRUE(sameImage(*both, *RotateQuarter(*src, 180))) << depth << " mask " << masked;
            auto upDown = FlipImage(*src, flip::kVertical);
            EXPECT_TRUE(sameImage(*FlipImage(*upDown, flip::kHorizontal), *both)) << depth << " mask " << masked;
        }
}

// The general path as literally described: every pixel of the untrimmed
// result computed, then cropped to the opaque pixels. The unit finds the
// bounds first and skips columns that cannot reach the source; the bytes must
// be the same.
std::unique_ptr<RasterImage> referenceRotate(const RasterImage& src, int degrees)
{
    const double t = degrees * 0.01745327777777778, c = std::cos(t), s = std::sin(t);
    const int W = src.width(), H = src.height();
    // Rounds halves away from zero and adds a 1e-9 nudge, so a coordinate that should be exactly
    // n.5 but falls just short after floating-point error still rounds outward.
    auto round = [](double v) { return long(v > 0 ? v + 0.5 + 1e-9 : v - 0.5 - 1e-9); };
    long minX = 0, maxX = 0, minY = 0, maxY = 0;
    const double cx[4] = {0, double(W - 1), double(W - 1), 0}, cy[4] = {0, 0, double(H - 1), double(H - 1)};
    // Rotating the four corners forward gives the result's bounds. At 90 degrees, corner (W - 1,
    // 0) lands near (0, W - 1) and corner (0, H - 1) lands near (-(H - 1), 0), so the result is H
    // wide and W high.
    for (int k = 0; k < 4; ++k) {
        const long x = round(cx[k] * c - cy[k] * s), y = round(cx[k] * s + cy[k] * c);
        minX = k ? std::min(minX, x) : x;
        maxX = k ? std::max(maxX, x) : x;
        minY = k ? std::min(minY, y) : y;
        maxY = k ? std::max(maxY, y) : y;
    }
    auto out = RasterImage::make(int(maxX - minX + 1), int(maxY - minY + 1), src.bitsPerPixel());
    out->createMask();
    ConstImageLock in(src);
    ImageLock lock(*out);
    if (src.isIndexed())
        std::copy_n(in.palette(), src.paletteSize(), lock.palette());
    for (int py = 0; py < out->height(); ++py)
        for (int px = 0; px < out->width(); ++px) {
            const double X = px + minX, Y = py + minY;
            // Each result pixel is shifted back by the bounds' minimum and turned by the inverse
            // rotation to find its source position.
            const double sx = X * c + Y * s, sy = Y * c - X * s;
            // Indexed depths take the nearest source pixel. Pixels that round outside the source
            // keep index 0 and a clear mask bit, and a source without a mask counts as opaque.
            if (src.bitsPerPixel() != 24) {
                const long rx = round(sx), ry = round(sy);
                if (rx < 0 || ry < 0 || rx >= W || ry >= H)
                    continue;
                setIndex(lock.row(py), px, src.bitsPerPixel(), getIndex(in.row(int(ry)), int(rx), src.bitsPerPixel()));
                setBit(lock.maskRow(py), px, src.hasMask() ? getBit(in.maskRow(int(ry)), int(rx)) : 1);
                continue;
            }
            // A 24-bit sample is used if it lies within one pixel of the image.
            if (!(sx > -1 && sx < W && sy > -1 && sy < H))
                continue;
            // Negative positions clamp to column or row 0 with a zero fraction. Neighbours past
            // the right or bottom edge fall back to (x0, y0), so the band just outside the image
            // repeats the edge pixels.
            const int x0 = sx >= 0 ? int(std::floor(sx)) : 0, y0 = sy >= 0 ? int(std::floor(sy)) : 0;
            const double fx = sx >= 0 ? sx - x0 : 0, fy = sy >= 0 ? sy - y0 : 0;
            const int xs[4] = {x0, x0 + 1, x0, x0 + 1}, ys[4] = {y0, y0, y0 + 1, y0 + 1};
            // Each bilinear weight is multiplied by its neighbour's opacity, or 255 without a
            // mask. The mask becomes their sum and the colour is divided by it, which keeps
            // transparent neighbours' colour out.
            const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            double wa[4], total = 0;
            for (int k = 0; k < 4; ++k) {
                const bool inside = xs[k] < W && ys[k] < H;
                const int nx = inside ? xs[k] : x0, ny = inside ? ys[k] : y0;
                wa[k] = w[k] * (src.hasMask() ? in.maskRow(ny)[nx] : 255.0);
                total += wa[k];
            }
            lock.maskRow(py)[px] = clampToByte(total);
            // A fully transparent neighbourhood leaves the colour at 0.
            if (total == 0)
                continue;
            for (int ch = 0; ch < 3; ++ch) {
                double sum = 0;
                for (int k = 0; k < 4; ++k) {
                    const bool inside = xs[k] < W && ys[k] < H;
                    sum += wa[k] * in.row(inside ? ys[k] : y0)[3 * (inside ? xs[k] : x0) + ch];
                }
                lock.row(py)[3 * px + ch] = clampToByte(sum / total);
            }
        }
    // Starts inverted, with left and top at the full size and right and bottom at 0, so the first
    // opaque pixel sets all four edges; if right <= left afterwards, nothing was opaque.
    Rect b{out->width(), out->height(), 0, 0};
    for (int py = 0; py < out->height(); ++py)
        for (int px = 0; px < out->width(); ++px)
            if (src.bitsPerPixel() == 24 ? lock.maskRow(py)[px] != 0 : getBit(lock.maskRow(py), px) != 0) {
                b = {std::min(b.left, px), std::min(b.top, py), std::max(b.right, px + 1), std::max(b.bottom, py + 1)};
            }
    if (b.right <= b.left)
        return nullptr;
    return out->crop(b);
}

TEST(RotateImage, MatchesTheLiteralDefinition)
{
    int seed = 1;
    for (int depth : {1, 4, 8, 24})
        for (bool masked : {false, true})
            for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{17, 9}, std::pair{31, 40}})
                for (int degrees : {0, 1, 30, 45, 89, 91, 137, 200, 300, 359}) {
                    auto src = makePatternImage(w, h, depth, uint32_t(seed++), masked);
                    auto want = referenceRotate(*src, degrees);
                    auto have = RotateImage(*src, degrees);
                    // Both must agree on whether any pixel is opaque before their bytes are
                    // compared.
                    ASSERT_EQ(bool(have), bool(want)) << depth << " " << w << "x" << h << " " << degrees;
                    if (want) {
                        EXPECT_TRUE(sameImage(*have, *want))
                            << depth << " mask " << masked << " " << w << "x" << h << " " << degrees;
                    }
                }
}

TEST(RotateImage, ZeroDegreesAddsAnOpaqueMask)
{
    for (int depth : {8, 24}) {
        auto src = makePatternImage(9, 5, depth, 2);
        // Zero degrees keeps the colours and adds a fully opaque mask.
        auto out = RotateImage(*src, 0);
        ASSERT_TRUE(out);
        EXPECT_TRUE(testing::sameColors(*out, *src));
        ASSERT_TRUE(out->hasMask());
        EXPECT_EQ(out->maskState(), MaskState::Opaque);
    }
}

TEST(RotateImage, OpaqueInteriorStaysExactlyOpaque)
{
    // Bilinear weights sum to one; a truncated 254.99999 would show as 254.
    auto src = filledRgb(40, 30, 255, 7, 200);
    for (int degrees : {30, 45, 73, -17}) {
        auto out = RotateImage(*src, degrees);
        ASSERT_TRUE(out);
        const auto rgb = testing::toRgb(*out);
        const auto opacity = testing::toOpacity(*out);
        // The 21 x 21 block around the centre lies well inside the rotated source, so it must be
        // fully opaque; anywhere else, every visible pixel, even a partly opaque one, must keep
        // the exact colour.
        const int cx = out->width() / 2, cy = out->height() / 2;
        for (int y = cy - 10; y <= cy + 10; ++y)
            for (int x = cx - 10; x <= cx + 10; ++x)
                ASSERT_EQ(opacity[size_t(y * out->width() + x)], 255) << degrees << " at " << x << "," << y;
        for (size_t i = 0; i < opacity.size(); ++i) {
            if (opacity[i] != 0) {
                ASSERT_EQ(rgb[3 * i], 255) << degrees;
                ASSERT_EQ(rgb[3 * i + 1], 7) << degrees;
                ASSERT_EQ(rgb[3 * i + 2], 200) << degrees;
            }
        }
    }
}

TEST(RotateImage, FortyFiveDegreesLeavesCornersTransparent)
{
    // A pattern with a uniform 5 x 5 patch around its centre.
    auto src = makePatternImage(21, 21, 24, 4);
    {
        ImageLock lock(*src);
        for (int y = 8; y <= 12; ++y)
            for (int x = 8; x <= 12; ++x) {
                lock.row(y)[3 * x] = 9;
                lock.row(y)[3 * x + 1] = 99;
                lock.row(y)[3 * x + 2] = 199;
            }
    }
    auto out = RotateImage(*src, 45);
    ASSERT_TRUE(out);
    const int w = out->width(), h = out->height();
    const auto opacity = testing::toOpacity(*out);
    // The corners of the bounding box of a square turned 45 degrees lie outside the square.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
        EXPECT_EQ(opacity[size_t(y * w + x)], 0) << x << "," << y;
    const auto rgb = testing::toRgb(*out);
    // The centre pixel maps back onto the middle of the uniform patch, so all of its neighbours
    // share its colour.
    const size_t c = size_t((h / 2) * w + w / 2);
    EXPECT_EQ(opacity[c], 255);
    EXPECT_EQ(rgb[3 * c], 9);
    EXPECT_EQ(rgb[3 * c + 1], 99);
    EXPECT_EQ(rgb[3 * c + 2], 199);
}

TEST(RotateImage, TransparentPixelsDoNotBleed)
{
    // Left half opaque red, right half transparent green: every visible
    // result pixel must be pure red.
    auto src = filledRgb(20, 12, 255, 0, 0);
    src->createMask();
    {
        ImageLock lock(*src);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) {
                lock.maskRow(y)[x] = x < 10 ? 255 : 0;
                if (x >= 10)
                    lock.row(y)[3 * x + 1] = 255;
            }
    }
    auto out = RotateImage(*src, 33);
    ASSERT_TRUE(out);
    const auto rgb = testing::toRgb(*out);
    const auto opacity = testing::toOpacity(*out);
    for (size_t i = 0; i < opacity.size(); ++i) {
        if (opacity[i] != 0) {
            ASSERT_TRUE(rgb[3 * i] == 255 && rgb[3 * i + 1] == 0 && rgb[3 * i + 2] == 0) << i;
        }
    }
}

TEST(RotateImage, IndexedImagesKeepPaletteAndIndices)
{
    for (int depth : {1, 4, 8}) {
        auto src = makePatternImage(17, 11, depth, 9, true);
        auto out = RotateImage(*src, 30);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->bitsPerPixel(), depth);
        ASSERT_TRUE(out->hasMask());
        ConstImageLock in(*src), lock(*out);
        EXPECT_TRUE(std::equal(in.palette(), in.palette() + src->paletteSize(), lock.palette()));
        // The result may use only the indices the source used, plus 0 where no source pixel lands.
        std::set<int> used;
        for (int y = 0; y < src->height(); ++y)
            for (int x = 0; x < src->width(); ++x)
                used.insert(getIndex(in.row(y), x, depth));
        used.insert(0); // uncovered pixels
        for (int y = 0; y < out->height(); ++y)
            for (int x = 0; x < out->width(); ++x)
                ASSERT_TRUE(used.count(getIndex(lock.row(y), x, depth))) << depth;
    }
}

TEST(RotateImage, TrimsToOpaquePixelsOrGivesNone)
{
    auto src = filledRgb(20, 20, 1, 2, 3);
    src->createMask();
    EXPECT_TRUE(testing::givesNone(RotateImage(*src, 30), ResultCode::Ok)); // nothing opaque
    {
        ImageLock lock(*src);
        for (int y = 8; y < 11; ++y)
            for (int x = 5; x < 9; ++x)
                lock.maskRow(y)[x] = 255;
    }
    // With only a 4 x 3 opaque block at x 5 .. 8, y 8 .. 10, a zero-degree rotation trims to
    // exactly that block.
    auto out = RotateImage(*src, 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 4);
    EXPECT_EQ(out->height(), 3);
    EXPECT_EQ(out->maskState(), MaskState::Opaque);
}

TEST(RotatePlacement, KeepsTheCentre)
{
    // Reading the arguments as position, old size and new size: the centre 10 + 100 / 2 = 60 less
    // half the new width, 25, gives 35, and 20 + 50 / 2 - 100 / 2 gives -5.
    const Placement p = keepCentre(10, 20, 100, 50, 50, 100);
    EXPECT_EQ(p.left, 35);
    EXPECT_EQ(p.top, -5);
}

} // namespace
} // namespace quill
