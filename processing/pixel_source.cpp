/*
 * Walks the added images row by row, holding a lock on the current image, unpacking each row to
 * RGB through its palette and moving a masked row's opaque pixels to its front. next reads the
 * same buffer, so rewind clears its counters too.
 */
#include "processing/pixel_source.h"

#include "processing/row_buffers.h"

namespace quill {

// A capacity of zero or less makes every add fail.
PixelSource::PixelSource(int capacity) : capacity_(capacity > 0 ? size_t(capacity) : 0) { images_.reserve(capacity_); }

bool PixelSource::add(const RasterImage& image)
{
    if (images_.size() >= capacity_ || image.isEmpty())
        return false;
    images_.push_back(&image);
    return true;
}

bool PixelSource::allIndexed() const
{
    for (const RasterImage* image : images_)
        if (!image->isIndexed())
            return false;
    return true;
}

int64_t PixelSource::totalRows() const
{
    int64_t rows = 0;
    for (const RasterImage* image : images_)
        rows += image->height();
    return rows;
}

bool PixelSource::nextRow(const uint8_t*& rgb, int& count)
{
    while (image_ < images_.size()) {
        const RasterImage& image = *images_[image_];
        if (row_ >= image.height()) {
            lock_.reset();
            ++image_;
            row_ = 0;
            continue;
        }
        // The lock is taken at an image's first row and dropped once its rows run out.
        if (row_ == 0)
            lock_.emplace(image);
        const int width = image.width();
        rgbRow_.resize(size_t(width) * 3);
        unpackRowToRgb(lock_->row(row_), width, image.bitsPerPixel(), lock_->palette(), rgbRow_.data());
        count = width;
        if (image.hasMask()) {
            opaque_.resize(size_t(width));
            unpackMaskRow(lock_->maskRow(row_), width, image.bitsPerPixel() == 24, opaque_.data());
            count = 0;
            // Compacting in place works because count never exceeds x, so no unread triple is
            // overwritten.
            for (int x = 0; x < width; ++x) {
                if (!opaque_[size_t(x)])
                    continue;
                for (int c = 0; c < 3; ++c)
                    rgbRow_[size_t(3 * count + c)] = rgbRow_[size_t(3 * x + c)];
                ++count;
            }
        }
        ++row_;
        rgb = rgbRow_.data();
        return true;
    }
    lock_.reset();
    return false;
}

void PixelSource::rewind()
{
    lock_.reset();
    image_ = 0;
    row_ = 0;
    // Without these, next would serve pixels left from the last row.
    rowCount_ = 0;
    pos_ = 0;
}

} // namespace quill
