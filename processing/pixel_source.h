// PixelSource: the opaque pixels of a list of images, as RGB triples.
//
// Images are visited in the order they were added, each row top to bottom,
// each pixel left to right; a pixel whose mask value is 0 (mask byte for
// 24-bit images, mask bit otherwise) is skipped. Indexed pixels come through
// their palette. An image is locked while it is visited. Consumers take one
// row at a time (nextRow) or one pixel at a time (next).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/raster_image.h"

namespace quill {

class PixelSource {
public:
    // Holds at most capacity images.
    explicit PixelSource(int capacity);
    PixelSource(const PixelSource&) = delete;
    PixelSource& operator=(const PixelSource&) = delete;

    // Appends an image (kept by reference: it must outlive the source). False,
    // and nothing added, when the source is full or the image is empty.
    bool add(const RasterImage& image);
    int imageCount() const { return int(images_.size()); }
    // Every image added is indexed (1, 4 or 8 bits): at most 256 colours
    // each, so the same colours come back again and again.
    bool allIndexed() const;
    // Rows of all images together (a scale for progress).
    int64_t totalRows() const;

    // The opaque pixels of the next row, as count RGB triples at rgb (valid
    // until the next call). A row may hold no opaque pixel. False at the end.
    bool nextRow(const uint8_t*& rgb, int& count);
    // The next opaque pixel; false at the end.
    bool next(uint8_t& red, uint8_t& green, uint8_t& blue)
    {
        while (pos_ >= rowCount_) {
            const uint8_t* rgb = nullptr;
            if (!nextRow(rgb, rowCount_))
                return false;
            pos_ = 0;
        }
        const uint8_t* p = rgbRow_.data() + 3 * pos_++;
        red = p[0];
        green = p[1];
        blue = p[2];
        return true;
    }
    // Starts again from the first image.
    void rewind();

private:
    std::vector<const RasterImage*> images_;
    size_t capacity_;
    size_t image_ = 0;
    int row_ = 0;
    std::optional<ConstImageLock> lock_;
    std::vector<uint8_t> rgbRow_;
    std::vector<uint8_t> opaque_;
    int rowCount_ = 0; // for next(): opaque pixels in rgbRow_
    int pos_ = 0;      // for next(): the next of them
};

} // namespace quill
