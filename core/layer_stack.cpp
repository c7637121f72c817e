/*
 * Composites a stack of image layers onto a canvas. Each ImageLayer reads one image at a canvas
 * offset as colour plus opacity, either one point or one row of columns at a time. LayerStack
 * keeps its layers bottom to top and blends them with "over" from the top down, stopping once a
 * point is opaque. Sampling needs beginAccess, or the stack's beginAll, to lock the pixels first
 * and endAccess to release them; render brackets its rows with both.
 */
#include "core/layer_stack.h"

#include <algorithm>

#include "core/pixel_access.h"

namespace quill {

// Bounds are inclusive and computed in int, so a layer at left 32000 with width 1000 ends at 32999
// instead of wrapping.
ImageLayer::ImageLayer(const RasterImage& image, int16_t left, int16_t top)
    : image_(image), bounds_{left, top, left + image.width() - 1, top + image.height() - 1}
{
}

bool ImageLayer::beginAccess()
{
    // Releases any earlier lock first, so calling this twice does not lock twice.
    endAccess();
    if (!image_.lockPixels())
        return false;
    pixels_ = image_.pixels();
    palette_ = image_.palette();
    // A mask that cannot be locked leaves mask_ null, and the layer then reads as fully opaque.
    if (image_.lockMask())
        mask_ = image_.mask();
    return true;
}

void ImageLayer::endAccess()
{
    // Nothing is locked when pixels_ is null, so a call without a successful beginAccess does
    // nothing.
    if (!pixels_)
        return;
    if (mask_)
        image_.unlockMask();
    image_.unlockPixels();
    pixels_ = nullptr;
    palette_ = nullptr;
    mask_ = nullptr;
}

bool ImageLayer::sample(int x, int y, LayerSample& out) const
{
    out = LayerSample{};
    // Points outside the layer, or read while the pixels are not locked, come back as a zeroed,
    // fully transparent sample.
    if (x < bounds_.left || x > bounds_.right || y < bounds_.top || y > bounds_.bottom || !pixels_)
        return false;
    const int ix = x - bounds_.left;
    const int iy = y - bounds_.top;
    const int bpp = image_.bitsPerPixel();
    if (mask_) {
        const uint8_t* maskRow = mask_ + size_t(iy) * size_t(image_.maskRowBytes());
        // A 24-bit image has one opacity byte per pixel; other depths have one bit, read as 0 or
        // 255.
        out.opacity = bpp == 24 ? maskRow[ix] : (getBit(maskRow, ix) ? 255 : 0);
        // A transparent point keeps the zero colour.
        if (out.opacity == 0)
            return true;
    } else {
        out.opacity = 255;
    }
    const uint8_t* row = pixels_ + size_t(iy) * size_t(image_.rowBytes());
    if (bpp == 24) {
        const uint8_t* p = row + size_t(ix) * 3;
        out.red = p[0];
        out.green = p[1];
        out.blue = p[2];
    } else {
        const PaletteEntry& e = palette_[getIndex(row, ix, bpp)];
        out.red = e.red;
        out.green = e.green;
        out.blue = e.blue;
    }
    return true;
}

void ImageLayer::sampleColumns(int y, const int32_t* columns, int count, LayerSample* out) const
{
    std::fill(out, out + count, LayerSample{});
    if (y < bounds_.top || y > bounds_.bottom || !pixels_ || count <= 0)
        return;
    // Columns are ascending: skip those left of the layer, stop at the first
    // one right of it.
    int first = 0;
    // columns must be ascending; [first, end) is the run inside the layer, and every entry outside
    // it keeps the transparent fill.
    while (first < count && columns[first] < bounds_.left)
        ++first;
    int end = first;
    while (end < count && columns[end] <= bounds_.right)
        ++end;
    const int iy = y - bounds_.top;
    const int bpp = image_.bitsPerPixel();
    const uint8_t* row = pixels_ + size_t(iy) * size_t(image_.rowBytes());
    for (int i = first; i < end; ++i) {
        const int ix = columns[i] - bounds_.left;
        LayerSample& s = out[i];
        if (bpp == 24) {
            const uint8_t* p = row + size_t(ix) * 3;
            s = LayerSample{255, p[0], p[1], p[2]};
        } else {
            const PaletteEntry& e = palette_[getIndex(row, ix, bpp)];
            s = LayerSample{255, e.red, e.green, e.blue};
        }
    }
    if (!mask_)
        return;
    const uint8_t* maskRow = mask_ + size_t(iy) * size_t(image_.maskRowBytes());
    // The mask is applied after the colour pass; a zero opacity clears the whole sample, so a
    // transparent point carries no colour.
    for (int i = first; i < end; ++i) {
        const int ix = columns[i] - bounds_.left;
        const uint8_t opacity = bpp == 24 ? maskRow[ix] : (getBit(maskRow, ix) ? 255 : 0);
        out[i] = opacity ? LayerSample{opacity, out[i].red, out[i].green, out[i].blue} : LayerSample{};
    }
}

void LayerStack::init(int canvasWidth, int canvasHeight)
{
    layers_.clear();
    canvasWidth_ = canvasWidth;
    canvasHeight_ = canvasHeight;
}

void LayerStack::addImage(const RasterImage& image, int16_t left, int16_t top)
{
    layers_.push_back(std::make_unique<ImageLayer>(image, left, top));
}

bool LayerStack::beginAll()
{
    if (layers_.empty())
        return false;
    bool ok = true;
    for (auto& layer : layers_)
        ok = layer->beginAccess() && ok;
    return ok;
}

void LayerStack::endAll()
{
    for (auto& layer : layers_)
        layer->endAccess();
}

bool LayerStack::composite(int x, int y, LayerSample& out) const
{
    out = LayerSample{};
    if (layers_.empty())
        return false;
    // Starts from the top layer and blends downwards while the accumulated opacity is below 255.
    layers_.back()->sample(x, y, out);
    int A = out.opacity;
    int R = out.red, G = out.green, B = out.blue;
    for (int i = count() - 2; i >= 0 && A < 255; --i) {
        LayerSample s;
        layers_[size_t(i)]->sample(x, y, s);
        const int a = s.opacity;
        if (a == 0)
            continue;
        if (A == 0) {
            A = a;
            R = s.red;
            G = s.green;
            B = s.blue;
            continue;
        }
        // "Over" with the accumulated colour in front: opacity n = A + a - A*a/255, and the lower
        // colour weighs a*(1 - A/255). A top red of 255 at opacity 128 over an opaque red of 0
        // gives n = 255 and red 255*128/255 = 128.
        const int m = A * a / 255;
        const int n = A + a - m;
        if (n != 0) {
            R = (R * A + s.red * a - A * a * s.red / 255) / n;
            G = (G * A + s.green * a - A * a * s.green / 255) / n;
            B = (B * A + s.blue * a - A * a * s.blue / 255) / n;
        }
        A = uint8_t(n);
    }
    out = LayerSample{uint8_t(A), uint8_t(R), uint8_t(G), uint8_t(B)};
    return true;
}

void LayerStack::compositeColumns(int y, const int32_t* columns, int count, LayerSample* out) const
{
    if (layers_.empty()) {
        std::fill(out, out + count, LayerSample{});
        return;
    }
    // The "over" of composite(), from the top layer down, for a whole row;
    // a point stops taking layers once it is opaque.
    layers_.back()->sampleColumns(y, columns, count, out);
    // below_ is scratch space reused for every layer and row.
    below_.resize(size_t(count));
    for (int i = this->count() - 2; i >= 0; --i) {
        // Stops taking layers as soon as every column is opaque.
        bool open = false;
        for (int c = 0; c < count && !open; ++c)
            open = out[c].opacity < 255;
        if (!open)
            return;
        layers_[size_t(i)]->sampleColumns(y, columns, count, below_.data());
        for (int c = 0; c < count; ++c) {
            const LayerSample& s = below_[size_t(c)];
            const int a = s.opacity;
            const int A = out[c].opacity;
            if (a == 0 || A == 255)
                continue;
            if (A == 0) {
                out[c] = s;
                continue;
            }
            // With A between 1 and 254 here, n is at least A, so the divisions below never divide
            // by zero.
            const int m = A * a / 255;
            const int n = A + a - m;
            LayerSample& o = out[c];
            o.red = uint8_t((o.red * A + s.red * a - A * a * s.red / 255) / n);
            o.green = uint8_t((o.green * A + s.green * a - A * a * s.green / 255) / n);
            o.blue = uint8_t((o.blue * A + s.blue * a - A * a * s.blue / 255) / n);
            o.opacity = uint8_t(n);
        }
    }
}

Rect LayerStack::unionBounds() const
{
    // Inclusive bounds covering every layer; an empty stack gives a default Rect.
    if (layers_.empty())
        return Rect{};
    Rect u = layers_.front()->bounds();
    for (const auto& layer : layers_) {
        const Rect& b = layer->bounds();
        u.left = std::min(u.left, b.left);
        u.top = std::min(u.top, b.top);
        u.right = std::max(u.right, b.right);
        u.bottom = std::max(u.bottom, b.bottom);
    }
    return u;
}

void LayerStack::render(const Rect& rect, uint8_t* colorRows, int colorRowBytes, uint8_t* opacityRows,
                        int opacityRowBytes)
{
    // rect is inclusive; an inverted one writes nothing.
    if (rect.right < rect.left || rect.bottom < rect.top)
        return;
    // The result is not checked: a layer whose pixels could not be locked samples as transparent.
    beginAll();
    std::vector<int32_t> columns(size_t(rect.right - rect.left + 1));
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = rect.left + int32_t(i);
    std::vector<LayerSample> samples(columns.size());
    for (int y = rect.top; y <= rect.bottom; ++y) {
        compositeColumns(y, columns.data(), int(columns.size()), samples.data());
        // Each buffer row takes 3 colour bytes (red, green, blue) and 1 opacity byte per column,
        // starting at row y - rect.top.
        uint8_t* color = colorRows + size_t(y - rect.top) * size_t(colorRowBytes);
        uint8_t* opacity = opacityRows + size_t(y - rect.top) * size_t(opacityRowBytes);
        for (const LayerSample& s : samples) {
            *color++ = s.red;
            *color++ = s.green;
            *color++ = s.blue;
            *opacity++ = s.opacity;
        }
    }
    endAll();
}

} // namespace quill
