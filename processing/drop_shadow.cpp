/*
 * Builds a drop shadow for a 24-bit selection in three steps that must run in order.
 * BuildShadowWorkingSet copies the selection's mask once into a shape plane with a zero border.
 * UpdateShadow fills the shadow image with the colour, blurs the shape into its mask with a
 * separable Gaussian, scales it by the opacity and rebuilds the two-layer stack. ComposeShadow
 * renders that stack over the union of the selection and the shadow's inked area. The working set
 * keeps the shape, shadow image, offsets and stack between calls, and AddDropShadow runs all three
 * steps once.
 */
#include "processing/drop_shadow.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "processing/pixel_math.h"

namespace quill {

void ShadowOptions::clamp()
{
    // The colour channels must fit a byte because UpdateShadow casts them straight to uint8_t.
    red = std::clamp(red, 0, 255);
    green = std::clamp(green, 0, 255);
    blue = std::clamp(blue, 0, 255);
    // The offset bound equals kOrigin, so kOrigin + offset is never negative on the stack.
    xOffset = std::clamp(xOffset, -kMaxOffset, kMaxOffset);
    yOffset = std::clamp(yOffset, -kMaxOffset, kMaxOffset);
    opacity = std::clamp(opacity, 0, 100);
    softness = std::clamp(softness, 0, kMaxSoftness);
}

BlurWindow GaussianWindow(int width)
{
    // half is a real number. Width 5 gives half 2.5, so the taps at d = -2 ... 2 all count, and
    // the outermost weighs exp(-2 × 0.64), about 0.28.
    const double half = width / 2.0;
    return {width, [half](double d) {
                if (half <= 0) // no width: the centre tap alone
                    return d == 0 ? 1.0 : 0.0;
                const double t = d / half;
                return std::abs(d) <= half ? std::exp(-2 * t * t) : 0.0;
            }};
}

std::vector<double> windowTaps(const BlurWindow& window)
{
    // Example: support 10 and support 11 both give r = 5, so 11 taps. Support 0 gives a single tap
    // at d = 0.
    const int r = std::max(0, window.support / 2); // ceil((support - 1) / 2) for support >= 1
    std::vector<double> taps(size_t(2 * r + 1));
    for (int j = 0; j <= 2 * r; ++j)
        taps[size_t(j)] = window.weight(double(j - r));
    return taps;
}

namespace {

// One pass along lines: count lines of length samples, sample i of line k at
// k * lineStep + i * sampleStep.
void blurLines(const uint8_t* source, uint8_t* result, int length, int count, int sampleStep, int lineStep,
               const BlurWindow& window)
{
    const std::vector<double> taps = windowTaps(window);
    const int n = int(taps.size());
    const int r = n / 2;
    // Each table is built once per call, so the inner loop below only does lookups. total is the
    // untruncated sum of the weights and is used to divide by.
    std::vector<std::array<int, 256>> tables(static_cast<size_t>(n));
    double total = 0;
    for (int j = 0; j < n; ++j) {
        for (int v = 0; v < 256; ++v)
            tables[size_t(j)][size_t(v)] = std::clamp(int(truncTolerant(v * taps[size_t(j)])), 0, 255);
        total += taps[size_t(j)];
    }
    // One scratch line, padded by r samples on each side and reused for every line, so edge
    // outputs see the edge sample several times.
    std::vector<uint8_t> line(size_t(length + 2 * r));
    for (int k = 0; k < count; ++k) {
        const uint8_t* in = source + size_t(k) * size_t(lineStep);
        uint8_t* out = result + size_t(k) * size_t(lineStep);
        // The line with its edge samples repeated r times on both sides.
        for (int i = 0; i < length + 2 * r; ++i)
            line[size_t(i)] = in[size_t(std::clamp(i - r, 0, length - 1)) * size_t(sampleStep)];
        for (int i = 0; i < length; ++i) {
            int sum = 0;
            for (int j = 0; j < n; ++j)
                sum += tables[size_t(j)][line[size_t(i + j)]];
            out[size_t(i) * size_t(sampleStep)] = total > 0 ? clampToByte(sum / total) : 0;
        }
    }
}

} // namespace

void SeparableWindowBlur(const uint8_t* source, uint8_t* result, int width, int height, int pixelStep, int rowStep,
                         const BlurWindow& horizontal, const BlurWindow& vertical)
{
    // An empty plane returns without writing to result.
    if (width <= 0 || height <= 0)
        return;
    // The plane is first packed to one byte per sample, so both passes work on a dense width ×
    // height buffer whatever steps the caller uses. Because all of source is read before result is
    // written, the two may be the same buffer.
    std::vector<uint8_t> between(size_t(width) * size_t(height));
    std::vector<uint8_t> packed(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            packed[size_t(y) * size_t(width) + size_t(x)] =
                source[size_t(y) * size_t(rowStep) + size_t(x) * size_t(pixelStep)];
    // Rows are lines of width samples one apart, starting width apart. Columns are lines of height
    // samples width apart, starting one apart. The column pass writes back into packed, which is
    // no longer needed.
    blurLines(packed.data(), between.data(), width, height, 1, width, horizontal);
    blurLines(between.data(), packed.data(), height, width, width, 1, vertical);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result[size_t(y) * size_t(rowStep) + size_t(x) * size_t(pixelStep)] =
                packed[size_t(y) * size_t(width) + size_t(x)];
}

namespace {

constexpr int kMargin = 55;  // blur room around the shape
constexpr int kOrigin = 100; // the shadow's place in the stack for offset 0
// With both offsets at 0, the shape, which starts kMargin into the shadow image at kOrigin, lines
// up exactly with the selection placed here.
constexpr int kSelectionAt = kOrigin + kMargin;

} // namespace

std::unique_ptr<ShadowWorkingSet> BuildShadowWorkingSet(const RasterImage& selection)
{
    // Empty selections and those that are not 24-bit get no working set.
    if (selection.isEmpty() || selection.bitsPerPixel() != 24)
        return nullptr;
    std::unique_ptr<ShadowWorkingSet> set(new ShadowWorkingSet(selection));
    const int w = selection.width() + 2 * kMargin;
    const int h = selection.height() + 2 * kMargin;
    // The shadow image is kMargin larger on every side: a 100 × 50 selection gives 210 × 160.
    if (!set->shadow_.create(w, h, 24) || !set->shadow_.createMask())
        return nullptr;
    set->shape_.assign(size_t(w) * size_t(h), 0);
    ConstImageLock lock(selection);
    for (int y = 0; y < selection.height(); ++y) {
        uint8_t* row = set->shape_.data() + size_t(y + kMargin) * size_t(w) + kMargin;
        // A row without a mask counts as fully opaque (255). Otherwise its mask bytes become the
        // shape's opacity.
        if (const uint8_t* mask = lock.maskRow(y))
            std::copy_n(mask, selection.width(), row);
        else
            std::fill_n(row, selection.width(), uint8_t(255));
    }
    return set;
}

void UpdateShadow(ShadowWorkingSet& set, const ShadowOptions& given)
{
    // The options are clamped on a copy, so the caller's values stay as given and every later use
    // sees in-range values.
    ShadowOptions options = given;
    options.clamp();
    const int w = set.shadow_.width();
    const int h = set.shadow_.height();
    ImageLock lock(set.shadow_);
    uint8_t* pixels = lock.pixels();
    // Every shadow pixel holds the one colour; only the mask carries the shape.
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        pixels[3 * i] = uint8_t(options.red);
        pixels[3 * i + 1] = uint8_t(options.green);
        pixels[3 * i + 2] = uint8_t(options.blue);
    }
    uint8_t* mask = lock.mask();
    // Softness 0 skips the blur and copies the shape unchanged.
    if (options.softness > 0) {
        const BlurWindow window = GaussianWindow(options.softness);
        SeparableWindowBlur(set.shape_.data(), mask, w, h, 1, w, window, window);
    } else {
        std::copy(set.shape_.begin(), set.shape_.end(), mask);
    }
    // The opacity scales the mask with truncating integer division: 200 at 50 percent becomes 100,
    // and 255 becomes 127.
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
        mask[i] = uint8_t(std::clamp(mask[i] * options.opacity / 100, 0, 255));

    set.xOffset_ = options.xOffset;
    set.yOffset_ = options.yOffset;
    // The stack is rebuilt on every update with kOrigin of room on each side. The shadow is added
    // first, then the selection at kSelectionAt.
    set.stack_.init(w + 2 * kOrigin, h + 2 * kOrigin);
    set.stack_.addImage(set.shadow_, int16_t(kOrigin + set.xOffset_), int16_t(kOrigin + set.yOffset_));
    set.stack_.addImage(set.selection_, int16_t(kSelectionAt), int16_t(kSelectionAt));
}

ShadowedSelection ComposeShadow(ShadowWorkingSet& set)
{
    // The shadow's non-zero part, in stack coordinates (right/bottom exclusive).
    Rect ink{set.shadow_.width(), set.shadow_.height(), 0, 0};
    {
        // ink starts inverted (left = width, right = 0), so any non-zero mask byte narrows it;
        // with none, left stays ≥ right.
        ConstImageLock lock(set.shadow_);
        for (int y = 0; y < set.shadow_.height(); ++y) {
            const uint8_t* m = lock.maskRow(y);
            for (int x = 0; x < set.shadow_.width(); ++x)
                if (m[x])
                    ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                           std::max(ink.bottom, y + 1)};
        }
    }
    // An empty shadow gives no image. So does a stack that UpdateShadow has not filled with its
    // two layers.
    if (ink.left >= ink.right || set.stack_.count() != 2)
        return {};
    // Example: a 100 × 50 selection with no blur and offset (10, 5). The ink spans 55..155 ×
    // 55..105, shifted by sx = 110, sy = 105 to 165..265 × 160..210. United with the selection's
    // 155..255 × 155..205, this gives 155..265 × 155..210, a 110 × 55 image with dx = dy = 0.
    const int sx = kOrigin + set.xOffset_;
    const int sy = kOrigin + set.yOffset_;
    const Rect all{std::min(ink.left + sx, kSelectionAt), std::min(ink.top + sy, kSelectionAt),
                   std::max(ink.right + sx, kSelectionAt + set.selection_.width()),
                   std::max(ink.bottom + sy, kSelectionAt + set.selection_.height())};
    auto image = RasterImage::make(all.right - all.left, all.bottom - all.top, 24);
    if (!image || !image->createMask())
        return {};
    {
        ImageLock lock(*image);
        // The rectangle is passed with its right and bottom edges made inclusive.
        set.stack_.render(Rect{all.left, all.top, all.right - 1, all.bottom - 1}, lock.pixels(), image->rowBytes(),
                          lock.mask(), image->maskRowBytes());
    }
    // dx and dy are the union's top-left relative to the selection's place, for example -20 when
    // the shadow reaches 20 pixels further left.
    return {std::move(image), all.left - kSelectionAt, all.top - kSelectionAt};
}

ShadowedSelection AddDropShadow(const RasterImage& selection, const ShadowOptions& options)
{
    // A null working set (wrong mode, or an allocation failure) gives an empty result.
    auto set = BuildShadowWorkingSet(selection);
    if (!set)
        return {};
    UpdateShadow(*set, options);
    return ComposeShadow(*set);
}

} // namespace quill
