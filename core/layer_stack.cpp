#include "core/layer_stack.h"

#include <algorithm>

#include "core/pixel_access.h"

namespace quill {

ImageLayer::ImageLayer(const RasterImage& image, int16_t left, int16_t top)
    : image_(image), bounds_{left, top, left + image.width() - 1, top + image.height() - 1}
{
}

bool ImageLayer::beginAccess()
{
    endAccess();
    if (!image_.lockPixels())
        return false;
    pixels_ = image_.pixels();
    palette_ = image_.palette();
    if (image_.lockMask())
        mask_ = image_.mask();
    return true;
}

void ImageLayer::endAccess()
{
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
    if (x < bounds_.left || x > bounds_.right || y < bounds_.top || y > bounds_.bottom || !pixels_)
        return false;
    const int ix = x - bounds_.left;
    const int iy = y - bounds_.top;
    const int bpp = image_.bitsPerPixel();
    if (mask_) {
        const uint8_t* maskRow = mask_ + size_t(iy) * size_t(image_.maskRowBytes());
        out.opacity = bpp == 24 ? maskRow[ix] : (getBit(maskRow, ix) ? 255 : 0);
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

Rect LayerStack::unionBounds() const
{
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
    beginAll();
    LayerSample s;
    for (int y = rect.top; y <= rect.bottom; ++y) {
        uint8_t* color = colorRows + size_t(y - rect.top) * size_t(colorRowBytes);
        uint8_t* opacity = opacityRows + size_t(y - rect.top) * size_t(opacityRowBytes);
        for (int x = rect.left; x <= rect.right; ++x) {
            composite(x, y, s);
            *color++ = s.red;
            *color++ = s.green;
            *color++ = s.blue;
            *opacity++ = s.opacity;
        }
    }
    endAll();
}

} // namespace quill
