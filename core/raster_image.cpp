/*
 * Implements RasterImage's storage. One calloc'd block holds the packed rows followed by the
 * palette, and an optional second block holds the mask. create and createMask allocate these
 * blocks, release and releaseMask drop them, and the counted locks gate the pixel, palette and
 * mask accessors. Copying, cropping and palette searches work on the blocks directly. crop hands
 * the row work to copyPixelRect, which clips to the source and copies whole bytes where the start
 * column allows.
 */
#include "core/raster_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/large_pages.h"
#include "core/pixel_access.h"

namespace quill {

RasterImage::Block RasterImage::allocateZeroed(size_t bytes)
{
    // calloc hands out zero pages lazily for large blocks, so a big new image
    // costs nothing until its rows are written.
    // Blocks of 4 MB and more are asked for 2 MB pages: a 36 MB picture is
    // then mapped in 18 page faults instead of some 9,000, which is a good
    // part of the time it takes to read one.
    Block block(static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1)));
    if (bytes >= 2 * kLargePageBytes)
        adviseLargePages(block.get(), bytes);
    return block;
}

RasterImage::RasterImage(const RasterImage& other)
{
    if (other.isEmpty() || !create(other.width_, other.height_, other.bitsPerPixel_))
        return;
    // Rows and palette lie in one block, so a single copy moves both.
    std::memcpy(block_.get(), other.block_.get(), pixelBytes() + size_t(paletteSize()) * sizeof(PaletteEntry));
    isGrayRamp_ = other.isGrayRamp_;
    if (other.hasMask()) {
        // A copy without its mask would lose transparency, so a failed mask allocation empties the
        // whole copy and clone() then reports null.
        if (!createMask()) {
            release();
            return;
        }
        std::memcpy(mask_.get(), other.mask_.get(), size_t(maskRowBytes_) * size_t(height_));
    }
}

RasterImage::RasterImage(RasterImage&& other) noexcept { *this = std::move(other); }

RasterImage& RasterImage::operator=(RasterImage&& other) noexcept
{
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        rowBytes_ = std::exchange(other.rowBytes_, 0);
        bitsPerPixel_ = std::exchange(other.bitsPerPixel_, 0);
        block_ = std::move(other.block_);
        pixelLocks_ = std::exchange(other.pixelLocks_, 0);
        isGrayRamp_ = std::exchange(other.isGrayRamp_, false);
        mask_ = std::move(other.mask_);
        maskRowBytes_ = std::exchange(other.maskRowBytes_, 0);
        maskLocks_ = std::exchange(other.maskLocks_, 0);
    }
    return *this;
}

bool RasterImage::create(int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !validDepth(bitsPerPixel))
        return false;
    // The existing pixels, mask and locks are dropped only after the size checks pass, so a
    // rejected call leaves the image untouched.
    release();
    width_ = width;
    height_ = height;
    bitsPerPixel_ = bitsPerPixel;
    // For width 10, 1-bit rows take 2 bytes, 4-bit rows 5, 8-bit rows 10 and 24-bit rows 30.
    rowBytes_ = rowBytesFor(width, bitsPerPixel);
    // At most 32767 * 98301 bytes + 1 KiB: far inside size_t.
    const size_t paletteBytes = bitsPerPixel <= 8 ? (size_t(1) << bitsPerPixel) * sizeof(PaletteEntry) : 0;
    block_ = allocateZeroed(pixelBytes() + paletteBytes);
    return bool(block_);
}

std::unique_ptr<RasterImage> RasterImage::make(int width, int height, int bitsPerPixel)
{
    auto image = std::make_unique<RasterImage>();
    if (!image->create(width, height, bitsPerPixel))
        return nullptr;
    return image;
}

std::unique_ptr<RasterImage> RasterImage::clone() const
{
    auto copy = std::make_unique<RasterImage>(*this);
    // The copy constructor cannot report failure, so an empty copy of a non-empty source signals
    // it.
    if (copy->isEmpty() && !isEmpty())
        return nullptr;
    return copy;
}

void RasterImage::release()
{
    releaseMask();
    block_.reset();
    // Lock counts restart at zero, so the accessors answer null until the next lock.
    pixelLocks_ = 0;
    width_ = height_ = rowBytes_ = bitsPerPixel_ = 0;
    isGrayRamp_ = false;
}

bool RasterImage::lockPixels() const
{
    if (!block_)
        return false;
    ++pixelLocks_;
    return true;
}

void RasterImage::unlockPixels() const
{
    if (pixelLocks_ > 0)
        --pixelLocks_;
}

