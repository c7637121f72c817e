// Every colour routine on 1/4/8/24-bit sources, with and without a mask: the
// source stays as it was, the result has the promised depth and size, the
// source's opacity (as opaque / transparent), and an abort gives nothing.
#include <gtest/gtest.h>

#include <functional>

#include "processing/bitmap_convert.h"
#include "processing/color_convert.h"
#include "processing/fixed_palettes.h"
#include "processing/indexed_convert.h"
#include "processing/palette_mapping.h"
#include "processing/pattern_dither.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using Routine = std::function<ImageResult(const RasterImage&, const Callbacks&)>;

// Binds fixed options into the Routine signature, passing nullptr as the third argument.
Routine indexedRoutine(IndexedOptions options)
{
    return [options](const RasterImage& image, const Callbacks& callbacks) {
        return ConvertToIndexedWith(image, options, nullptr, callbacks);
    };
}

// Binds a bitmap method into the Routine signature, with the constant 100 as the third argument.
Routine bitmapRoutine(BitmapMethod method)
{
    return [method](const RasterImage& image, const Callbacks& callbacks) {
        return ConvertToBitmap(image, method, 100, callbacks);
    };
}

// One row of the matrix: a label, the routine, and the depth its result must have for a given
// source depth.
struct RoutineCase {
    const char* name;
    Routine run;
    // For names starting with "adaptive", 0 instead means the depth is only bounded by 8 bits.
    int (*resultDepth)(int sourceDepth); // 0: no result expected
};

// There are fourteen routines; with four depths and two mask states, the first test runs 112
// cases.
const RoutineCase kRoutines[] = {
    {"full colour", ConvertToFullColor, [](int d) { return d == 24 ? 0 : 24; }},
    {"grayscale", ConvertToGrayscale, [](int) { return 8; }},
    {"invert", InvertColors, [](int d) { return d; }},
    {"bitmap threshold", bitmapRoutine(BitmapMethod::Threshold), [](int d) { return d == 1 ? 0 : 1; }},
    {"bitmap diffusion", bitmapRoutine(BitmapMethod::ErrorDiffusion), [](int d) { return d == 1 ? 0 : 1; }},
    {"bitmap pattern", bitmapRoutine(BitmapMethod::PatternDither), [](int d) { return d == 1 ? 0 : 1; }},
    {"pattern 8", PatternDither8, [](int) { return 4; }},
    {"pattern 216", PatternDither216, [](int) { return 8; }},
    {"map to Extended256",
     [](const RasterImage& image, const Callbacks& callbacks) {
         return MapToPalette(image, 256, Extended256.data(), true, callbacks);
     },
     [](int) { return 8; }},
    {"adaptive 256", indexedRoutine(IndexedOptions(PaletteKind::Adaptive, 256, DitherKind::Diffusion)),
     [](int) { return 0; }}, // depth depends on the colours; checked below as indexed
    {"adaptive 16", indexedRoutine(IndexedOptions(PaletteKind::Adaptive, 16, DitherKind::None)), [](int) { return 0; }},
    {"uniform 8", indexedRoutine(IndexedOptions(PaletteKind::Uniform, 8, DitherKind::Diffusion)),
     [](int) { return 4; }},
    {"extended 256", indexedRoutine(IndexedOptions(PaletteKind::ExtendedUniform, 256, DitherKind::None)),
     [](int) { return 8; }},
    {"web pattern", indexedRoutine(IndexedOptions(PaletteKind::Web, 216, DitherKind::Pattern)), [](int) { return 8; }},
};

TEST(ColourRoutines, EveryDepthWithAndWithoutMask)
{
    for (const RoutineCase& routine : kRoutines)
        for (int depth : {1, 4, 8, 24})
            for (bool masked : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << routine.name << " on " << depth << "-bit" << (masked ? " with mask" : ""));
                // The source is 13 x 7 and is cloned first, so any write the routine makes to it
                // shows up in the comparison.
                auto source = testing::makePatternImage(13, 7, depth, 3, masked);
                auto before = source->clone();
                auto result = routine.run(*source, {});
                EXPECT_EQ(result.code, ResultCode::Ok);
                EXPECT_TRUE(testing::sameImage(*source, *before)) << "the source changed";
                // A lock count of 0 means the routine released every pixel lock it took; this is
                // checked again after the abort.
                EXPECT_EQ(source->pixelLockCount(), 0);
                // rfind at position 0 is a prefix test.
                const bool adaptive = std::string(routine.name).rfind("adaptive", 0) == 0;
                const int want = routine.resultDepth(depth);
                // For the other routines, 0 means the routine declines, as full colour does on
                // 24-bit input or a bitmap routine on 1-bit input, and it must return no image
                // with code Ok.
                if (!adaptive && want == 0) {
                    EXPECT_FALSE(result);
                    continue;
                }
                ASSERT_TRUE(result);
                if (adaptive)
                    EXPECT_LE(result->bitsPerPixel(), 8);
                else
                    EXPECT_EQ(result->bitsPerPixel(), want);
                EXPECT_EQ(result->width(), 13);
                EXPECT_EQ(result->height(), 7);
                EXPECT_EQ(result->hasMask(), masked);
                auto opacity = testing::toOpacity(*source);
                auto resultOpacity = testing::toOpacity(*result);
                // Results may store bit masks, so opacity is compared only as zero against
                // nonzero.
                for (size_t i = 0; i < opacity.size(); ++i)
                    EXPECT_EQ(resultOpacity[i] != 0, opacity[i] != 0) << "pixel " << i;
                // Only the full colour result is required to keep the exact colours.
                if (std::string(routine.name) == "full colour") {
                    EXPECT_TRUE(testing::sameColors(*result, *source));
                }

                // An abort that answers true at its first poll must give no image, code Aborted,
                // and a source with no locks held.
                const Callbacks stop{[] { return true; }, {}};
                const ImageResult stopped = routine.run(*source, stop);
                EXPECT_FALSE(stopped);
                EXPECT_EQ(stopped.code, ResultCode::Aborted);
                EXPECT_EQ(source->pixelLockCount(), 0);
            }
}

// A 4-row source must report progress once per row, 1 to 4 against a total of 4. Routines that
// return no image here, such as full colour on 24-bit input, are skipped.
TEST(ColourRoutines, ReportProgressPerRowUpToTheHeight)
{
    auto source = testing::makePatternImage(5, 4, 24);
    for (const RoutineCase& routine : kRoutines) {
        std::vector<int> rows;
        const Callbacks callbacks{{}, [&](int32_t done, int32_t total) {
                                      EXPECT_EQ(total, 4);
                                      rows.push_back(done);
                                  }};
        if (!routine.run(*source, callbacks))
            continue;
        EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4})) << routine.name;
    }
}

} // namespace
} // namespace quill
