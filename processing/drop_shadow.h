// Drop shadow: a soft, offset copy of a 24-bit floating selection's shape in
// one colour, drawn behind it, the selection growing to hold it.
//
// The working set is built once per dialog and recomputed after every change
// of the settings, so a preview costs one blur:
//
//     shadow image (w + 110) x (h + 110): the shadow colour everywhere; its
//       mask is the selection's shape placed at (55, 55), blurred and scaled
//       by the opacity (the 55-pixel margin holds the widest blur);
//     layer stack: the shadow image at (100 + X, 100 + Y) under the
//       selection at (155, 155), so offsets of -100 ... 100 stay on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/layer_stack.h"
#include "core/raster_image.h"

namespace quill {

// The settings of a drop shadow (the "Add Drop Shadow" dialog's values).
struct ShadowOptions {
    static constexpr int kMaxOffset = 100;
    static constexpr int kMaxSoftness = 55;

    int red = 0, green = 0, blue = 0; // 0 ... 255
    int xOffset = 0, yOffset = 0;     // -100 ... 100
    int opacity = 50;                 // percent
    int softness = 10;                // blur width in pixels, 0 ... 55

    // Every value forced into its range.
    void clamp();
};

// A blur window: weight(d) for a tap at distance d from the centre, and the
// width it spans.
struct BlurWindow {
    int support = 0;
    std::function<double(double)> weight;
};

// exp(-2 (d / (s/2))^2) for |d| <= s/2, else 0, spanning s (s/2 a real
// number, so odd widths are centred too).
BlurWindow GaussianWindow(int width);

// The weights of a window's 2r + 1 taps, r = ceil((support - 1) / 2): tap j
// weighs window(j - r). Softness 10 gives 11 taps, the outermost exp(-2).
std::vector<double> windowTaps(const BlurWindow& window);

// Blurs a byte plane into another of the same layout (pixelStep bytes from
// one sample to the next, rowStep from one row to the next), first along
// rows, then along columns. Every tap multiplies through its own 256-entry
// table of trunc(v * weight), so a tap costs one lookup; each output is
// trunc(sum of the taps' entries / sum of the weights), clamped to 0 ... 255
// (0 when the weights add up to 0). Samples beyond the edges repeat the edge.
void SeparableWindowBlur(const uint8_t* source, uint8_t* result, int width, int height, int pixelStep, int rowStep,
                         const BlurWindow& horizontal, const BlurWindow& vertical);

struct ShadowedSelection {
    std::unique_ptr<RasterImage> image; // null: the shadow is empty (e.g. opacity 0)
    int dx = 0;                         // where the result's origin lies relative to the selection's
    int dy = 0;
};

// What a shadow dialog works on: built once per dialog, updated after every
// change of the settings (a preview costs one blur), composed at the end.
class ShadowWorkingSet {
public:
    ShadowWorkingSet(const ShadowWorkingSet&) = delete;
    ShadowWorkingSet& operator=(const ShadowWorkingSet&) = delete;

    const RasterImage& shadowImage() const { return shadow_; }
    // The shadow under the selection, as last updated (for previews).
    const LayerStack& layers() const { return stack_; }

private:
    friend std::unique_ptr<ShadowWorkingSet> BuildShadowWorkingSet(const RasterImage& selection);
    friend void UpdateShadow(ShadowWorkingSet& set, const ShadowOptions& options);
    friend ShadowedSelection ComposeShadow(ShadowWorkingSet& set);

    explicit ShadowWorkingSet(const RasterImage& selection) : selection_(selection) {}

    const RasterImage& selection_;
    RasterImage shadow_;
    std::vector<uint8_t> shape_; // the selection's opacity at (55, 55), zero around
    LayerStack stack_;
    int xOffset_ = 0;
    int yOffset_ = 0;
};

// Null unless the selection is 24-bit (and on allocation failure). The
// selection must outlive the working set.
std::unique_ptr<ShadowWorkingSet> BuildShadowWorkingSet(const RasterImage& selection);

// Recomputes the shadow for the settings: colour, blur (or a plain copy of
// the shape at softness 0), opacity m * p / 100, position.
void UpdateShadow(ShadowWorkingSet& set, const ShadowOptions& options);

// The selection composited over its shadow, cut to the union of the
// selection and the shadow's non-zero part: a 24-bit image with a byte mask.
// dx, dy (negative when the shadow reaches left or above) move the
// selection's rectangle so that its own pixels stay in place. No image for
// an empty shadow.
ShadowedSelection ComposeShadow(ShadowWorkingSet& set);

// One shadow, for callers without a preview.
ShadowedSelection AddDropShadow(const RasterImage& selection, const ShadowOptions& options);

} // namespace quill
