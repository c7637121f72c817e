#include "processing/canvas.h"

#include <algorithm>
#include <climits>

namespace quill {

namespace {

struct Bounds { // inclusive edges
    int64_t left = INT64_MAX;
    int64_t top = INT64_MAX;
    int64_t right = INT64_MIN;
    int64_t bottom = INT64_MIN;
    bool empty() const { return left > right; }
    void add(int64_t x, int64_t y, const RasterImage& image)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + image.width() - 1);
        bottom = std::max(bottom, y + image.height() - 1);
    }
};

bool fitsPosition(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

} // namespace

void CanvasOptions::load(SettingsStore& settings) { sizeToFit = settings.read(settings::kCanvasSizeToFit) != 0; }

void CanvasOptions::store(SettingsStore& settings) const
{
    settings.write(settings::kCanvasSizeToFit, sizeToFit ? 1 : 0);
}

CanvasChange ChangeCanvas(const FrameList& frames, int screenWidth, int screenHeight, const CanvasOptions& options)
{
    CanvasChange out;
    out.frames = frames;
    out.width = screenWidth;
    out.height = screenHeight;
    auto fail = [&] {
        out.code = ResultCode::Internal;
        return out;
    };
    if (!options.sizeToFit) {
        if (options.width < 1 || options.height < 1 || options.width > CanvasOptions::kMaxSide ||
            options.height > CanvasOptions::kMaxSide)
            return fail();
        out.width = options.width;
        out.height = options.height;
        out.changed = out.width != screenWidth || out.height != screenHeight;
        return out;
    }

    Bounds all;
    for (const Frame& f : frames) {
        if (f.image)
            all.add(f.left, f.top, *f.image);
        if (f.floating)
            all.add(int64_t(f.left) + f.floatRect.left, int64_t(f.top) + f.floatRect.top, *f.floating);
    }
    if (all.empty())
        return out;
    const int64_t width = all.right - all.left + 1;
    const int64_t height = all.bottom - all.top + 1;
    if (width > CanvasOptions::kMaxSide || height > CanvasOptions::kMaxSide)
        return fail();
    const int64_t dx = -all.left;
    const int64_t dy = -all.top;
    for (Frame& f : out.frames) {
        if (f.image) {
            if (!fitsPosition(f.left + dx) || !fitsPosition(f.top + dy)) {
                out.frames = frames;
                return fail();
            }
            f.left = int16_t(f.left + dx);
            f.top = int16_t(f.top + dy);
        } else if (f.floating) {
            f.floatRect.left += int32_t(dx);
            f.floatRect.right += int32_t(dx);
            f.floatRect.top += int32_t(dy);
            f.floatRect.bottom += int32_t(dy);
        }
    }
    out.width = int(width);
    out.height = int(height);
    out.changed = dx != 0 || dy != 0 || out.width != screenWidth || out.height != screenHeight;
    return out;
}

ResultCode ChangeDocumentCanvas(AnimatedDocument& document, const CanvasOptions& options)
{
    CanvasChange change = ChangeCanvas(document.frames(), document.screenWidth(), document.screenHeight(), options);
    if (change.code != ResultCode::Ok)
        return change.code;
    if (!change.changed)
        return ResultCode::Ok;
    if (change.width > INT16_MAX || change.height > INT16_MAX)
        return ResultCode::Internal;
    document.recordUndo("Canvas Size Change");
    document.frames() = std::move(change.frames);
    document.setScreenSize(int16_t(change.width), int16_t(change.height));
    document.setModified();
    document.changed(true);
    return ResultCode::Ok;
}

} // namespace quill
