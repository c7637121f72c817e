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
    slots_.fill(kEmpty);
}

void LzwEncoder::flushBlock()
{
    stream_.writeByte(uint8_t(blockLength_));
    stream_.write(block_, size_t(blockLength_));
    blockLength_ = 0;
}

void LzwEncoder::drainBits()
{
    while (bitCount_ >= 8) {
        block_[blockLength_++] = uint8_t(bits_);
        bits_ >>= 8;
        bitCount_ -= 8;
        if (blockLength_ == int(sizeof block_))
            flushBlock();
    }
}

void LzwEncoder::writeCode(int code)
{
    bits_ |= uint64_t(code) << bitCount_;
    bitCount_ += width_;
    drainBits();
}

void LzwEncoder::encode(const uint8_t* pixels, int count)
{
    int i = 0;
    if (prefix_ < 0 && count > 0)
        prefix_ = pixels[i++];
    // The loop works on locals (the table is written through a pointer that
    // could otherwise alias them) and hands them back around the rare calls.
    int prefix = prefix_;
    int nextFree = nextFree_;
    int limit = limit_;
    int width = width_;
    uint64_t bits = bits_;
    int bitCount = bitCount_;
    uint32_t* const slots = slots_.data();
    auto handBack = [&] {
        nextFree_ = nextFree;
        limit_ = limit;
        width_ = width;
        bits_ = bits;
        bitCount_ = bitCount;
    };
    auto takeBack = [&] {
        nextFree = nextFree_;
        limit = limit_;
        width = width_;
        bits = bits_;
        bitCount = bitCount_;
    };
    for (; i < count; ++i) {
        const int pixel = pixels[i];
        const uint32_t key = uint32_t((prefix << 8) | pixel) << 12;
        int slot = (pixel << 4) ^ prefix;
        const int step = slot == 0 ? 1 : kHashSize - slot;
        uint32_t word = slots[slot];
        while ((word & ~0xFFFu) != key && word != kEmpty) {
            slot -= step;
            if (slot < 0)
                slot += kHashSize;
            word = slots[slot];
        }
        if (word != kEmpty) {
            prefix = int(word & 0xFFFu);
            continue;
        }
        slots[slot] = key | uint32_t(nextFree);
        // At most 12 bits join fewer than 32 waiting ones, so the 64-bit
        // accumulator is drained only once it holds 32.
        bits |= uint64_t(prefix) << bitCount;
        bitCount += width;
        prefix = pixel;
        const bool grow = ++nextFree > limit;
        if (bitCount >= 32 || grow) {
            handBack();
            drainBits();
            if (grow) {
                if (width_ == kMaxWidth) {
                    writeCode(clear_);
                    reset();
                } else {
                    ++width_;
                    limit_ = width_ == kMaxWidth ? (1 << kMaxWidth) - 1 : limit_ << 1;
                }
            }
            takeBack();
        }
    }
    handBack();
    prefix_ = prefix;
}

void LzwEncoder::finish()
{
    if (prefix_ >= 0)
        writeCode(prefix_);
    writeCode(end_);
    drainBits();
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
