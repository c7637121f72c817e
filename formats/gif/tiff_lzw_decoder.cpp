/*
 * Adapts the shared LzwDecoder to TIFF strips: clear code 256, 9-bit start width, early width
 * change. decodeRow takes one row of bytes from the shared decoder and undoes horizontal
 * differencing on the bytes produced. decodeTiffLzwStrip repeats this until the rows or the data
 * run out.
 */
#include "formats/gif/tiff_lzw_decoder.h"

#include "formats/tiff/tiff_format.h"

namespace quill {

namespace {
constexpr int kTiffClearCode = 256;
constexpr int kTiffInitialWidth = 9;
constexpr int kTiffEarlyChange = 1;
} // namespace

TiffLzwDecoder::TiffLzwDecoder(const uint8_t* data, size_t size, int rowBytes, int sampleDistance)
    : LzwDecoder(kTiffClearCode, kTiffInitialWidth, kTiffEarlyChange), rowBytes_(rowBytes),
      sampleDistance_(sampleDistance), reader_{data, data ? data + size : data, 0, 0}
{
    start(*this);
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
    // Each row starts at y * rowBytes, and the loop stops early once the decoder has finished.
    for (int y = 0; y < rows && !decoder.finished(); ++y)
        produced += size_t(decoder.decodeRow(out + size_t(y) * size_t(rowBytes)));
    return produced;
}

} // namespace quill