bool RasterImage::lockMask() const
{
    if (!mask_)
        return false;
    ++maskLocks_;
    return true;
}

void RasterImage::unlockMask() const
{
    if (maskLocks_ > 0)
        --maskLocks_;
}

PaletteEntry* RasterImage::palette()
{
    // Null unless the pixels are locked, even though the palette sits right after the rows.
    if (!pixelLocks_ || bitsPerPixel_ > 8)
        return nullptr;
    return reinterpret_cast<PaletteEntry*>(block_.get() + pixelBytes());
}

const PaletteEntry* RasterImage::palette() const
{
    if (!pixelLocks_ || bitsPerPixel_ > 8)
        return nullptr;
    return reinterpret_cast<const PaletteEntry*>(block_.get() + pixelBytes());
}

bool RasterImage::createMask()
{
    if (!block_)
        return false;
    releaseMask();
    maskRowBytes_ = maskRowBytesFor(width_, bitsPerPixel_);
    mask_ = allocateZeroed(size_t(maskRowBytes_) * size_t(height_));
    // A failed allocation leaves no mask and a zero row size, as if none had been made.
    if (!mask_)
        maskRowBytes_ = 0;
    return bool(mask_);
}

void RasterImage::releaseMask()
{
    mask_.reset();
    maskRowBytes_ = 0;
    maskLocks_ = 0;
}

MaskState RasterImage::maskState() const
{
    if (!mask_)
        return MaskState::None;
    const uint8_t* m = mask_.get();
    // A 24-bit mask is uniform only if every byte equals the first, and only 0 and 255 count as
    // transparent and opaque; a uniform 128 is Mixed.
    if (bitsPerPixel_ == 24) {
        const uint8_t first = m[0];
        const size_t n = size_t(maskRowBytes_) * size_t(height_);
        for (size_t i = 1; i < n; ++i)
            if (m[i] != first)
                return MaskState::Mixed;
        return first == 0 ? MaskState::Transparent : first == 255 ? MaskState::Opaque : MaskState::Mixed;
    }
    const int first = getBit(m, 0);
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = m + size_t(y) * size_t(maskRowBytes_);
        // Whole bytes are compared at once, and the bits of a partial last byte one by one, so
        // padding bits are ignored; width 10 compares byte 0, then bits 8 and 9.
        const int fullBytes = width_ / 8;
        const uint8_t wanted = first ? 0xFF : 0x00;
        for (int i = 0; i < fullBytes; ++i)
            if (row[i] != wanted)
                return MaskState::Mixed;
        for (int x = fullBytes * 8; x < width_; ++x)
            if (getBit(row, x) != first)
                return MaskState::Mixed;
    }
    return first ? MaskState::Opaque : MaskState::Transparent;
}

void RasterImage::clear()
{
    if (block_)
        std::memset(block_.get(), 0, pixelBytes());
    if (mask_)
        std::memset(mask_.get(), 0, size_t(maskRowBytes_) * size_t(height_));
}

bool RasterImage::testGrayRamp() const
{
    // The cache is reset first, so a failed test also clears an earlier true.
    isGrayRamp_ = false;
    if (!block_ || bitsPerPixel_ != 8)
        return false;
    // Only 8-bit images get here, so the palette has the 256 entries isGrayRampPalette reads.
    isGrayRamp_ = isGrayRampPalette(reinterpret_cast<const PaletteEntry*>(block_.get() + pixelBytes()));
    return isGrayRamp_;
}

bool isGrayRampPalette(const PaletteEntry* palette)
{
    for (int i = 0; i < 256; ++i)
        if (palette[i].blue != i || palette[i].green != i || palette[i].red != i)
            return false;
    return true;
}

std::unique_ptr<RasterImage> RasterImage::crop(const Rect& rect) const
{
    // Right and bottom are exclusive: (2, 3, 12, 8) gives a 10 by 5 image.
    const int64_t w = int64_t(rect.right) - rect.left;
    const int64_t h = int64_t(rect.bottom) - rect.top;
    if (w <= 0 || h <= 0 || isEmpty())
        return nullptr;
    auto out = make(int(std::min<int64_t>(w, kMaxSide + 1)), int(std::min<int64_t>(h, kMaxSide + 1)), bitsPerPixel_);
    if (!out)
        return nullptr;
    // The palette is copied whole; for 24-bit images paletteSize() is 0 and nothing is copied.
    std::memcpy(out->block_.get() + out->pixelBytes(), block_.get() + pixelBytes(),
                size_t(paletteSize()) * sizeof(PaletteEntry));
    // Parts of the rectangle outside the source are clipped by copyPixelRect and keep their zeros
    // from allocation; a negative left or top copies nothing at all.
    copyPixelRect(block_.get(), width_, height_, rowBytes_, bitsPerPixel_, out->block_.get(), rect.left, rect.top,
                  out->width_, out->height_, out->rowBytes_);
    if (mask_) {
        if (!out->createMask())
            return nullptr;
        // The mask is copied as 8-bit rows for 24-bit images and as 1-bit rows otherwise, matching
        // its layout.
        copyPixelRect(mask_.get(), width_, height_, maskRowBytes_, bitsPerPixel_ == 24 ? 8 : 1, out->mask_.get(),
                      rect.left, rect.top, out->width_, out->height_, out->maskRowBytes_);
    }
    return out;
}

