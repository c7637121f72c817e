/*
 * Shrinks an animation's frames and can then map them all onto one shared palette. reduceFrames
 * walks the frames in order and keeps a DisplayedCanvas of what earlier frames leave on display.
 * Each frame's merged picture is read as canvas points through RgbaRows and compared with that
 * canvas by markChanges. It is then cut to the changed box and, for frame differencing, has its
 * unchanged pixels cleared by clearUnchanged. The canvas must be queried before the current frame
 * is added to it. mapFramesOnto then converts every frame that has a picture, and OptimizeFrames
 * fills out only when both passes succeed.
 */
#include "processing/frame_optimize.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "core/frame_picture.h"
#include "core/layer_stack.h"
#include "core/pixel_access.h"
#include "processing/row_buffers.h"
#include "processing/selection_ops.h"

namespace quill {

// Pattern dither builds no colours: the table stays empty with only its count set, and more than
// 256 colours gives nothing while code stays Ok. Otherwise every frame's image and floating
// selection go into one PixelSource, sized for two per frame, so the palette comes from the whole
// animation.
std::optional<GlobalPalette> BuildGlobalPalette(const FrameList& frames, const IndexedOptions& options,
                                                const PaletteTable* filePalette, ResultCode& code,
                                                const Callbacks& callbacks)
{
    code = ResultCode::Ok;
    if (options.dither == DitherKind::Pattern) {
        if (options.colorCount > 256)
            return std::nullopt;
        GlobalPalette pattern{PaletteTable{}, DitherKind::Pattern};
        pattern.palette.count = options.colorCount;
        return pattern;
    }
    PixelSource pixels(int(2 * frames.size()));
    for (const Frame& f : frames) {
        if (f.image)
            pixels.add(*f.image);
        if (f.floating)
            pixels.add(*f.floating);
    }
    auto palette = BuildPaletteByKind(pixels, options, filePalette, code, callbacks);
    if (!palette)
        return std::nullopt;
    return GlobalPalette{*palette, options.dither};
}

namespace {

// Clamps a coordinate to the 16-bit range that frame positions and layer offsets hold, so an
// offset such as 40000 saturates to 32767 instead of wrapping.
int16_t position(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Red, green, blue and opacity of one canvas point.
struct Rgba {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t opacity = 0;
};

// Equal only when all four bytes match; fully transparent points are all zero, so any two of them
// compare equal whatever colour they hid.
bool operator==(const Rgba& a, const Rgba& b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// The rows of an image as canvas points: colour through the palette,
// opacity from the mask, all zero where fully transparent. Locks the image
// while it lives.
class RgbaRows {
public:
    // Copies the palette with full opacity; entries past paletteSize stay all zero, so an index
    // beyond the palette reads as a transparent point.
    explicit RgbaRows(const RasterImage& image)
        : image_(image), lock_(image), indices_(static_cast<size_t>(image.width()))
    {
        for (int i = 0; i < image.paletteSize(); ++i) {
            const PaletteEntry& e = lock_.palette()[i];
            colors_[size_t(i)] = {e.red, e.green, e.blue, 255};
        }
    }

    // 24-bit rows take their three bytes per pixel as stored; other depths go through colors_, and
    // depths below 8 bits are first unpacked into indices_. A 24-bit mask gives graded opacity
    // from its byte, a bit mask gives 0 or 255, and zero opacity clears the whole point.
    void read(int y, Rgba* out)
    {
        const int width = image_.width();
        const uint8_t* row = lock_.row(y);
        if (image_.bitsPerPixel() == 24) {
            for (int x = 0; x < width; ++x, row += 3)
                out[x] = {row[0], row[1], row[2], 255};
        } else {
            if (image_.bitsPerPixel() != 8) {
                unpackIndexRow(row, width, image_.bitsPerPixel(), indices_.data());
                row = indices_.data();
            }
            for (int x = 0; x < width; ++x)
                out[x] = colors_[row[x]];
        }
        const uint8_t* mask = lock_.maskRow(y);
        if (!mask)
            return;
        for (int x = 0; x < width; ++x) {
            const uint8_t a = image_.bitsPerPixel() == 24 ? mask[x] : (getBit(mask, x) ? 255 : 0);
            out[x] = a ? Rgba{out[x].red, out[x].green, out[x].blue, a} : Rgba{};
        }
    }

private:
    const RasterImage& image_;
    ConstImageLock lock_;
    std::array<Rgba, 256> colors_{};
    std::vector<uint8_t> indices_;
};

// What the frames shown so far leave on the canvas: a layer stack of the
// frames that stay, and a cache of its composite over every point any frame
// can cover. Adding a layer on top only changes the points it covers: where
// it is transparent the composite is the one below, where it is opaque it is
// the layer itself, and only partly transparent points need the stack.
class DisplayedCanvas {
public:
    // The cache covers region only when its area is positive and at most kMaxCachedPoints;
    // otherwise cache_ stays empty and every fetch composites from the stack.
    DisplayedCanvas(int width, int height, const Rect& region) : stack_(width, height), region_(region)
    {
        const int64_t area = int64_t(region.right - region.left) * (region.bottom - region.top);
        if (area > 0 && area <= kMaxCachedPoints)
            cache_.resize(size_t(area));
    }
    ~DisplayedCanvas() { stack_.endAll(); }
    DisplayedCanvas(const DisplayedCanvas&) = delete;
    DisplayedCanvas& operator=(const DisplayedCanvas&) = delete;

    void addFrame(const Frame& frame)
    {
        if (frame.image)
            addLayer(*frame.image, frame.left, frame.top);
        if (frame.floating)
            addLayer(*frame.floating, int64_t(frame.left) + frame.floatRect.left,
                     int64_t(frame.top) + frame.floatRect.top);
    }

    // The canvas points (left ... left + width - 1, y) into out[width].
    void fetchRow(int64_t left, int64_t y, int width, Rgba* out) const
    {
        // [x0, x1) is the part served from the cache; with no cache, or y outside region, both
        // stay at left and the second loop composites the whole row. Example: region columns
        // 10..19, left 5, width 20 gives x0 = 10 and x1 = 20, so 10..19 are copied and 5..9 and
        // 20..24 composited.
        int64_t x0 = left, x1 = left;
        if (!cache_.empty() && y >= region_.top && y < region_.bottom) {
            x0 = std::clamp<int64_t>(region_.left, left, left + width);
            x1 = std::clamp<int64_t>(region_.right, x0, left + width);
            if (x1 > x0)
                std::copy_n(&cache_[index(x0, y)], x1 - x0, out + (x0 - left));
        }
        for (int64_t x = left; x < x0; ++x)
            out[x - left] = composite(x, y);
        for (int64_t x = x1; x < left + width; ++x)
            out[x - left] = composite(x, y);
    }

private:
    // 2^27 points of four bytes each caps the cache at 512 MiB.
    static constexpr int64_t kMaxCachedPoints = int64_t(1) << 27;

    size_t index(int64_t x, int64_t y) const
    {
        return size_t(y - region_.top) * size_t(region_.right - region_.left) + size_t(x - region_.left);
    }

    Rgba composite(int64_t x, int64_t y) const
    {
        LayerSample s;
        // Points outside the 16-bit range, and points where the stack gives no sample, read as
        // transparent.
        if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX || !stack_.composite(int(x), int(y), s))
            return {};
        return {s.red, s.green, s.blue, s.opacity};
    }

    void addLayer(const RasterImage& image, int64_t left, int64_t top)
    {
        // The layers are ended before a layer is added and begun again after it, so composite
        // below already sees the new layer.
        stack_.endAll();
        stack_.addImage(image, position(left), position(top));
        stack_.beginAll();
        if (cache_.empty())
            return;
        // The new layer is the top one; its bounds are inclusive, hence the + 1 when intersecting
        // them with the exclusive region.
        const Rect b = stack_.layer(stack_.count() - 1).bounds(); // inclusive
        const int x0 = std::max(b.left, region_.left), x1 = std::min(b.right + 1, region_.right);
        const int y0 = std::max(b.top, region_.top), y1 = std::min(b.bottom + 1, region_.bottom);
        if (x0 >= x1)
            return;
        std::vector<Rgba> row(static_cast<size_t>(image.width()));
        RgbaRows rows(image);
        for (int y = y0; y < y1; ++y) {
            rows.read(y - b.top, row.data());
            Rgba* out = &cache_[index(x0, y)];
            // Opaque points replace the cached colour, partly transparent ones are composited
            // again through the stack, and fully transparent ones leave the cache as it was.
            for (int x = x0; x < x1; ++x, ++out) {
                const Rgba& p = row[size_t(x - b.left)];
                if (p.opacity == 255)
                    *out = p;
                else if (p.opacity != 0)
                    *out = composite(x, y);
            }
        }
    }

    LayerStack stack_;
    Rect region_; // right/bottom exclusive
    std::vector<Rgba> cache_;
};

// Whether every point of the rectangle is fully transparent on the canvas.
bool transparentUnder(const DisplayedCanvas& canvas, int64_t left, int64_t top, int width, int height)
{
    std::vector<Rgba> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        canvas.fetchRow(left, top + y, width, row.data());
        if (std::any_of(row.begin(), row.end(), [](const Rgba& p) { return p.opacity != 0; }))
            return false;
    }
    return true;
}

// Every point any frame's image or selection covers (right/bottom exclusive).
Rect coveredRegion(const FrameList& frames)
{
    // Starts crossed so the first rectangle sets every side; with no picture at all the sides stay
    // crossed and an empty Rect is returned, which leaves the canvas uncached.
    Rect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    auto add = [&r](int64_t left, int64_t top, const RasterImage& image) {
        const Rect b{position(left), position(top), position(left) + image.width(), position(top) + image.height()};
        r = {std::min(r.left, b.left), std::min(r.top, b.top), std::max(r.right, b.right),
             std::max(r.bottom, b.bottom)};
    };
    for (const Frame& f : frames) {
        if (f.image)
            add(f.left, f.top, *f.image);
        if (f.floating)
            add(int64_t(f.left) + f.floatRect.left, int64_t(f.top) + f.floatRect.top, *f.floating);
    }
    return r.left < r.right ? r : Rect{};
}

struct Changes {
    Rect box;          // of the changed pixels, right/bottom exclusive; empty for none
    int64_t count = 0; // changed pixels
};

// The change map of picture d placed at (left, top) over the canvas: 1 where
// showing d changes what is displayed.
Changes markChanges(const RasterImage& d, int64_t left, int64_t top, const DisplayedCanvas& canvas,
                    std::vector<uint8_t>& changed)
{
    // changed is sized to d and zeroed. Each row of d is then compared with the canvas row under
    // it. A partly transparent pixel always counts as changed, since showing it blends with what
    // lies below.
    const int width = d.width();
    changed.assign(size_t(width) * size_t(d.height()), 0);
    std::vector<Rgba> pixels(static_cast<size_t>(width));
    std::vector<Rgba> shown(static_cast<size_t>(width));
    Rect box{width, d.height(), 0, 0};
    int64_t count = 0;
    RgbaRows rows(d);
    for (int y = 0; y < d.height(); ++y) {
        rows.read(y, pixels.data());
        canvas.fetchRow(left, top + y, width, shown.data());
        uint8_t* row = changed.data() + size_t(y) * size_t(width);
        int first = width, last = -1;
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels[size_t(x)];
            const bool change = p.opacity != 0 && !(p.opacity == 255 && p == shown[size_t(x)]);
            row[x] = change;
            if (change) {
                first = std::min(first, x);
                last = x;
                ++count;
            }
        }
        // Rows ascend, so the bottom is simply y + 1. In the header's example, rows ABBA and AAAB
        // over AAAA mark (1,1), (2,1) and (3,2): box {1, 1, 4, 3}, count 3.
        if (last >= 0)
            box = {std::min(box.left, first), std::min(box.top, y), std::max(box.right, last + 1), y + 1};
    }
    return {box.left < box.right ? box : Rect{}, count};
}

// Makes the pixels of image (the crop of the change map at box) whose map
// value is 0 transparent, giving it a mask first when it has none.
bool clearUnchanged(RasterImage& image, const std::vector<uint8_t>& changed, int mapWidth, const Rect& box)
{
    // 24-bit images carry a byte mask, the others a bit mask. A missing mask is first created and
    // filled with ones, so only the pixels cleared below turn transparent. The result is false
    // only when the mask cannot be created.
    const bool byteMask = image.bitsPerPixel() == 24;
    if (!image.hasMask()) {
        if (!image.createMask())
            return false;
        ImageLock lock(image);
        std::vector<uint8_t> ones(size_t(image.width()), 1);
        for (int y = 0; y < image.height(); ++y)
            packMaskRow(ones.data(), image.width(), byteMask, lock.maskRow(y));
    }
    ImageLock lock(image);
    for (int y = 0; y < image.height(); ++y) {
        // image is the crop of d at box, so image row y reads row box.top + y of the change map,
        // starting at column box.left.
        const uint8_t* map = changed.data() + size_t(y + box.top) * size_t(mapWidth) + size_t(box.left);
        uint8_t* mask = lock.maskRow(y);
        for (int x = 0; x < image.width(); ++x) {
            if (map[x])
                continue;
            if (byteMask)
                mask[x] = 0;
            else
                setBit(mask, x, 0);
        }
    }
    return true;
}

// The new frame's record before its picture is decided: the source's timing
// and flags, no pictures.
Frame shellOf(const Frame& source)
{
    Frame f;
    f.left = source.left;
    f.top = source.top;
    f.delay = source.delay;
    f.controlByte = source.controlByte;
    f.selected = source.selected;
    f.showPreview = source.showPreview;
    return f;
}

// Installs a placed picture as the frame's image.
void place(Frame& f, ImageRef image, int64_t left, int64_t top)
{
    f.image = std::move(image);
    f.left = position(left);
    f.top = position(top);
}

ResultCode reduceFrames(const FrameList& frames, int canvasWidth, int canvasHeight, OptimizeMethod method,
                        const Callbacks& callbacks, FrameList& out)
{
    // The canvas covers every point any frame reaches, so cache updates and lookups share one
    // region.
    out.clear();
    out.reserve(frames.size());
    DisplayedCanvas canvas(canvasWidth, canvasHeight, coveredRegion(frames));
    std::vector<uint8_t> changed;
    // Frames before the first picture keep only their shell; the first picture is kept whole and
    // is the base that later frames are compared with.
    bool first = true;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& source = frames[i];
        Frame reduced = shellOf(source);
        PlacedImage d;
        if (const ResultCode code = mergeFrameSelection(source, d); code != ResultCode::Ok)
            return code;
        if (d.image && first) {
            place(reduced, d.image, d.left, d.top);
            first = false;
        } else if (d.image) {
            // This runs before the frame is added to the canvas, so the canvas holds only what
            // earlier frames left.
            const Changes changes = markChanges(*d.image, d.left, d.top, canvas, changed);
            const Rect box = changes.box;
            // The transparency flag is set again only for a kept picture with mixed opacity; a
            // frame with no changes ends with no image at all.
            reduced.controlByte &= uint8_t(~control::kTransparent);
            if (changes.count > 0) {
                // whole: the changed box is all of D, which can then be shared uncut. clear:
                // differencing with at least one unchanged pixel in the box. In the header's
                // example, 3 changed pixels in a 3 x 2 box leave the other 3 to clear.
                const bool whole = box == Rect{0, 0, d.image->width(), d.image->height()};
                const bool clear = method == OptimizeMethod::FrameDifferencing &&
                                   changes.count < int64_t(box.right - box.left) * (box.bottom - box.top);
                std::unique_ptr<RasterImage> cut;
                if (!whole || clear) {
                    // Cropping and clearing work on a new image, so D itself is left unmodified.
                    cut = whole ? d.image->clone() : d.image->crop(box);
                    if (!cut || (clear && !clearUnchanged(*cut, changed, d.image->width(), box)))
                        return ResultCode::Memory;
                }
                ImageRef image = cut ? ImageRef(std::move(cut)) : d.image;
                // A mixed mask marks the frame transparent; a fully opaque mask is dropped from a
                // copy; an all-transparent picture shows nothing, so the frame gets no image.
                switch (image->maskState()) {
                case MaskState::Mixed: reduced.controlByte |= control::kTransparent; break;
                case MaskState::Opaque: {
                    auto opaque = image->clone();
                    if (!opaque)
                        return ResultCode::Memory;
                    opaque->releaseMask();
                    image = std::move(opaque);
                    break;
                }
                case MaskState::Transparent: image = nullptr; break;
                case MaskState::None: break;
                }
                if (image)
                    place(reduced, std::move(image), d.left + box.left, d.top + box.top);
            }
        }
        // Here a frame restored to the background leaves what was shown
        // before it; GIF decoders clear its rectangle instead. The two agree
        // only while nothing shows under the rectangle; otherwise "Restore
        // to previous" is what this program shows, and decoders know it.
        if (reduced.image && control::disposal(reduced.controlByte) == control::kRestoreBackground &&
            !transparentUnder(canvas, reduced.left, reduced.top, reduced.image->width(), reduced.image->height()))
            reduced.controlByte = control::withDisposal(reduced.controlByte, control::kRestorePrevious);
        // The source frame, not the reduced one, goes on the canvas, and only after this frame's
        // checks, so later frames compare against the pictures as they were before optimization.
        if (staysVisible(source.controlByte))
            canvas.addFrame(source);
        out.push_back(std::move(reduced));
        if (callbacks.aborted())
            return ResultCode::Aborted;
        callbacks.report(int32_t(i + 1), int32_t(frames.size()));
    }
    return ResultCode::Ok;
}

