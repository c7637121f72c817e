// RasterImage: the one pixel container of the program.
//
// Memory model: one zero-initialised buffer holds all rows (top row first,
// packed with no padding) followed by the palette (2^bpp entries for 1/4/8-bit
// images, none for 24-bit). The optional mask is a second buffer: one opacity
// byte per pixel for 24-bit images, one bit per pixel (1 = opaque) otherwise.
// Buffers never move, so locking is a counted pin: pixels()/palette()/mask()
// answer null while the count is zero, which keeps the lock pairing honest.
// Use ImageLock below instead of calling lock/unlock by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <type_traits>

namespace quill {

struct PaletteEntry {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
static_assert(sizeof(PaletteEntry) == 4);

// Rectangle in pixels. Whether right/bottom are inclusive is stated where a
// Rect is used (crop takes exclusive edges, layer bounds are inclusive).
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class MaskState : int {
    None = 0,        // the image has no mask
    Mixed = 1,       // values differ, or are uniform but neither 0 nor fully opaque
    Opaque = 2,      // every value fully opaque: the mask may be released
    Transparent = 3, // every value 0: the image is wholly transparent
};

class RasterImage {
public:
    static constexpr int kMaxSide = 32767; // positions are signed 16-bit

    RasterImage() = default;
    // Deep copy (rows, palette, mask). On allocation failure the copy is empty.
    // Explicit so that images are never copied by accident.
    explicit RasterImage(const RasterImage& other);
    RasterImage& operator=(const RasterImage&) = delete;
    RasterImage(RasterImage&& other) noexcept;
    RasterImage& operator=(RasterImage&& other) noexcept;
    ~RasterImage() = default;

    // Bytes of one packed row: (width * bitsPerPixel + 7) / 8.
    static int32_t rowBytesFor(int width, int bitsPerPixel) { return int32_t((int64_t(width) * bitsPerPixel + 7) / 8); }
    static int32_t maskRowBytesFor(int width, int bitsPerPixel) { return bitsPerPixel == 24 ? width : (width + 7) / 8; }
    static bool validDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24; }

    // False, leaving the image untouched, unless 1 <= width, height <= 32767 and
    // bpp is 1, 4, 8 or 24. Otherwise drops pixels and mask and allocates a
    // zeroed block; returns whether the allocation succeeded.
    bool create(int width, int height, int bitsPerPixel);
    // Convenience: a new image, or null when create() fails.
    static std::unique_ptr<RasterImage> make(int width, int height, int bitsPerPixel);
    // A deep copy, or null on allocation failure.
    std::unique_ptr<RasterImage> clone() const;
    void release();

    bool isEmpty() const { return !block_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int rowBytes() const { return rowBytes_; }
    int bitsPerPixel() const { return bitsPerPixel_; }
    bool isIndexed() const { return block_ && bitsPerPixel_ <= 8; }
    int paletteSize() const { return (block_ && bitsPerPixel_ <= 8) ? (1 << bitsPerPixel_) : 0; }
    size_t pixelBytes() const { return size_t(rowBytes_) * size_t(height_); }
    int maskRowBytes() const { return maskRowBytes_; }

    // Counted locks. lock* fails only when there is no block.
    bool lockPixels() const;
    void unlockPixels() const;
    bool lockMask() const;
    void unlockMask() const;
    int pixelLockCount() const { return pixelLocks_; }
    int maskLockCount() const { return maskLocks_; }

    uint8_t* pixels() { return pixelLocks_ ? block_.get() : nullptr; }
    const uint8_t* pixels() const { return pixelLocks_ ? block_.get() : nullptr; }
    PaletteEntry* palette();
    const PaletteEntry* palette() const;
    uint8_t* mask() { return maskLocks_ ? mask_.get() : nullptr; }
    const uint8_t* mask() const { return maskLocks_ ? mask_.get() : nullptr; }

    bool createMask();
    void releaseMask();
    bool hasMask() const { return bool(mask_); }
    MaskState maskState() const;

    // Zeroes all rows (the palette stays) and the whole mask.
    void clear();

    // 8-bit with palette entry i == (i, i, i) for every i. Cached in isGrayRamp().
    bool testGrayRamp() const;
    bool isGrayRamp() const { return isGrayRamp_; }

    // Pixels of the rectangle (right/bottom exclusive) in a new image of the
    // same depth and palette; parts outside the source stay zero (transparent
    // where a mask exists). Null for an empty rectangle or on allocation failure.
    std::unique_ptr<RasterImage> crop(const Rect& rect) const;

    // First palette index equal to (blue, green, red); -1 if none or 24-bit.
    int findPaletteColor(uint8_t blue, uint8_t green, uint8_t red) const;
    // Lowest palette index no pixel uses; none when all are used or 24-bit.
    std::optional<int> findUnusedIndex() const;
    // Inside the image and the mask there is nonzero (no mask: anywhere inside).
    bool hitTest(int x, int y) const;

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    using Block = std::unique_ptr<uint8_t, FreeDeleter>;
    static Block allocateZeroed(size_t bytes);

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t rowBytes_ = 0;
    int32_t bitsPerPixel_ = 0;
    Block block_;
    mutable int32_t pixelLocks_ = 0;
    mutable bool isGrayRamp_ = false;
    Block mask_;
    int32_t maskRowBytes_ = 0;
    mutable int32_t maskLocks_ = 0;
};

// Whether 256 palette entries are the gray ramp: entry i == (i, i, i).
bool isGrayRampPalette(const PaletteEntry* palette);

// Copies a rectangle of pixels (the engine behind crop). The requested size is
// clipped to the source; nothing is copied (result false) when left or top is
// negative, the clipped size is zero or a pointer is null.
bool copyPixelRect(const uint8_t* srcRows, int srcWidth, int srcHeight, int srcRowBytes, int bitsPerPixel,
                   uint8_t* dstRows, int left, int top, int width, int height, int dstRowBytes);

// Locks an image's pixels (and mask, if any) for the guard's lifetime.
// ImageLock for images being filled, ConstImageLock for images being read.
template <class Image> class BasicImageLock {
    using Byte = std::conditional_t<std::is_const_v<Image>, const uint8_t, uint8_t>;
    using Entry = std::conditional_t<std::is_const_v<Image>, const PaletteEntry, PaletteEntry>;

public:
    explicit BasicImageLock(Image& image) : image_(image)
    {
        image_.lockPixels();
        image_.lockMask();
    }
    ~BasicImageLock()
    {
        image_.unlockMask();
        image_.unlockPixels();
    }
    BasicImageLock(const BasicImageLock&) = delete;
    BasicImageLock& operator=(const BasicImageLock&) = delete;

    Byte* pixels() const { return image_.pixels(); }
    Byte* row(int y) const { return image_.pixels() + size_t(y) * size_t(image_.rowBytes()); }
    Entry* palette() const { return image_.palette(); }
    Byte* mask() const { return image_.mask(); }
    Byte* maskRow(int y) const
    {
        Byte* m = image_.mask();
        return m ? m + size_t(y) * size_t(image_.maskRowBytes()) : nullptr;
    }

private:
    Image& image_;
};

using ImageLock = BasicImageLock<RasterImage>;
using ConstImageLock = BasicImageLock<const RasterImage>;

} // namespace quill
