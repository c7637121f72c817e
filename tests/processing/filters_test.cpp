/*
 * Checks the convolution and emboss filters on gray and 24-bit images. ApplyKernel takes filter
 * numbers 1 to 4 and refuses other numbers with Internal and other colour modes with ColorMode. It
 * turns transparent pixels black without letting them affect their neighbours, and it reports
 * progress per row so that an abort can stop it. Emboss shades each pixel by the dot product of
 * its surface normal with a light given by azimuth and elevation. It works on a whole image or on
 * a rectangle, and flat areas get a level set by the light alone.
 */
#include "processing/filters.h"

#include <gtest/gtest.h>
#include <vector>

#include "tests/processing/gray_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::makeGrayImage;
using testing::makePatternImage;
using testing::sameImage;

// Concatenates rowBytes() raw bytes of each row, top row first.
std::vector<uint8_t> levels(const RasterImage& image)
{
    std::vector<uint8_t> out;
    ConstImageLock lock(image);
    for (int y = 0; y < image.height(); ++y)
        out.insert(out.end(), lock.row(y), lock.row(y) + image.rowBytes());
    return out;
}

TEST(ApplyKernel, UniformImagesAreUnchanged)
{
    for (int filter = 1; filter <= 4; ++filter)
        for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{9, 6}}) {
            // The channel values 40, 110 and 180 repeat across every row, so all pixels share one
            // colour; sizes down to 1 x 1 exercise the edge handling.
            auto rgb = RasterImage::make(w, h, 24);
            {
                ImageLock lock(*rgb);
                for (int y = 0; y < h; ++y)
                    for (int i = 0; i < 3 * w; ++i)
                        lock.row(y)[i] = uint8_t(40 + 70 * (i % 3));
            }
            auto out = ApplyKernel(*rgb, filter);
            ASSERT_TRUE(out);
            EXPECT_TRUE(sameImage(*out, *rgb)) << filter << " " << w << "x" << h;
            auto g = makeGrayImage(w, h, std::vector<uint8_t>(size_t(w * h), 77));
            // A flat gray plane must also come back unchanged for every filter.
            EXPECT_TRUE(sameImage(*ApplyKernel(*g, filter), *g)) << filter << " " << w << "x" << h;
        }
}

TEST(ApplyKernel, SpikeResponses)
{
    // A single 255 in the middle of a 5 x 5 black image; rows of the 3 x 3
    // centre after each filter.
    std::vector<uint8_t> spike(25, 0);
    // Index 12 is the centre of the 5 x 5 image.
    spike[12] = 255;
    struct Case {
        int filter;
        std::vector<uint8_t> centre;
    };
    // Sums are rounded by adding half the divisor before dividing, then clamped to 0..255, as the
    // worked lines show.
    const Case cases[] = {
        {1, {0, 0, 0, 0, 255, 0, 0, 0, 0}},       // (-255 + 2) / 4 = -63 -> 0; 510 -> 255
        {2, {0, 0, 0, 0, 255, 0, 0, 0, 0}},       //
        {3, {0, 32, 0, 32, 128, 32, 0, 32, 0}},   // (255 + 4) / 8, (1020 + 4) / 8
        {4, {26, 26, 26, 26, 51, 26, 26, 26, 26}} // (255 + 5) / 10, (510 + 5) / 10
    };
    for (const Case& c : cases) {
        auto out = ApplyKernel(*makeGrayImage(5, 5, spike), c.filter);
        ASSERT_TRUE(out);
        const auto have = levels(*out);
        std::vector<uint8_t> centre;
        for (int y = 1; y <= 3; ++y)
            for (int x = 1; x <= 3; ++x)
                centre.push_back(have[size_t(y * 5 + x)]);
        EXPECT_EQ(centre, c.centre) << c.filter;
    }
}

TEST(ApplyKernel, OpaqueMaskGivesTheSameColoursAsNoMask)
{
    // The masked path evaluates every tap by the definition; without a mask
    // rows take the vectorised path. Both must agree.
    for (int filter = 1; filter <= 4; ++filter) {
        auto plain = makePatternImage(23, 9, 24, uint32_t(filter));
        auto masked = plain->clone();
        masked->createMask();
        {
            ImageLock lock(*masked);
            // A 24-bit image's mask holds one byte per pixel, so 23 * 9 bytes cover it; an all-255
            // mask must give the same colours as no mask.
            std::fill(lock.mask(), lock.mask() + 23 * 9, uint8_t(255));
        }
        auto a = ApplyKernel(*plain, filter);
        auto b = ApplyKernel(*masked, filter);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(testing::sameColors(*a, *b)) << filter;
    }
}

TEST(ApplyKernel, TransparentPixelsGoBlackAndDoNotBleed)
{
    auto image = makeGrayImage(5, 5, std::vector<uint8_t>(25, 100));
    image->createMask();
    {
        ImageLock lock(*image);
        std::fill(lock.mask(), lock.mask() + 5, uint8_t(0xFF)); // one byte per row
        // 0xDF clears only bit 0x20, the third from the top, which is pixel 2, because pixels are
        // packed from the most significant bit.
        lock.maskRow(2)[0] = 0xDF;                              // pixel (2, 2) transparent ...
        lock.row(2)[2] = 255;                                   // ... and bright
    }
    for (int filter = 1; filter <= 4; ++filter) {
        auto out = ApplyKernel(*image, filter);
        ASSERT_TRUE(out);
        auto have = levels(*out);
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(have[size_t(i)], i == 12 ? 0 : 100) << filter << " at " << i;
        EXPECT_TRUE(out->hasMask());
    }
}

