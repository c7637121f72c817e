// The RIFF palette layout (all numbers little-endian):
//
//   offset  size    field
//        0     4    "RIFF"
//        4     4    RIFF size = data size + 12 (4n + 16)
//        8     4    "PAL "
//       12     4    "data"
//       16     4    data size = 4n + 4
//       20     2    version 0x0300
//       22     2    n, the number of entries (at most 256)
//       24    4n    entries: red, green, blue, flags (written 0, ignored)
#pragma once

#include <cstdint>

namespace quill::palette_format {

inline constexpr char kRiffTag[4] = {'R', 'I', 'F', 'F'};
inline constexpr char kPaletteTag[4] = {'P', 'A', 'L', ' '};
inline constexpr char kDataTag[4] = {'d', 'a', 't', 'a'};
inline constexpr uint16_t kVersion = 0x0300;
inline constexpr int kMaxEntries = 256;

inline constexpr uint32_t dataSize(uint32_t entries) { return 4 * entries + 4; }
inline constexpr uint32_t riffSize(uint32_t entries) { return dataSize(entries) + 12; }

} // namespace quill::palette_format