// Merges each frame's selection into its image and converts the result onto the shared palette;
// frames without a picture are left as they are. The conversion gets abort but no progress
// callback, so progress stays one report per frame. A failure passes on its code, and an empty
// result without one gives Internal.
ResultCode mapFramesOnto(const GlobalPalette& global, const Callbacks& callbacks, FrameList& frames)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        Frame& f = frames[i];
        PlacedImage merged;
        if (const ResultCode code = mergeFrameSelection(f, merged); code != ResultCode::Ok)
            return code;
        if (merged.image) {
            ImageResult mapped =
                ConvertToPaletteKind(*merged.image, global.palette.entries.data(), global.palette.count, global.dither,
                                     Callbacks{callbacks.abort, nullptr});
            if (!mapped)
                return mapped.failed() ? mapped.code : ResultCode::Internal;
            // The selection is now part of the mapped image, so the floating picture and its
            // rectangle are cleared.
            f.floating = nullptr;
            f.floatRect = Rect{};
            place(f, mapped.take(), merged.left, merged.top);
        }
        if (callbacks.aborted())
            return ResultCode::Aborted;
        callbacks.report(int32_t(i + 1), int32_t(frames.size()));
    }
    return ResultCode::Ok;
}

} // namespace

ResultCode OptimizeFrames(const FrameList& frames, int canvasWidth, int canvasHeight, OptimizeMethod method,
                          const GlobalPalette* globalPalette, const Callbacks& callbacks, FrameList& out)
{
    // Both passes work on a local list, so out changes only on success; method None copies the
    // frames unchanged for the palette pass.
    FrameList result;
    if (method != OptimizeMethod::None) {
        const ResultCode code = reduceFrames(frames, canvasWidth, canvasHeight, method, callbacks, result);
        if (code != ResultCode::Ok)
            return code;
    } else {
        result = frames;
    }
    if (globalPalette) {
        const ResultCode code = mapFramesOnto(*globalPalette, callbacks, result);
        if (code != ResultCode::Ok)
            return code;
    }
    out = std::move(result);
    return ResultCode::Ok;
}

} // namespace quill
