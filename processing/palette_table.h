// A palette of up to 256 entries with its number of meaningful entries: what
// palette files hold and what the indexed conversion maps onto.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/raster_image.h"

namespace quill {

struct PaletteTable {
    static constexpr int kCapacity = 256;
    std::array<PaletteEntry, kCapacity> entries{}; // entries past count are zero
    int count = 0;

    // The first count (at most 256) entries of a list.
    template <size_t N> static PaletteTable of(const std::array<PaletteEntry, N>& list, int count = int(N))
    {
        PaletteTable table;
        table.count = std::clamp(count, 0, std::min(int(N), kCapacity));
        std::copy_n(list.begin(), table.count, table.entries.begin());
        return table;
    }
};

} // namespace quill
