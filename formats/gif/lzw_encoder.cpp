#include "formats/gif/lzw_encoder.h"

#include <algorithm>

namespace quill {

LzwEncoder::LzwEncoder(FileStream& stream, int minCodeSize) : stream_(stream)
{
    const int m = std::clamp(minCodeSize, 2, 8);
    clear_ = 1 << m;
    end_ = clear_ + 1;
    initialWidth_ = m + 1;
    reset();
    writeCode(clear_);
}

void LzwEncoder::reset()
{
    width_ = initialWidth_;
    nextFree_ = end_ + 1;
    limit_ = 1 << width_;
    keys_.fill(-1);
}

void LzwEncoder::flushBlock()
{
    stream_.writeByte(uint8_t(blockLength_));
    stream_.write(block_, size_t(blockLength_));
    blockLength_ = 0;
}

void LzwEncoder::writeCode(int code)
{
    bits_ |= uint32_t(code) << bitCount_;
    bitCount_ += width_;
    while (bitCount_ >= 8) {
        block_[blockLength_++] = uint8_t(bits_);
        bits_ >>= 8;
        bitCount_ -= 8;
        if (blockLength_ == int(sizeof block_))
            flushBlock();
    }
}

void LzwEncoder::encode(const uint8_t* pixels, int count)
{
    int i = 0;
    if (prefix_ < 0 && count > 0)
        prefix_ = pixels[i++];
    int prefix = prefix_;
    for (; i < count; ++i) {
        const int pixel = pixels[i];
        const int32_t key = (prefix << 8) | pixel;
        int slot = (pixel << 4) ^ prefix;
        const int step = slot == 0 ? 1 : kHashSize - slot;
        while (keys_[size_t(slot)] != key && keys_[size_t(slot)] != -1) {
            slot -= step;
            if (slot < 0)
                slot += kHashSize;
        }
        if (keys_[size_t(slot)] == key) {
            prefix = codes_[size_t(slot)];
            continue;
        }
        keys_[size_t(slot)] = key;
        codes_[size_t(slot)] = uint16_t(nextFree_);
        writeCode(prefix);
        prefix = pixel;
        if (++nextFree_ > limit_) {
            if (width_ == kMaxWidth) {
                writeCode(clear_);
                reset();
            } else {
                ++width_;
                limit_ = width_ == kMaxWidth ? (1 << kMaxWidth) - 1 : limit_ << 1;
            }
        }
    }
    prefix_ = prefix;
}

void LzwEncoder::finish()
{
    if (prefix_ >= 0)
        writeCode(prefix_);
    writeCode(end_);
    if (bitCount_ > 0) {
        block_[blockLength_++] = uint8_t(bits_);
        bits_ = 0;
        bitCount_ = 0;
        if (blockLength_ == int(sizeof block_))
            flushBlock();
    }
    if (blockLength_ > 0)
        flushBlock();
}

} // namespace quill
