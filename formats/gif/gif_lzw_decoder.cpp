#include "formats/gif/gif_lzw_decoder.h"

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

bool GifLzwDecoder::nextBlock(Reader& reader)
{
    if (dataEnded_)
        return false;
    const int length = stream_.readByte(); // 0 also at the end of the file
    const int got = length ? int(stream_.read(block_, size_t(length))) : 0;
    if (got == 0) {
        dataEnded_ = true;
        return false;
    }
    // A sub-block cut short by the end of the file still gives its bytes;
    // the next call meets the end.
    reader.cursor = block_;
    reader.end = block_ + got;
    return true;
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
