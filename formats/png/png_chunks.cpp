/*
 * Reads, checks and builds PNG chunks on a FileStream. A reader checks the signature, then for
 * each chunk calls readChunkHeader followed by either readChunkData, which checks the CRC over
 * type and data, or skipChunkData. The parse functions turn checked data into records. Every
 * failure goes through corrupt as a thrown ErrorCode. Writing runs the other way: each record is
 * laid out as its fixed-size data and wrapped by chunkBytes with length, type and CRC.
 */
#include "formats/png/png_chunks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <zlib.h>

namespace quill::png {

namespace {

// Throws Corrupt with the message and never returns, so callers need no return value after a
// failed check.
[[noreturn]] void corrupt(std::string cause) { throw ErrorCode{ResultCode::Corrupt, std::move(cause)}; }

// Valid bit depths per colour type: the bit of each depth (1, 2, 4, 8, 16).
bool validDepth(uint8_t colorType, uint8_t depth)
{
    switch (colorType) {
    case kGray: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    // RGB, gray-alpha and RGBA allow only 8 or 16 bits; any colour type not listed fails at the
    // default.
    case kRgb:
    case kGrayAlpha:
    case kRgba: return depth == 8 || depth == 16;
    default: return false;
    }
}

} // namespace

std::string chunkName(uint32_t type)
{
    std::string name(4, ' ');
    for (int i = 0; i < 4; ++i) {
        // The shifts 24, 16, 8, 0 take bytes from most to least significant, so the first letter
        // is the top byte; any non-letter becomes '?'.
        const auto c = char(type >> (24 - 8 * i));
        name[size_t(i)] = std::isalpha(static_cast<unsigned char>(c)) ? c : '?';
    }
    return name;
}

uint32_t startCrc(uint32_t type)
{
    uint8_t name[4];
    putBE32(name, type);
    // crc32(0, nullptr, 0) yields zlib's starting value; the four type bytes go in before any
    // data, as the chunk CRC covers type then data.
    return uint32_t(crc32(crc32(0, nullptr, 0), name, 4));
}

uint32_t continueCrc(uint32_t crc, const uint8_t* data, size_t length)
{
    // zlib takes lengths as unsigned int: feed large runs in pieces.
    while (length > 0) {
        // Pieces of at most 2^30 bytes fit zlib's unsigned int length; a run of 3 * 2^30 + 5 bytes
        // takes four calls.
        const auto n = uInt(std::min<size_t>(length, 1u << 30));
        crc = uint32_t(crc32(crc, data, n));
        data += n;
        length -= n;
    }
    return crc;
}

uint32_t chunkCrc(uint32_t type, const uint8_t* data, size_t length)
{
    return continueCrc(startCrc(type), data, length);
}

bool readSignature(FileStream& s)
{
    uint8_t bytes[kSignatureBytes] = {};
    return s.read(bytes, sizeof bytes) == sizeof bytes && std::memcmp(bytes, kSignature, sizeof bytes) == 0;
}

bool readChunkHeader(FileStream& s, ChunkHeader& header)
{
    uint8_t bytes[kChunkHeaderBytes];
    const size_t got = s.read(bytes, sizeof bytes);
    // No byte at all is a clean end between chunks, not damage.
    if (got == 0)
        return false;
    if (got < sizeof bytes)
        corrupt("The file ends inside a chunk header.");
    header.length = getBE32(bytes);
    header.type = getBE32(bytes + 4);
    // Checked before any buffer is sized from the length.
    if (header.length > kMaxChunkLength)
        corrupt("The " + chunkName(header.type) + " chunk is longer than the format allows.");
    return true;
}

std::vector<uint8_t> readChunkData(FileStream& s, const ChunkHeader& header, uint32_t maxLength)
{
    const std::string name = chunkName(header.type);
    // maxLength is the caller's cap for this chunk, checked before the vector is allocated from
    // the length.
    if (header.length > maxLength)
        corrupt("The " + name + " chunk is longer than it may be.");
    std::vector<uint8_t> data(header.length);
    uint8_t crc[kCrcBytes];
    // Both the data and the four CRC bytes must arrive in full.
    if (s.read(data.data(), data.size()) < data.size() || s.read(crc, sizeof crc) < sizeof crc)
        corrupt("The file ends inside the " + name + " chunk.");
    if (getBE32(crc) != chunkCrc(header.type, data.data(), data.size()))
        corrupt("The " + name + " chunk fails its CRC check.");
    return data;
}

void skipChunkData(FileStream& s, const ChunkHeader& header)
{
    // 64-bit, so adding the CRC bytes to a large length cannot wrap.
    const uint64_t count = uint64_t(header.length) + kCrcBytes;
    // Up to 64 KiB is read through in 4096-byte pieces; anything longer is skipped with a seek.
    if (count <= 65536) {
        uint8_t scratch[4096];
        for (uint64_t left = count; left > 0;) {
            const size_t n = size_t(std::min<uint64_t>(left, sizeof scratch));
            if (s.read(scratch, n) < n)
                return; // the next header read meets the end
            left -= n;
        }
        return;
    }
    s.seek(int64_t(count), FileStream::Origin::Current);
}

Header parseHeader(const std::vector<uint8_t>& data)
{
    if (data.size() != size_t(kHeaderBytes))
        corrupt("The IHDR chunk has the wrong length.");
    Header h;
    h.width = getBE32(data.data());
    h.height = getBE32(data.data() + 4);
    h.bitDepth = data[8];
    h.colorType = data[9];
    h.interlace = data[12];
    // Bytes 10 and 11 must be zero and interlace 0 or 1; width and height run from 1 to
    // kMaxChunkLength.
    const bool valid = h.width >= 1 && h.height >= 1 && h.width <= kMaxChunkLength && h.height <= kMaxChunkLength &&
                       validDepth(h.colorType, h.bitDepth) && data[10] == 0 && data[11] == 0 && h.interlace <= 1;
    if (!valid)
        corrupt("The IHDR chunk holds values the format does not allow.");
    return h;
}

AnimationControl parseAnimationControl(const std::vector<uint8_t>& data)
{
    if (data.size() != size_t(kAnimationControlBytes))
        corrupt("The acTL chunk has the wrong length.");
    // Frame count then plays, taken as they stand without range checks.
    return {getBE32(data.data()), getBE32(data.data() + 4)};
}

FrameControl parseFrameControl(const std::vector<uint8_t>& data)
{
    if (data.size() != size_t(kFrameControlBytes))
        corrupt("An fcTL chunk has the wrong length.");
    FrameControl f;
    f.sequence = getBE32(data.data());
    f.width = getBE32(data.data() + 4);
    f.height = getBE32(data.data() + 8);
    f.left = getBE32(data.data() + 12);
    f.top = getBE32(data.data() + 16);
    f.delayNumerator = getBE16(data.data() + 20);
    f.delayDenominator = getBE16(data.data() + 22);
    f.disposeOp = data[24];
    f.blendOp = data[25];
    // Offsets, sequence and delays are not checked; only sizes and the two op codes are.
    if (f.width == 0 || f.height == 0 || f.disposeOp > kDisposePrevious || f.blendOp > kBlendOver)
        corrupt("An fcTL chunk holds values the format does not allow.");
    return f;
}

std::vector<uint8_t> chunkBytes(uint32_t type, const uint8_t* data, size_t length)
{
    std::vector<uint8_t> bytes(kChunkHeaderBytes + length + kCrcBytes);
    putBE32(bytes.data(), uint32_t(length));
    putBE32(bytes.data() + 4, type);
    // Empty data skips memcpy, so a null data pointer is never copied from.
    if (length)
        std::memcpy(bytes.data() + kChunkHeaderBytes, data, length);
    putBE32(bytes.data() + kChunkHeaderBytes + length, chunkCrc(type, data, length));
    return bytes;
}

std::vector<uint8_t> headerChunk(const Header& h)
{
    // Zero-filled, so bytes 10 and 11 go out as 0, the values parseHeader requires.
    uint8_t data[kHeaderBytes] = {};
    putBE32(data, h.width);
    putBE32(data + 4, h.height);
    data[8] = h.bitDepth;
    data[9] = h.colorType;
    data[12] = h.interlace;
    return chunkBytes(kIHDR, data, sizeof data);
}

std::vector<uint8_t> animationControlChunk(const AnimationControl& c)
{
    uint8_t data[kAnimationControlBytes];
    putBE32(data, c.frameCount);
    putBE32(data + 4, c.plays);
    return chunkBytes(kACTL, data, sizeof data);
}

std::vector<uint8_t> frameControlChunk(const FrameControl& f)
{
    uint8_t data[kFrameControlBytes];
    // Offsets match parseFrameControl, so a record written here reads back unchanged.
    putBE32(data, f.sequence);
    putBE32(data + 4, f.width);
    putBE32(data + 8, f.height);
    putBE32(data + 12, f.left);
    putBE32(data + 16, f.top);
    putBE16(data + 20, f.delayNumerator);
    putBE16(data + 22, f.delayDenominator);
    data[24] = f.disposeOp;
    data[25] = f.blendOp;
    return chunkBytes(kFCTL, data, sizeof data);
}

} // namespace quill::png
