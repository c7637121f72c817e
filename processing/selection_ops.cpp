#include "processing/selection_ops.h"

#include <algorithm>
#include <cstring>

#include "core/layer_stack.h"
#include "core/pixel_access.h"

namespace quill {

namespace {

// Both images composited into a new 24-bit image with a byte mask.
std::unique_ptr<RasterImage> compositeInto24(const RasterImage& base, const RasterImage& floating, int width,
                                             int height, int baseX, int baseY, int floatX, int floatY)
{
    auto out = RasterImage::make(width, height, 24);
    if (!out || !out->createMask())
        return nullptr;
    LayerStack stack(width, height);
    stack.addImage(base, int16_t(baseX), int16_t(baseY));
    stack.addImage(floating, int16_t(floatX), int16_t(floatY));
    ImageLock lock(*out);
    stack.render(Rect{0, 0, width - 1, height - 1}, lock.pixels(), out->rowBytes(), lock.mask(), out->maskRowBytes());
    return out;
}

// Indexed base and selection of the same depth: copy by palette index.
std::unique_ptr<RasterImage> mergeIndexed(const RasterImage& base, const RasterImage& floating, int width, int height,
                                          int baseX, int baseY, int floatX, int floatY)
{
    const int bpp = base.bitsPerPixel();
    auto out = RasterImage::make(width, height, bpp);
    if (!out || !out->createMask())
        return nullptr;
    ImageLock dst(*out);
    ConstImageLock b(base);
    ConstImageLock f(floating);
    std::memcpy(dst.palette(), b.palette(), size_t(base.paletteSize()) * sizeof(PaletteEntry));
    for (int y = 0; y < base.height(); ++y) {
        const uint8_t* src = b.row(y);
        const uint8_t* srcMask = b.maskRow(y);
        uint8_t* row = dst.row(y + baseY);
        uint8_t* mask = dst.maskRow(y + baseY);
        for (int x = 0; x < base.width(); ++x) {
            setIndex(row, x + baseX, bpp, getIndex(src, x, bpp));
            setBit(mask, x + baseX, srcMask ? getBit(srcMask, x) : 1);
        }
    }
    for (int y = 0; y < floating.height(); ++y) {
        const uint8_t* src = f.row(y);
        const uint8_t* srcMask = f.maskRow(y);
        uint8_t* row = dst.row(y + floatY);
        uint8_t* mask = dst.maskRow(y + floatY);
        for (int x = 0; x < floating.width(); ++x) {
            if (srcMask && !getBit(srcMask, x))
                continue;
            setIndex(row, x + floatX, bpp, getIndex(src, x, bpp));
            setBit(mask, x + floatX, 1);
        }
    }
    return out;
}

} // namespace

MergedSelection mergeSelection(const RasterImage* base, const RasterImage* floating, int left, int top)
{
    MergedSelection result;
    const bool haveBase = base && !base->isEmpty();
    const bool haveFloating = floating && !floating->isEmpty();
    if (!haveBase || !haveFloating) {
        if (haveBase || haveFloating) {
            result.image = (haveBase ? base : floating)->clone();
            result.code = result.image ? ResultCode::Ok : ResultCode::Memory;
        }
        return result;
    }
    const int baseX = std::max(0, -left);
    const int baseY = std::max(0, -top);
    const int floatX = std::max(0, left);
    const int floatY = std::max(0, top);
    const int64_t width = std::max<int64_t>(int64_t(baseX) + base->width(), int64_t(floatX) + floating->width());
    const int64_t height = std::max<int64_t>(int64_t(baseY) + base->height(), int64_t(floatY) + floating->height());
    if (width > RasterImage::kMaxSide || height > RasterImage::kMaxSide) {
        result.code = ResultCode::Memory;
        return result;
    }

    const bool byIndex = base->bitsPerPixel() <= 8 && floating->bitsPerPixel() == base->bitsPerPixel();
    result.image = byIndex ? mergeIndexed(*base, *floating, int(width), int(height), baseX, baseY, floatX, floatY)
                           : compositeInto24(*base, *floating, int(width), int(height), baseX, baseY, floatX, floatY);
    if (!result.image)
        result.code = ResultCode::Memory;
    else if (result.image->maskState() == MaskState::Opaque)
        result.image->releaseMask();
    result.dx = -baseX;
    result.dy = -baseY;
    return result;
}

bool mergeFrameSelection(const Frame& frame, PlacedImage& out)
{
    out = PlacedImage{nullptr, frame.left, frame.top};
    if (frame.image && frame.floating) {
        MergedSelection merged =
            mergeSelection(frame.image.get(), frame.floating.get(), frame.floatRect.left, frame.floatRect.top);
        if (!merged.image)
            return false;
        out.image = std::move(merged.image);
        out.left += merged.dx;
        out.top += merged.dy;
    } else if (frame.image) {
        out.image = frame.image;
    } else if (frame.floating) {
        out.image = frame.floating;
        out.left += frame.floatRect.left;
        out.top += frame.floatRect.top;
    }
    return true;
}

} // namespace quill
