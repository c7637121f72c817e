/*
 * Builds, combines and splits 1-bit selection masks, and merges floating selections back into
 * images. A mask is made fresh or cloned from an existing one (startingMask). It is then written
 * inside a clipped rectangle, from a floating image's opacity, or by a colour-similarity scan-line
 * fill whose working copy is written back at the end. splitBySelection crops the image to the
 * mask's non-zero bounds, then clears the unselected part of the crop and the selected part of a
 * full copy, so no pixel is opaque in both. mergeSelection grows a canvas around both images and
 * either copies palette indices or composites through a LayerStack. Pixel rows are reached through
 * an ImageLock or ConstImageLock held on each image.
 */
#include "processing/selection_ops.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/layer_stack.h"
#include "core/pixel_access.h"
#include "processing/row_buffers.h"

namespace quill {

namespace {

// Bounds (right and bottom exclusive) of the non-zero samples of packed
// rows: bits per sample 1, 4 or 8, with `channels` samples per pixel.
Rect nonZeroBounds(const uint8_t* rows, int width, int height, int rowBytes, int bits, int channels)
{
    // Starting inverted (left at width, right at 0) lets the first set pixel move every edge; if
    // bottom is still 0 afterwards, no row had a set sample.
    int left = width, right = 0, top = height, bottom = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows + size_t(y) * size_t(rowBytes);
        // This counts only the bytes holding this row's samples, rounded up. Width 10 at one 1-bit
        // channel gives (10 + 7) / 8 = 2; width 4 with three 8-bit channels gives 12. Bytes past
        // this in the row stride are never looked at.
        const int rowLength = (width * channels * bits + 7) / 8;
        if (std::all_of(row, row + rowLength, [](uint8_t b) { return b == 0; }))
            continue; // the common case of a clear row, a byte at a time
        bool any = false;
        for (int x = 0; x < width; ++x) {
            bool set = false;
            // A pixel counts as set when any of its channels is non-zero; the loop stops at the
            // first such channel.
            for (int c = 0; c < channels && !set; ++c)
                set = getIndex(row, x * channels + c, bits) != 0;
            if (set) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                any = true;
            }
        }
        if (any) {
            top = std::min(top, y);
            // Rows are visited top to bottom, so the last row with a set sample gives bottom
            // directly.
            bottom = y + 1;
        }
    }
    if (bottom == 0)
        return Rect{};
    return Rect{left, top, right, bottom};
}

// The bounds of an image's opaque pixels: its mask's non-zero bounds, or the
// whole image without a mask.
Rect opaqueBounds(const RasterImage& image)
{
    if (!image.hasMask())
        return Rect{0, 0, image.width(), image.height()};
    ConstImageLock lock(image);
    // A 24-bit image has one opacity byte per pixel and other depths one bit, so the sample size
    // follows the depth, with a single channel.
    return nonZeroBounds(lock.mask(), image.width(), image.height(), image.maskRowBytes(),
                         image.bitsPerPixel() == 24 ? 8 : 1, 1);
}

std::unique_ptr<RasterImage> makeMask(int width, int height)
{
    // This is a 1-bit image whose index 1, the selected value, is given white in the palette.
    auto mask = RasterImage::make(width, height, 1);
    if (mask) {
        ImageLock lock(*mask);
        lock.palette()[1] = PaletteEntry{255, 255, 255, 0};
    }
    return mask;
}

// A new mask of the image's size: a copy of the existing one unless the mode
// replaces (or there is none), else all 0.
std::unique_ptr<RasterImage> startingMask(int width, int height, const RasterImage* existing, SelectionMode mode)
{
    // Only a 1-bit mask of exactly the picture's size is reused; any other existing image is
    // ignored, as for Replace.
    if (existing && mode != SelectionMode::Replace && existing->width() == width && existing->height() == height &&
        existing->bitsPerPixel() == 1)
        return existing->clone();
    return makeMask(width, height);
}

