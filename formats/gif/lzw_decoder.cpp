#include "formats/gif/lzw_decoder.h"

namespace quill {

LzwDecoder::LzwDecoder(int clearCode, int initialWidth, int earlyChange)
    : clear_(clearCode), end_(clearCode + 1), initialWidth_(initialWidth), earlyChange_(earlyChange)
{
    // Literals stand for themselves and never change; only entries above the
    // end code are rewritten after a clear.
    for (int code = 0; code < clear_ && code < kMaxCodes; ++code) {
        word_[size_t(code)] = uint32_t(code) << 24; // length 1, first byte itself
        chunk_[size_t(code)] = uint8_t(code);
    }
    width_ = initialWidth_;
    nextFree_ = end_ + 1;
    growAt_ = firstGrowth();
}

} // namespace quill
