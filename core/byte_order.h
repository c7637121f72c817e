// 16-, 32- and 64-bit numbers in byte buffers, in either byte order: the one place
// every codec and the file stream take them from and put them into.
//
//   getLE16({0x34, 0x12}) == 0x1234        getBE16({0x12, 0x34}) == 0x1234
//
// The put functions return the position just after what they wrote, so that
// fields can be chained: putBE16(putBE16(p, top), left).
#pragma once

#include <cstdint>

namespace quill {

enum class ByteOrder { LittleEndian, BigEndian };

inline uint16_t getLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t getLE32(const uint8_t* p) { return uint32_t(getLE16(p)) | (uint32_t(getLE16(p + 2)) << 16); }
inline uint16_t getBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t getBE32(const uint8_t* p) { return (uint32_t(getBE16(p)) << 16) | getBE16(p + 2); }
// The compilers turn these into single loads (the bit readers of the LZW decoders).
inline uint64_t getLE64(const uint8_t* p) { return uint64_t(getLE32(p)) | (uint64_t(getLE32(p + 4)) << 32); }
inline uint64_t getBE64(const uint8_t* p) { return (uint64_t(getBE32(p)) << 32) | getBE32(p + 4); }

inline uint16_t get16(const uint8_t* p, ByteOrder order)
{
    return order == ByteOrder::BigEndian ? getBE16(p) : getLE16(p);
}
inline uint32_t get32(const uint8_t* p, ByteOrder order)
{
    return order == ByteOrder::BigEndian ? getBE32(p) : getLE32(p);
}

inline uint8_t* putLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    return p + 2;
}
inline uint8_t* putLE32(uint8_t* p, uint32_t v) { return putLE16(putLE16(p, uint16_t(v)), uint16_t(v >> 16)); }
inline uint8_t* putBE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
    return p + 2;
}
inline uint8_t* putBE32(uint8_t* p, uint32_t v) { return putBE16(putBE16(p, uint16_t(v >> 16)), uint16_t(v)); }
inline uint8_t* putBE64(uint8_t* p, uint64_t v) { return putBE32(putBE32(p, uint32_t(v >> 32)), uint32_t(v)); }
inline uint8_t* putLE64(uint8_t* p, uint64_t v) { return putLE32(putLE32(p, uint32_t(v)), uint32_t(v >> 32)); }

} // namespace quill
