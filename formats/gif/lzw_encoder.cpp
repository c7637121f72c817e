/*
 * Encodes palette indices as GIF LZW codes into a stream. The constructor takes the thread's
 * string table and writes a clear code. encode extends the current string while the table knows
 * it, and emits the prefix's code when it does not. finish writes the last string, the end code
 * and the last partial byte. Codes pass through a bit accumulator into packed_, and writeBlocks
 * sends them out as length-prefixed sub-blocks once a batch has built up. The table is emptied on
 * every restart and before it is parked, so the next encoder can use it without clearing.
 */
#include "formats/gif/lzw_encoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/byte_order.h"

namespace quill {

namespace {

// The empty table this thread used last; an encoder takes it and gives it
// back empty. An encoder made while another is alive gets one of its own.
thread_local std::unique_ptr<LzwEncoder::StringTable> spareTable;

std::unique_ptr<LzwEncoder::StringTable> takeTable()
{
    // A parked table is already empty. A new one is null when allocation fails, which ready()
    // reports, and is zeroed once so that every entry reads as unknown.
    if (spareTable)
        return std::move(spareTable);
    auto table = std::unique_ptr<LzwEncoder::StringTable>(new (std::nothrow) LzwEncoder::StringTable);
    if (!table)
        return table;
    adviseLargePages(table.get(), sizeof(LzwEncoder::StringTable));
    std::memset(table.get(), 0, sizeof(LzwEncoder::StringTable));
    return table;
}

} // namespace

LzwEncoder::LzwEncoder(FileStream& stream, int minCodeSize) : stream_(stream), table_(takeTable()), packedEnd_(packed_)
{
    // For minCodeSize 8: clear_ 256, end_ 257, first width 9, and restart makes 258 the first free
    // code with limit 512.
    const int m = std::clamp(minCodeSize, 2, 8);
    clear_ = 1 << m;
    end_ = clear_ + 1;
    initialWidth_ = m + 1;
    // restart must run before the clear code is written, because writeCode uses width_. Its
    // emptyTable loop does nothing here, since nextFree_ is still 0.
    restart();
    writeCode(clear_);
}

LzwEncoder::~LzwEncoder()
{
    if (!table_)
        return;
    // Parks the table only when no other table is spare; otherwise it is freed along with the
    // encoder.
    emptyTable();
    if (!spareTable)
        spareTable = std::move(table_);
}

void LzwEncoder::emptyTable()
{
    // Only codes end_ + 1 up to nextFree_ - 1 were written into codeOf, and entryOf records where
    // each went. The cost therefore grows with the codes used, not with the 2 MB table.
    for (int code = end_ + 1; code < nextFree_; ++code)
        table_->codeOf[table_->entryOf[code]] = 0;
}

void LzwEncoder::restart()
{
    emptyTable();
    width_ = initialWidth_;
    nextFree_ = end_ + 1;
    limit_ = 1 << width_;
}

void LzwEncoder::writeCode(int code)
{
    // Example: 5 pending bits plus a 9-bit code make 14 bits; the 8-byte store advances 1 byte,
    // the shift drops 8 bits, and 6 bits stay pending. The bytes stored past the whole ones are
    // overwritten by the next store.
    bits_ |= uint64_t(code) << bitCount_;
    bitCount_ += width_;
    putLE64(packedEnd_, bits_);
    packedEnd_ += bitCount_ >> 3;
    bits_ >>= bitCount_ & ~7;
    bitCount_ &= 7;
    if (packedEnd_ - packed_ >= kBatchBytes)
        writeBlocks(false);
}

void LzwEncoder::writeBlocks(bool last)
{
    const auto packed = size_t(packedEnd_ - packed_);
    size_t done = 0;
    // Each pass writes a length byte and up to 255 bytes; a partial block goes out only when last
    // is true. With 16600 bytes and last false, 65 blocks take 16575 bytes, and the other 25 move
    // to the front.
    while (packed - done >= size_t(kBlockBytes) || (last && done < packed)) {
        const size_t length = std::min(packed - done, size_t(kBlockBytes));
        stream_.writeByte(uint8_t(length));
        stream_.write(packed_ + done, length);
        done += length;
    }
    std::memmove(packed_, packed_ + done, packed - done);
    packedEnd_ = packed_ + (packed - done);
}

void LzwEncoder::encode(const uint8_t* pixels, int count)
{
    if (!table_)
        return;
    int i = 0;
    // The first pixel of the image only starts a string; no code is emitted for it.
    if (prefix_ < 0 && count > 0)
        prefix_ = pixels[i++];
    // The loop works on locals (the table is written through pointers that
    // could otherwise alias them) and hands them back around the rare calls.
    int prefix = prefix_;
    int nextFree = nextFree_;
    int limit = limit_;
    int width = width_;
    uint64_t bits = bits_;
    int bitCount = bitCount_;
    uint8_t* out = packedEnd_;
    uint16_t* const codeOf = table_->codeOf;
    uint32_t* const entryOf = table_->entryOf;
    uint8_t* const batchEnd = packed_ + kBatchBytes;
    auto handBack = [&] {
        nextFree_ = nextFree;
        limit_ = limit;
        width_ = width;
        bits_ = bits;
        bitCount_ = bitCount;
        packedEnd_ = out;
    };
    auto takeBack = [&] {
        nextFree = nextFree_;
        limit = limit_;
        width = width_;
        bits = bits_;
        bitCount = bitCount_;
        out = packedEnd_;
    };
    for (; i < count; ++i) {
        const int pixel = pixels[i];
        // The same pixel * 4096 + prefix index the table is laid out by. A non-zero code means the
        // string is known and simply grows.
        const uint32_t entry = uint32_t(pixel) << kMaxWidth | uint32_t(prefix);
        const int known = codeOf[entry];
        if (known != 0) {
            prefix = known;
            continue;
        }
        // On a miss the new string gets code nextFree, the prefix is emitted at the current width,
        // and the pixel starts the next string.
        codeOf[entry] = uint16_t(nextFree);
        entryOf[nextFree] = entry;
        bits |= uint64_t(prefix) << bitCount;
        bitCount += width;
        putLE64(out, bits);
        out += bitCount >> 3;
        bits >>= bitCount & ~7;
        bitCount &= 7;
        prefix = pixel;
        // At width 9 with limit 512, assigning code 512 makes nextFree 513, which triggers growth
        // to width 10 and limit 1024. At width 12 the limit is 4095, so the step after code 4095
        // writes a 12-bit clear and restarts.
        const bool grow = ++nextFree > limit;
        if (out >= batchEnd || grow) {
            // The member functions called next work on the fields, so the locals are stored first
            // and reloaded afterwards.
            handBack();
            if (grow) {
                if (width_ == kMaxWidth) {
                    writeCode(clear_);
                    restart();
                } else {
                    ++width_;
                    limit_ = width_ == kMaxWidth ? kMaxCodes - 1 : limit_ << 1;
                }
            }
            if (packedEnd_ >= batchEnd)
                writeBlocks(false);
            takeBack();
        }
    }
    handBack();
    // prefix_ keeps the unfinished string, so the next call continues it across rows.
    prefix_ = prefix;
}

void LzwEncoder::finish()
{
    // prefix_ is still -1 when no pixel was fed; then only the end code is written.
    if (prefix_ >= 0)
        writeCode(prefix_);
    writeCode(end_);
    // The pending bits are fewer than 8 and the bits above them are zero, so the final byte is
    // padded with zeros.
    if (bitCount_ > 0) {
        *packedEnd_++ = uint8_t(bits_);
        bits_ = 0;
        bitCount_ = 0;
    }
    writeBlocks(true);
}

} // namespace quill
