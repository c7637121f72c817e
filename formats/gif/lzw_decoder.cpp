#include "formats/gif/lzw_decoder.h"

namespace quill {

LzwDecoder::LzwDecoder(int clearCode, int initialWidth, int earlyChange)
    : clear_(clearCode), end_(clearCode + 1), initialWidth_(initialWidth), earlyChange_(earlyChange)
{
    // Literals stand for themselves and never change; only entries above the
    // end code are rewritten after a clear.
    for (int code = 0; code <= end_ && code < kMaxCodes; ++code) {
        suffix_[size_t(code)] = uint8_t(code);
        length_[size_t(code)] = 1;
    }
    width_ = initialWidth_;
    nextFree_ = end_ + 1;
    limit_ = 1 << width_;
}

} // namespace quill
