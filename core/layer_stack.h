// ImageLayer and LayerStack: positioned images composited into one picture.
//
// The stack is bottom (index 0) to top. composite() applies the Porter-Duff
// "over" operator from the top down in integer arithmetic and stops as soon
// as the accumulated opacity is 255, so an opaque top layer costs one sample.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/raster_image.h"

namespace quill {

struct LayerSample {
    uint8_t opacity = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// One image placed at (left, top) on the canvas. It does not own the image.
// Between beginAccess and endAccess the image's pixels and mask are locked.
class ImageLayer {
public:
    ImageLayer(const RasterImage& image, int16_t left, int16_t top);
    ~ImageLayer() { endAccess(); }
    ImageLayer(const ImageLayer&) = delete;
    ImageLayer& operator=(const ImageLayer&) = delete;

    bool beginAccess();
    void endAccess();
    // Bounds on the canvas, inclusive: (left, top, left + w - 1, top + h - 1).
    const Rect& bounds() const { return bounds_; }
    // Opacity and colour at canvas point (x, y); false outside the bounds.
    bool sample(int x, int y, LayerSample& out) const;
    // sample() at canvas row y for each of `count` ascending canvas columns;
    // points outside the bounds come out transparent.
    void sampleColumns(int y, const int32_t* columns, int count, LayerSample* out) const;

private:
    const RasterImage& image_;
    Rect bounds_;
    const uint8_t* pixels_ = nullptr;
    const PaletteEntry* palette_ = nullptr;
    const uint8_t* mask_ = nullptr;
};

class LayerStack {
public:
    LayerStack() = default;
    LayerStack(int canvasWidth, int canvasHeight) { init(canvasWidth, canvasHeight); }

    void init(int canvasWidth, int canvasHeight);
    void clear() { layers_.clear(); }
    int canvasWidth() const { return canvasWidth_; }
    int canvasHeight() const { return canvasHeight_; }
    int count() const { return int(layers_.size()); }
    const ImageLayer& layer(int index) const { return *layers_[size_t(index)]; }

    // Appends the image as the new top layer. The image must outlive the stack.
    void addImage(const RasterImage& image, int16_t left, int16_t top);
    bool beginAll();
    void endAll();

    // The stack at canvas point (x, y); false for an empty stack. Requires beginAll.
    bool composite(int x, int y, LayerSample& out) const;
    // composite() at canvas row y for each of `count` ascending canvas
    // columns, a row at a time: the same bytes, without a call per layer and
    // point. An empty stack gives transparent samples. Requires beginAll.
    void compositeColumns(int y, const int32_t* columns, int count, LayerSample* out) const;
    // Union of all layers' bounds (inclusive); a zero rect for an empty stack.
    Rect unionBounds() const;

    // Composites every point of the inclusive rectangle into 3-byte red, green,
    // blue pixels and one opacity byte per pixel, top row first.
    void render(const Rect& rect, uint8_t* colorRows, int colorRowBytes, uint8_t* opacityRows, int opacityRowBytes);

private:
    std::vector<std::unique_ptr<ImageLayer>> layers_;
    mutable std::vector<LayerSample> below_; // compositeColumns' samples of a lower layer
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
};

} // namespace quill
