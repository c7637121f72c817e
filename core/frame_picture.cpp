/*
 * Renders what a frame of an animation shows. buildFramePicture fills a LayerStack with the frame
 * and the earlier frames that stay visible, each added through addFrameLayers. composeOne renders
 * that stack into a 24-bit image with an opacity mask, trims it to its nonzero opacity and places
 * it on the screen. composeFrames runs composeOne over the list and hands out the new list only
 * when every frame succeeds.
 */
#include "core/frame_picture.h"

#include <algorithm>
#include <optional>

namespace quill {

namespace {

// Clamps a sum worked out in 64 bits to the 16-bit screen range, so a position past 32767 sticks
// at the edge instead of wrapping.
int16_t position(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Smallest rectangle (right/bottom exclusive) holding every nonzero opacity;
// none when all are zero.
std::optional<Rect> opaqueBounds(const RasterImage& image)
{
    ConstImageLock lock(image);
    // Starts inverted so the first opaque pixel sets all four sides; right still 0 afterwards
    // means none was found.
    Rect box{image.width(), image.height(), 0, 0};
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* m = lock.maskRow(y);
        for (int x = 0; x < image.width(); ++x) {
            if (!m[x])
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x + 1);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    if (box.right == 0)
        return std::nullopt;
    return box;
}

// Frame i rendered; false only when memory runs out.
bool composeOne(const FrameList& frames, int i, int screenWidth, int screenHeight, Frame& out)
{
    const Frame& source = frames[size_t(i)];
    out = Frame{};
    out.delay = source.delay;
    out.selected = source.selected;
    out.showPreview = source.showPreview;
    // 0x1E keeps the user-input and disposal bits and drops the transparency bit, which is set
    // again below only when some pixels are transparent.
    out.controlByte = uint8_t(source.controlByte & 0x1E);

    LayerStack stack;
    buildFramePicture(frames, i, screenWidth, screenHeight, stack);
    if (stack.count() == 0)
        return true;
    // The bounds are inclusive, hence the +1: bounds from -5 to 94 give a 100-pixel-wide image.
    const Rect u = stack.unionBounds(); // inclusive
    auto image = RasterImage::make(u.right - u.left + 1, u.bottom - u.top + 1, 24);
    if (!image || !image->createMask())
        return false;
    {
        ImageLock lock(*image);
        stack.render(u, lock.pixels(), image->rowBytes(), lock.mask(), image->maskRowBytes());
    }
    const std::optional<Rect> box = opaqueBounds(*image);
    if (!box)
        return true;
    // Crops only when the opaque box is smaller: a box starting at column 3 of that image gives a
    // 97-wide crop placed at -5 + 3 = -2.
    if (box->right - box->left < image->width() || box->bottom - box->top < image->height()) {
        image = image->crop(*box);
        if (!image)
            return false;
    }
    out.left = position(int64_t(u.left) + box->left);
    out.top = position(int64_t(u.top) + box->top);
    switch (image->maskState()) {
    case MaskState::Mixed: out.controlByte |= control::kTransparent; break;
    // Every pixel shows, so the mask is dropped.
    case MaskState::Opaque: image->releaseMask(); break;
    case MaskState::Transparent: out.left = out.top = 0; return true;
    case MaskState::None: break;
    }
    out.image = std::move(image);
    return true;
}

} // namespace

void addFrameLayers(const Frame& frame, LayerStack& stack)
{
    if (frame.image)
        stack.addImage(*frame.image, frame.left, frame.top);
    if (frame.floating)
        stack.addImage(*frame.floating, position(int64_t(frame.left) + frame.floatRect.left),
                       position(int64_t(frame.top) + frame.floatRect.top));
}

void buildFramePicture(const FrameList& frames, int index, int screenWidth, int screenHeight, LayerStack& stack,
                       bool currentOnly)
{
    stack.init(screenWidth, screenHeight);
    if (index < 0 || index >= int(frames.size()))
        return;
    for (int k = currentOnly ? index : 0; k <= index; ++k)
        if (k == index || staysVisible(frames[size_t(k)].controlByte))
            addFrameLayers(frames[size_t(k)], stack);
}

ResultCode composeFrames(const FrameList& frames, int screenWidth, int screenHeight, const Callbacks& callbacks,
                         FrameList& out)
{
    // Cleared first so any early return leaves it empty; results go into composed and replace out
    // only after the last frame.
    out.clear();
    FrameList composed(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!composeOne(frames, int(i), screenWidth, screenHeight, composed[i]))
            return ResultCode::Memory;
        // Checked after each frame, so a stop discards the frame just composed along with the
        // rest.
        if (callbacks.aborted())
            return ResultCode::Aborted;
        callbacks.report(int32_t(i + 1), int32_t(frames.size()));
    }
    out = std::move(composed);
    return ResultCode::Ok;
}

} // namespace quill