int RasterImage::findPaletteColor(uint8_t blue, uint8_t green, uint8_t red) const
{
    if (!block_ || bitsPerPixel_ > 8)
        return -1;
    // Reads the block directly, so no lock is needed.
    const auto* pal = reinterpret_cast<const PaletteEntry*>(block_.get() + pixelBytes());
    for (int i = 0; i < paletteSize(); ++i)
        if (pal[i].blue == blue && pal[i].green == green && pal[i].red == red)
            return i;
    return -1;
}

std::optional<int> RasterImage::findUnusedIndex() const
{
    if (!block_ || bitsPerPixel_ > 8)
        return std::nullopt;
    // 256 flags cover every index at any depth, but only the first paletteSize() are searched, for
    // example 16 for a 4-bit image.
    bool used[256] = {};
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = block_.get() + size_t(y) * size_t(rowBytes_);
        if (bitsPerPixel_ == 8) {
            for (int x = 0; x < width_; ++x)
                used[row[x]] = true;
        } else {
            for (int x = 0; x < width_; ++x)
                used[getIndex(row, x, bitsPerPixel_)] = true;
        }
    }
    for (int i = 0; i < paletteSize(); ++i)
        if (!used[i])
            return i;
    return std::nullopt;
}

bool RasterImage::hitTest(int x, int y) const
{
    if (!block_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    if (!mask_)
        return true;
    const uint8_t* row = mask_.get() + size_t(y) * size_t(maskRowBytes_);
    // Any nonzero opacity byte counts as a hit, even a nearly transparent one.
    return bitsPerPixel_ == 24 ? row[x] != 0 : getBit(row, x) != 0;
}

bool copyPixelRect(const uint8_t* srcRows, int srcWidth, int srcHeight, int srcRowBytes, int bitsPerPixel,
                   uint8_t* dstRows, int left, int top, int width, int height, int dstRowBytes)
{
    if (!srcRows || !dstRows || left < 0 || top < 0)
        return false;
    // With srcWidth 100, left 90 and width 20, only 10 columns are copied, and the rest of each
    // destination row is left as it was.
    const int w = std::max(0, std::min(width, srcWidth - left));
    const int h = std::max(0, std::min(height, srcHeight - top));
    if (w == 0 || h == 0)
        return false;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = srcRows + size_t(top + y) * size_t(srcRowBytes);
        uint8_t* dst = dstRows + size_t(y) * size_t(dstRowBytes);
        switch (bitsPerPixel) {
        case 1:
            // A byte-aligned start copies whole bytes with memcpy, then the tail bits one by one;
            // left 16 with w 13 copies source byte 2, then bits 8 to 12.
            if ((left & 7) == 0) {
                std::memcpy(dst, src + left / 8, size_t(w / 8));
                for (int x = w & ~7; x < w; ++x)
                    setBit(dst, x, getBit(src, left + x));
            } else {
                // With an unaligned start, each bit is moved into place on its own.
                for (int x = 0; x < w; ++x)
                    setBit(dst, x, getBit(src, left + x));
            }
            break;
        case 4:
            // With an even start, whole bytes hold two pixels each, and an odd width leaves one
            // nibble to set alone.
            if ((left & 1) == 0) {
                std::memcpy(dst, src + left / 2, size_t(w / 2));
                if (w & 1)
                    setNibble(dst, w - 1, getNibble(src, left + w - 1));
            } else {
                for (int x = 0; x < w; ++x)
                    setNibble(dst, x, getNibble(src, left + x));
            }
            break;
        case 8: std::memcpy(dst, src + left, size_t(w)); break;
        // Any other depth is copied as 24-bit, three bytes per pixel.
        default: std::memcpy(dst, src + size_t(left) * 3, size_t(w) * 3); break;
        }
    }
    return true;
}

} // namespace quill