bool opaqueAt(const uint8_t* maskRow, int x, bool byteMask)
{
    // A null mask row means the image has no mask, so every pixel is opaque.
    return !maskRow || (byteMask ? maskRow[x] != 0 : getBit(maskRow, x) != 0);
}

// Makes every pixel whose mask bit is `which` transparent with colour 0.
void clearWhere(RasterImage& image, const RasterImage& mask, int maskLeft, int maskTop, int which)
{
    ImageLock lock(image);
    ConstImageLock m(mask);
    const int bpp = image.bitsPerPixel();
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* row = lock.row(y);
        // The image must already have a mask, which is why splitBySelection calls ensureMask
        // first. 24-bit images use one mask byte per pixel, others one bit.
        uint8_t* maskRow = lock.maskRow(y);
        const uint8_t* selection = m.row(y + maskTop);
        for (int x = 0; x < image.width(); ++x) {
            // maskLeft and maskTop place the image inside the larger mask: for a crop taken at (5,
            // 3), pixel (0, 0) reads mask bit (5, 3).
            if (getBit(selection, x + maskLeft) != which)
                continue;
            if (bpp == 24) {
                std::memset(row + 3 * x, 0, 3);
                maskRow[x] = 0;
            } else {
                setIndex(row, x, bpp, 0);
                setBit(maskRow, x, 0);
            }
        }
    }
}

// Gives an image a mask that is opaque everywhere, if it has none.
bool ensureMask(RasterImage& image)
{
    if (image.hasMask())
        return true;
    if (!image.createMask())
        return false;
    ImageLock lock(image);
    // Filling every byte with 255 sets every bit of a bit mask and full opacity in a byte mask
    // alike.
    std::memset(lock.mask(), 255, size_t(image.maskRowBytes()) * size_t(image.height()));
    return true;
}

