/*
 * Builds 256-entry level tables and uses them to recompute a working copy from an untouched source
 * image. For brightness and contrast, BuildToneTable makes the table. ApplyToneTable then either
 * maps every byte of 24-bit or gray-ramp rows inside the clipped region, or remaps the palette of
 * other indexed images. For transparency, makeTransparencyCopy makes a 24-bit clone that always
 * has a byte mask. ApplyTransparency then rewrites that mask from the source's mask through
 * BuildMaskScale, or with one flat value when the source has no mask. Both Apply functions need a
 * copy of the same width, height and depth, and the transparency one also needs a mask on the
 * copy; the Adjust functions chain the two steps for the whole image.
 */
#include "processing/tone.h"

#include <algorithm>
#include <cstring>

namespace quill {

namespace {

// Pixels and palettes are not compared; matching dimensions and depth are what let the Apply
// functions index the copy's rows with the source's coordinates.
bool sameShape(const RasterImage& a, const RasterImage& b)
{
    return a.width() == b.width() && a.height() == b.height() && a.bitsPerPixel() == b.bitsPerPixel();
}

// The region clipped to the image (whole image without one).
Rect clipRegion(const RasterImage& image, const Rect* region)
{
    // Edges are exclusive and clipped independently, so region {-5, 2, 50, 30} on a 40 x 20 image
    // gives {0, 2, 40, 20}.
    if (!region)
        return {0, 0, image.width(), image.height()};
    return {std::max(0, region->left), std::max(0, region->top), std::min(image.width(), region->right),
            std::min(image.height(), region->bottom)};
}

// Clamps before narrowing, so -10 becomes 0 and 300 becomes 255 instead of wrapping.
uint8_t clampLevel(int v) { return uint8_t(std::clamp(v, 0, 255)); }

} // namespace

ToneTable BuildToneTable(int brightness, int contrast)
{
    ToneTable table{};
    for (int i = 0; i < 256; ++i) {
        int level;
        if (contrast <= 0) {
            // With C = -64 and B = 0, level 0 maps to 64 and 255 maps to 255 * 127 / 255 + 64 =
            // 191; C = 0 leaves every level unchanged before brightness.
            level = i * (255 + 2 * contrast) / 255 + brightness - contrast;
        } else {
            // Worked with C = 64: level 64 gives 0, 191 gives 255 * 127 / 127 = 255, and 128 gives
            // 16320 / 127 = 128; at C = 128 every level takes one of the first two branches.
            if (i < contrast)
                level = 0;
            else if (i > 255 - contrast)
                level = 255;
            else // contrast <= i <= 255 - contrast, so 255 - 2 contrast >= 1
                level = (255 * i - 255 * contrast) / (255 - 2 * contrast);
            // Brightness is added after the clipping, so with C = 64 and B = 50 a level below 64
            // becomes 50, not 0.
            level += brightness;
        }
        table[size_t(i)] = clampLevel(level);
    }
    return table;
}

bool acceptsToneTable(const RasterImage& image) { return !image.isEmpty() && image.bitsPerPixel() != 1; }

ResultCode ApplyToneTable(const RasterImage& source, RasterImage& copy, const ToneTable& table, const Rect* region)
{
    if (!acceptsToneTable(source))
        return ResultCode::ColorMode;
    if (!sameShape(source, copy))
        return ResultCode::Internal;
    ConstImageLock in(source);
    ImageLock out(copy);
    // The depth is tested first, so testGrayRamp() is consulted only for images that are not
    // 24-bit.
    if (source.bitsPerPixel() == 24 || source.testGrayRamp()) {
        // Column offsets are in bytes: a region from x 10 to 20 covers bytes 30 to 59 of a 24-bit
        // row, or bytes 10 to 19 of an 8-bit row.
        const int bytesPerPixel = source.bitsPerPixel() / 8;
        const Rect r = clipRegion(source, region);
        for (int y = r.top; y < r.bottom; ++y) {
            const uint8_t* from = in.row(y);
            uint8_t* to = out.row(y);
            // Each channel byte goes through the same table, so blue, green and red are adjusted
            // alike.
            for (int i = r.left * bytesPerPixel; i < r.right * bytesPerPixel; ++i)
                to[i] = table[from[i]];
        }
        return ResultCode::Ok;
    }
    // The region is ignored here and the pixel indices stay as they are. Reading from the source
    // palette each time keeps repeated previews from compounding.
    const PaletteEntry* from = in.palette();
    PaletteEntry* to = out.palette();
    for (int i = 0; i < source.paletteSize(); ++i) {
        to[i].blue = table[from[i].blue];
        to[i].green = table[from[i].green];
        to[i].red = table[from[i].red];
    }
    copy.testGrayRamp();
    return ResultCode::Ok;
}

ImageResult AdjustBrightnessContrast(const RasterImage& image, int brightness, int contrast)
{
    // Checked before cloning, so an unsupported image costs no copy.
    if (!acceptsToneTable(image))
        return ImageResult::none(ResultCode::ColorMode);
    auto out = image.clone();
    if (!out)
        return ImageResult::none(ResultCode::Memory);
    // With no region, every pixel byte or the whole palette is mapped.
    const ResultCode code = ApplyToneTable(image, *out, BuildToneTable(brightness, contrast));
    // The copy is returned together with whatever code ApplyToneTable gave.
    return ImageResult(std::move(out), code);
}

ToneTable BuildMaskScale(int level)
{
    int base = 0, range;
    // 16320 is 64 * 255, so base is (level - 64) * 255 / 64. Level 96 gives base 127 and range
    // 128, and level 128 gives base 255 and range 0. At or below 64, level 32 gives range 127, and
    // 64 gives 255, the identity.
    if (level > 64) {
        base = (level * 255 - 16320) / 64;
        range = 255 - base;
    } else {
        range = level * 255 / 64;
    }
    ToneTable table{};
    // Starting at 1 leaves entry 0 at its zero initial value; m * range stays at most 65025, well
    // inside int.
    for (int m = 1; m < 256; ++m)
        table[size_t(m)] = clampLevel(base + m * range / 255);
    return table;
}

ImageResult makeTransparencyCopy(const RasterImage& source)
{
    if (source.isEmpty() || source.bitsPerPixel() != 24)
        return ImageResult::none(ResultCode::ColorMode);
    auto copy = source.clone();
    // An existing mask on the copy is kept; otherwise one is created, and failing that counts as
    // Memory.
    if (!copy || (!copy->hasMask() && !copy->createMask()))
        return ImageResult::none(ResultCode::Memory);
    // When the source has a mask, the copy's mask is left as the clone made it.
    if (!source.hasMask()) {
        ImageLock lock(*copy);
        // Fills maskRowBytes per row, padding included, for every row.
        std::memset(lock.mask(), 255, size_t(copy->maskRowBytes()) * size_t(copy->height()));
    }
    return copy;
}

ResultCode ApplyTransparency(const RasterImage& source, RasterImage& copy, int level, const Rect* region)
{
    if (source.isEmpty() || source.bitsPerPixel() != 24)
        return ResultCode::ColorMode;
    // A missing mask on the copy is the caller's error, since makeTransparencyCopy always provides
    // one.
    if (!sameShape(source, copy) || !copy.hasMask())
        return ResultCode::Internal;
    ConstImageLock in(source);
    ImageLock out(copy);
    const Rect r = clipRegion(source, region);
    const ToneTable table = BuildMaskScale(level);
    // Level 32 gives 127, and level 64 or above gives 255 after clamping (128 gives 510, then
    // 255).
    const uint8_t flat = clampLevel(level * 255 / 64);
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* to = out.maskRow(y);
        if (!source.hasMask()) {
            // Only the region's columns of this row are written; mask bytes outside the region
            // keep their earlier values.
            std::fill(to + r.left, to + r.right, flat);
            continue;
        }
        const uint8_t* from = in.maskRow(y);
        // One mask byte per pixel, so x indexes the mask row directly.
        for (int x = r.left; x < r.right; ++x)
            to[x] = table[from[x]];
    }
    return ResultCode::Ok;
}

ImageResult AdjustTransparency(const RasterImage& image, int level)
{
    ImageResult out = makeTransparencyCopy(image);
    // A failed copy is passed back with its own code, before any mask work.
    if (!out)
        return out;
    const ResultCode code = ApplyTransparency(image, *out, level);
    // Pairs the copy with the code from ApplyTransparency, even when that code is not Ok.
    return ImageResult(out.take(), code);
}

} // namespace quill