TEST(ApplyKernel, RefusesOtherModesUnknownFiltersAndAborts)
{
    // The 8-bit and 1-bit pattern images are refused with ColorMode.
    EXPECT_EQ(ApplyKernel(*makePatternImage(4, 4, 8), 1).code, ResultCode::ColorMode);
    EXPECT_EQ(ApplyKernel(*makePatternImage(4, 4, 1), 1).code, ResultCode::ColorMode);
    auto rgb = makePatternImage(4, 6, 24);
    for (int bad : {0, 5})
        EXPECT_EQ(ApplyKernel(*rgb, bad).code, ResultCode::Internal);

    Callbacks callbacks;
    int rows = 0;
    callbacks.progress = [&](int done, int total) {
        EXPECT_EQ(total, 6);
        rows = done;
    };
    // The abort check reads the row count last reported by progress, so the filter stops once two
    // rows of six are done.
    callbacks.abort = [&] { return rows == 2; };
    const ImageResult stopped = ApplyKernel(*rgb, 3, callbacks);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(stopped.code, ResultCode::Aborted);
}

TEST(Emboss, FlatImagesTakeTheLightsHeight)
{
    struct Case {
        int azimuth, elevation;
        uint8_t background;
    };
    // On a flat image every pixel gets 255 times the sine of the elevation: 255 * sin 45 = 180.3,
    // giving 180, then 255 at 90 and 0 at 0, whatever the azimuth.
    for (const Case& c : {Case{0, 45, 180}, Case{200, 90, 255}, Case{90, 0, 0}}) {
        auto out = Emboss(*makeGrayImage(6, 5, std::vector<uint8_t>(30, 93)), c.azimuth, c.elevation);
        ASSERT_TRUE(out);
        EXPECT_EQ(levels(*out), std::vector<uint8_t>(30, c.background)) << c.azimuth << "," << c.elevation;
    }
}

TEST(Emboss, ShadesEdgesFromTheLight)
{
    // Left column 100, rest 0. Light at azimuth 0, elevation 45: L = (180, 0, 180).
    // Centre: Nx = 300, Ny = 0; N.L = 510 * 180 + 300 * 180 = 145800;
    // |N| = sqrt(300^2 + 510^2) = 591.69...; 145800 / 591.69 = 246.4 -> 246.
    auto out = Emboss(*makeGrayImage(3, 3, {100, 0, 0, 100, 0, 0, 100, 0, 0}), 0, 45);
    // Only the centre differs; every border pixel comes out at the flat value 180.
    EXPECT_EQ(levels(*out), (std::vector<uint8_t>{180, 180, 180, 180, 246, 180, 180, 180, 180}));

    // Elevation 90: no sideways light, so any slope is darker than flat.
    auto steep = Emboss(*makeGrayImage(3, 3, {100, 0, 0, 100, 0, 0, 100, 0, 0}), 0, 90);
    // With the light straight above, the flat value is 255, and any tilt of the normal lowers it.
    EXPECT_LT(levels(*steep)[4], 255);

    // Lit from the other side, the slope faces away and goes black.
    auto away = Emboss(*makeGrayImage(3, 3, {255, 0, 0, 255, 0, 0, 255, 0, 0}), 180, 0);
    // At elevation 0 the light is fully sideways, and the slope facing away comes out at 0.
    EXPECT_EQ(levels(*away)[4], 0);
}

TEST(Emboss, NarrowImagesAndRegions)
{
    // An image 2 pixels wide comes out flat at 180 in all 42 bytes of its 24-bit rows.
    auto narrow = Emboss(*makePatternImage(2, 7, 24), 30, 45);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(levels(*narrow), std::vector<uint8_t>(42, 180));

    auto src = makePatternImage(12, 10, 24, 3, true);
    auto whole = Emboss(*src, 120, 30);
    const Rect region{3, 2, 9, 7};
    // With a region, pixels inside it match the whole-image result, pixels outside keep the
    // source, and the source's mask survives.
    auto part = Emboss(*src, 120, 30, &region);
    ASSERT_TRUE(whole && part);
    const auto w = testing::toRgb(*whole), p = testing::toRgb(*part), s = testing::toRgb(*src);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 3 && x < 9 && y >= 2 && y < 7;
            for (int c = 0; c < 3; ++c) {
                const size_t i = size_t((y * 12 + x) * 3 + c);
                ASSERT_EQ(p[i], inside ? w[i] : s[i]) << x << "," << y;
            }
        }
    EXPECT_TRUE(part->hasMask());

    // A 4-bit image is refused with no image and code ColorMode.
    const ImageResult refused = Emboss(*makePatternImage(4, 4, 4), 0, 45);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.code, ResultCode::ColorMode);
}

} // namespace
} // namespace quill