// Both images composited into a new 24-bit image with a byte mask.
std::unique_ptr<RasterImage> compositeInto24(const RasterImage& base, const RasterImage& floating, int width,
                                             int height, int baseX, int baseY, int floatX, int floatY)
{
    // Whatever the depths of the inputs, the result is 24-bit with a byte mask for the stack to
    // render into.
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
    // Only the base's palette is kept. The floating image's indices are copied unchanged, so they
    // take the base's colours for those indices.
    std::memcpy(dst.palette(), b.palette(), size_t(base.paletteSize()) * sizeof(PaletteEntry));
    for (int y = 0; y < base.height(); ++y) {
        const uint8_t* src = b.row(y);
        const uint8_t* srcMask = b.maskRow(y);
        uint8_t* row = dst.row(y + baseY);
        uint8_t* mask = dst.maskRow(y + baseY);
        for (int x = 0; x < base.width(); ++x) {
            setIndex(row, x + baseX, bpp, getIndex(src, x, bpp));
            // A base without a mask counts as opaque at every pixel.
            setBit(mask, x + baseX, srcMask ? getBit(srcMask, x) : 1);
        }
    }
    for (int y = 0; y < floating.height(); ++y) {
        const uint8_t* src = f.row(y);
        const uint8_t* srcMask = f.maskRow(y);
        uint8_t* row = dst.row(y + floatY);
        uint8_t* mask = dst.maskRow(y + floatY);
        for (int x = 0; x < floating.width(); ++x) {
            // A transparent selection pixel leaves the base pixel and its mask bit underneath
            // untouched.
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
    // With one usable input the result is a clone at that input's own origin, with dx and dy left
    // at 0. With none, image stays null and code stays Ok.
    if (!haveBase || !haveFloating) {
        if (haveBase || haveFloating) {
            result.image = (haveBase ? base : floating)->clone();
            result.code = result.image ? ResultCode::Ok : ResultCode::Memory;
        }
        return result;
    }
    // A negative offset pushes the base right or down inside the new canvas, a positive one pushes
    // the floating image. For left = -2, top = 1: base at (2, 0), floating at (0, 1), and the
    // width is the larger of 2 + base width and the floating width.
    const int baseX = std::max(0, -left);
    const int baseY = std::max(0, -top);
    const int floatX = std::max(0, left);
    const int floatY = std::max(0, top);
    // The sums are in 64 bits, so large sides cannot overflow int before the kMaxSide check.
    const int64_t width = std::max<int64_t>(int64_t(baseX) + base->width(), int64_t(floatX) + floating->width());
    const int64_t height = std::max<int64_t>(int64_t(baseY) + base->height(), int64_t(floatY) + floating->height());
    if (width > RasterImage::kMaxSide || height > RasterImage::kMaxSide) {
        result.code = ResultCode::Memory;
        return result;
    }

    // Copying by index needs both images at one indexed depth; mixed or 24-bit pairs go through
    // the compositor.
    const bool byIndex = base->bitsPerPixel() <= 8 && floating->bitsPerPixel() == base->bitsPerPixel();
    result.image = byIndex ? mergeIndexed(*base, *floating, int(width), int(height), baseX, baseY, floatX, floatY)
                           : compositeInto24(*base, *floating, int(width), int(height), baseX, baseY, floatX, floatY);
    if (!result.image)
        result.code = ResultCode::Memory;
    else if (result.image->maskState() == MaskState::Opaque)
        result.image->releaseMask();
    // dx and dy are the base's offset negated: -2 and 0 in the example above, and 0 whenever the
    // floating image starts right of or below the base.
    result.dx = -baseX;
    result.dy = -baseY;
    return result;
}

Rect maskBounds(const RasterImage& plane)
{
    if (plane.isEmpty())
        return Rect{};
    ConstImageLock lock(plane);
    const int bpp = plane.bitsPerPixel();
    // This reads the plane's pixels, not its mask: a 24-bit plane is tested as three 8-bit
    // channels, other depths as one channel at their own bit size.
    return nonZeroBounds(lock.pixels(), plane.width(), plane.height(), plane.rowBytes(), bpp == 24 ? 8 : bpp,
                         bpp == 24 ? 3 : 1);
}

ImageResult cropImage(const RasterImage& image, const Rect& rect)
{
    // An empty rectangle yields none with no error rather than a zero-sized crop.
    if (isEmptyRect(rect))
        return ImageResult::none();
    return image.crop(rect);
}

ImageResult rectangleSelectionMask(const RasterImage& image, const Rect& rect, const RasterImage* existing,
                                   SelectionMode mode)
{
    auto mask = startingMask(image.width(), image.height(), existing, mode);
    if (!mask)
        return ImageResult::none(ResultCode::Memory);
    // After clipping, a rectangle entirely outside the image leaves the loops empty and the mask
    // as it started.
    const int left = std::max(0, rect.left), right = std::min(image.width(), rect.right);
    const int top = std::max(0, rect.top), bottom = std::min(image.height(), rect.bottom);
    const bool byteMask = image.bitsPerPixel() == 24;
    ConstImageLock src(image);
    ImageLock dst(*mask);
    for (int y = top; y < bottom; ++y) {
        const uint8_t* opacity = src.maskRow(y);
        uint8_t* row = dst.row(y);
        // Every pixel inside the rectangle is overwritten. In Add mode a previously selected
        // transparent pixel inside it becomes unselected, and Subtract writes 0 regardless of
        // opacity.
        for (int x = left; x < right; ++x)
            setBit(row, x, mode != SelectionMode::Subtract && opaqueAt(opacity, x, byteMask));
    }
    return mask;
}

ImageResult selectionMaskOf(const RasterImage& floating, int left, int top, int width, int height)
{
    auto mask = makeMask(width, height);
    if (!mask)
        return ImageResult::none(ResultCode::Memory);
    const bool byteMask = floating.bitsPerPixel() == 24;
    ConstImageLock src(floating);
    ImageLock dst(*mask);
    // Only rows and columns that land inside the mask are visited. With top = -3, a mask 10 high
    // and a floating image 20 high, y runs from 3 to 13 and is written to mask rows 0 to 9.
    const int y0 = std::max(0, -top), y1 = std::min(floating.height(), height - top);
    const int x0 = std::max(0, -left), x1 = std::min(floating.width(), width - left);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* opacity = src.maskRow(y);
        uint8_t* row = dst.row(y + top);
        // Bits are only set, never cleared, because this mask starts fresh.
        for (int x = x0; x < x1; ++x)
            if (opaqueAt(opacity, x, byteMask))
                setBit(row, x + left, 1);
    }
    return mask;
}

ImageResult similarColorMask(const RasterImage& picture, int x, int y, int tolerance, const RasterImage* existing,
                             SelectionMode mode)
{
    const int width = picture.width(), height = picture.height();
    // Nothing is allocated for a point the picture rejects.
    if (!picture.hitTest(x, y))
        return ImageResult::none();
    auto mask = startingMask(width, height, existing, mode);
    if (!mask)
        return ImageResult::none(ResultCode::Memory);

    // Every pixel's colour, and whether it may be filled at all (similar to
    // the seed and not transparent), worked out once; the fill then only
    // walks bytes. Indexed pictures compare their palette colours.
    const bool byteMask = picture.bitsPerPixel() == 24;
    std::vector<uint8_t> similar(size_t(width) * size_t(height));
    std::vector<uint8_t> bits(size_t(width) * size_t(height));
    {
        ConstImageLock src(picture);
        ConstImageLock m(*mask);
        std::vector<uint8_t> rgb(size_t(width) * 3);
        unpackRowToRgb(src.row(y), width, picture.bitsPerPixel(), src.palette(), rgb.data());
        // The seed colour is read from the clicked row before the loop reuses the same buffer for
        // every row.
        const std::array<int, 3> seed{rgb[size_t(3 * x)], rgb[size_t(3 * x + 1)], rgb[size_t(3 * x + 2)]};
        for (int row = 0; row < height; ++row) {
            unpackRowToRgb(src.row(row), width, picture.bitsPerPixel(), src.palette(), rgb.data());
            const uint8_t* opacity = src.maskRow(row);
            uint8_t* out = similar.data() + size_t(row) * size_t(width);
            uint8_t* selected = bits.data() + size_t(row) * size_t(width);
            for (int col = 0; col < width; ++col) {
                const uint8_t* c = rgb.data() + 3 * col;
                // The distance is the largest single-channel difference: seed (100, 100, 100) and
                // pixel (105, 98, 100) give 5, which is similar for a tolerance of 5 or more.
                const int distance =
                    std::max({std::abs(c[0] - seed[0]), std::abs(c[1] - seed[1]), std::abs(c[2] - seed[2])});
                out[col] = distance <= tolerance && opaqueAt(opacity, col, byteMask);
                // bits snapshots the starting mask so the fill can see what is already selected;
                // it is written back whole at the end.
                selected[col] = uint8_t(getBit(m.row(row), col));
            }
        }
    }

    // Scan-line fill, 4-connected: each run is filled whole, then the rows
    // above and below it are searched for fillable pixels to continue from.
    const uint8_t set = mode == SelectionMode::Subtract ? 0 : 1;
    auto fillable = [&](int px, int py) {
        const size_t i = size_t(py) * size_t(width) + size_t(px);
        // A pixel already holding the mode's value is not fillable. Since the fill writes that
        // value, each pixel is filled at most once and the loop ends.
        return similar[i] && bits[i] != set;
    };
    std::vector<std::pair<int, int>> pending{{x, y}};
    // The clicked pixel is filled from even when it already holds the mode's value or is not
    // similar (a negative tolerance). Otherwise a click inside an existing selection in Add mode
    // would stop at once.
    bool seed = true; // the clicked pixel always counts
    while (!pending.empty()) {
        const auto [px, py] = pending.back();
        pending.pop_back();
        // Entries are checked again when popped, because a run filled in the meantime may already
        // cover them.
        if (!seed && !fillable(px, py))
            continue;
        seed = false;
        int left = px, right = px;
        while (left > 0 && fillable(left - 1, py))
            --left;
        while (right + 1 < width && fillable(right + 1, py))
            ++right;
        std::fill(bits.begin() + std::ptrdiff_t(size_t(py) * size_t(width) + size_t(left)),
                  bits.begin() + std::ptrdiff_t(size_t(py) * size_t(width) + size_t(right) + 1), set);
        // Both neighbour rows are searched across the filled run's full span, which keeps the fill
        // 4-connected.
        for (int ny : {py + 1, py - 1}) {
            if (ny < 0 || ny >= height)
                continue;
            for (int nx = left; nx <= right; ++nx) {
                if (!fillable(nx, ny))
                    continue;
                pending.emplace_back(nx, ny);
                // Only the first pixel of each fillable stretch is queued; the rest of the stretch
                // is found again when that entry's run expands.
                while (nx + 1 <= right && fillable(nx + 1, ny))
                    ++nx;
            }
        }
    }

    ImageLock dst(*mask);
    // Every bit is rewritten from the snapshot, so the copied existing selection outside the fill
    // survives.
    for (int row = 0; row < height; ++row) {
        const uint8_t* selected = bits.data() + size_t(row) * size_t(width);
        uint8_t* out = dst.row(row);
        for (int col = 0; col < width; ++col)
            setBit(out, col, selected[col]);
    }
    return mask;
}

SplitSelection splitBySelection(const RasterImage& image, const RasterImage& mask)
{
    SplitSelection split;
    // On any allocation failure both images are dropped, so the caller never gets half a split;
    // bounds already set stay.
    auto fail = [&split] {
        split.lifted.reset();
        split.rest.reset();
        split.code = ResultCode::Memory;
        return std::move(split);
    };
    // The mask must be a 1-bit image of the image's size: maskBounds reads its pixels, and
    // clearWhere reads mask rows in the image's coordinates.
    split.liftedBounds = maskBounds(mask);
    // An empty selection returns code Ok with both images null.
    if (isEmptyRect(split.liftedBounds))
        return split;
    const Rect& b = split.liftedBounds;
    split.lifted = image.crop(b);
    if (!split.lifted)
        return fail();
    bool whole = true;
    {
        ConstImageLock m(mask);
        // whole stays true only if every bit in the bounds is set; the loops stop at the first
        // clear one.
        for (int y = b.top; y < b.bottom && whole; ++y)
            for (int x = b.left; x < b.right && whole; ++x)
                whole = getBit(m.row(y), x) != 0;
    }
    // When the whole rectangle is selected, the crop keeps the image's own mask, or stays without
    // one.
    if (!whole) {
        if (!ensureMask(*split.lifted))
            return fail();
        // The offsets b.left and b.top map each crop pixel back to its mask bit.
        clearWhere(*split.lifted, mask, b.left, b.top, 0);
    }
    split.rest = image.clone();
    if (!split.rest || !ensureMask(*split.rest))
        return fail();
    // rest gets a mask even if the image had none, so its selected pixels can be made transparent.
    clearWhere(*split.rest, mask, 0, 0, 1);
    // This may be empty when everything opaque was selected.
    split.restBounds = opaqueBounds(*split.rest);
    return split;
}

ResultCode mergeFrameSelection(const Frame& frame, PlacedImage& out)
{
    // The frame's own position is the default; it moves only by the merge offset or by the
    // floating image's place.
    out = PlacedImage{nullptr, frame.left, frame.top};
    if (frame.image && frame.floating) {
        MergedSelection merged =
            mergeSelection(frame.image.get(), frame.floating.get(), frame.floatRect.left, frame.floatRect.top);
        if (!merged.image)
            return merged.code == ResultCode::Ok ? ResultCode::Memory : merged.code;
        out.image = std::move(merged.image);
        out.left += merged.dx;
        out.top += merged.dy;
    } else if (frame.image) {
        out.image = frame.image;
    } else if (frame.floating) {
        out.image = frame.floating;
        // floatRect is relative to the image, so a floating image alone sits at the frame position
        // plus that offset.
        out.left += frame.floatRect.left;
        out.top += frame.floatRect.top;
    }
    return ResultCode::Ok;
}

} // namespace quill
