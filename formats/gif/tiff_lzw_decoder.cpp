#include "formats/gif/tiff_lzw_decoder.h"

#include <cstring>

#include "formats/tiff/tiff_format.h"

namespace quill {

namespace {
constexpr int kTiffClearCode = 256;
constexpr int kTiffInitialWidth = 9;
constexpr int kTiffEarlyChange = 1;
} // namespace

TiffLzwDecoder::TiffLzwDecoder(const uint8_t* data, size_t size, int rowBytes, int sampleDistance)
    : LzwDecoder(kTiffClearCode, kTiffInitialWidth, kTiffEarlyChange), rowBytes_(rowBytes),
      sampleDistance_(sampleDistance), size_(data ? size : 0)
{
    // Codes ending by bit 8 * tailStart_ + 16 are read in place: their loads
    // end at least 8 bytes before the strip does. The reader moves to the
    // copy of the last 16 bytes before its position passes the copy's start.
    tailStart_ = size_ > kTailBytes ? size_ - kTailBytes : 0;
    if (size_ > 0)
        std::memcpy(tail_, data + tailStart_, size_t(size_ - tailStart_));
    reader_ = Reader{data, 0, tailStart_ * 8 + 16, this};
    if (tailStart_ == 0)
        reader_ = intoTail(reader_);
    start(*this);
}

TiffLzwDecoder::Reader TiffLzwDecoder::intoTail(Reader reader) const
{
    if (reader.bytes == tail_)
        return reader;
    return Reader{tail_, reader.bit - tailStart_ * 8, (size_ - tailStart_) * 8, this};
}

int TiffLzwDecoder::decodeRow(uint8_t* row)
{
    const int n = decodeBytes(*this, row, rowBytes_);
    if (sampleDistance_ > 0 && n > 0)
        tiff::undoHorizontalDifferencing(row, size_t(n), size_t(sampleDistance_));
    return n;
}

size_t decodeTiffLzwStrip(const uint8_t* data, size_t size, uint8_t* out, int rowBytes, int rows, int sampleDistance)
{
    if (rowBytes <= 0 || rows <= 0 || !out)
        return 0;
    TiffLzwDecoder decoder(data, size, rowBytes, sampleDistance);
    size_t produced = 0;
    for (int y = 0; y < rows && !decoder.finished(); ++y)
        produced += size_t(decoder.decodeRow(out + size_t(y) * size_t(rowBytes)));
    return produced;
}

} // namespace quill
