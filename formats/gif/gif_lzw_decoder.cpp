#include "formats/gif/gif_lzw_decoder.h"

#include <algorithm>
#include <cstring>

#include "core/pixel_access.h"

namespace quill {

GifLzwDecoder::GifLzwDecoder(FileStream& stream, int minCodeSize, int rowWidth, int bitsPerPixel)
    : LzwDecoder(1 << minCodeSize, minCodeSize + 1, 0), stream_(stream), rowWidth_(rowWidth),
      bitsPerPixel_(bitsPerPixel)
{
    if (bitsPerPixel_ != 8)
        indices_.resize(size_t(rowWidth_));
    start(*this);
}

GifLzwDecoder::Reader GifLzwDecoder::gather(Reader reader)
{
    if (dataEnded_)
        return reader; // the last bytes are in; the reader ends within them
    const size_t from = std::min<size_t>(size_t(reader.bit >> 3), gatheredSize_);
    size_t size = gatheredSize_ - from; // a few bytes
    std::memmove(gathered_, gathered_ + from, size);
    while (!dataEnded_ && size + 255 <= kGatherBytes) {
        const int length = stream_.readByte(); // 0 also at the end of the file
        const size_t got = length ? stream_.read(gathered_ + size, size_t(length)) : 0;
        if (got == 0) {
            dataEnded_ = true;
            break;
        }
        // A sub-block cut short by the end of the file still gives its
        // bytes; the next length byte meets the end.
        size += got;
    }
    gatheredSize_ = size;
    // Codes ending 8 bytes before the end are read without a check; once
    // the data has ended, every code that fits.
    const uint64_t bits = uint64_t(size) * 8;
    const uint64_t checkAt = dataEnded_ ? bits : bits - 64;
    return Reader{gathered_, reader.bit - uint64_t(from) * 8, checkAt, this};
}

void GifLzwDecoder::skipRemainingData()
{
    uint8_t scratch[255];
    while (!dataEnded_) {
        const int length = stream_.readByte();
        if (length == 0 || stream_.read(scratch, size_t(length)) < size_t(length))
            dataEnded_ = true;
    }
}

int GifLzwDecoder::decodeRow(uint8_t* row)
{
    if (bitsPerPixel_ == 8)
        return decodeBytes(*this, row, rowWidth_);
    const int n = decodeBytes(*this, indices_.data(), rowWidth_);
    if (bitsPerPixel_ == 4) {
        for (int x = 0; x < n; ++x)
            setNibble(row, x, indices_[size_t(x)]);
    } else {
        for (int x = 0; x < n; ++x)
            setBit(row, x, indices_[size_t(x)]);
    }
    return n;
}

} // namespace quill
