// Nearest palette entry of a colour: the first entry (lowest index) at the
// smallest squared RGB distance (R - r)^2 + (G - g)^2 + (B - b)^2.
//
// A plain search over all entries answers exactly this, but costs count
// distances per lookup. Here the colour space is cut into cells of 8x8x8
// colours; for each cell that is met, the entries that can be nearest to some
// colour inside it are listed once (in index order): an entry qualifies when
// its smallest possible distance to the cell does not exceed the largest
// distance to the cell of the entry that is closest in the worst case. Every
// entry at the smallest distance of any colour of the cell passes that test,
// so searching the list in index order gives the same answer as searching the
// whole palette, ties included. A photo meets some tens of thousands of cells
// with four or five candidates each.
#pragma once

#include <cstdint>
#include <vector>

#include "core/raster_image.h"

namespace quill {

class NearestColor {
public:
    static constexpr int kMaxEntries = 65535;

    // The palette must hold count entries (1 ... kMaxEntries).
    NearestColor(const PaletteEntry* palette, int count);

    int find(int red, int green, int blue)
    {
        uint32_t start = 0;
        if (!directScan_) {
            const int cell = ((red >> kCellShift) << (2 * kCellBits)) | ((green >> kCellShift) << kCellBits) |
                             (blue >> kCellShift);
            start = cellStart_[size_t(cell)];
            if (start == kUnbuilt)
                start = buildCell(cell);
        }
        const uint16_t* list = lists_.data() + start;
        int best = 0;
        int bestDistance = 1 << 30;
        for (int i = 1, n = list[0]; i <= n; ++i) {
            const Entry& e = entries_[list[i]];
            const int dr = red - e.red;
            const int dg = green - e.green;
            const int db = blue - e.blue;
            const int d = dr * dr + dg * dg + db * db;
            best = d < bestDistance ? list[i] : best;
            bestDistance = d < bestDistance ? d : bestDistance;
        }
        return best;
    }

private:
    struct Entry {
        int16_t red;
        int16_t green;
        int16_t blue;
        int16_t unused;
    };
    static constexpr int kCellShift = 3; // cells of 8 values per channel
    static constexpr int kCellBits = 8 - kCellShift;
    static constexpr int kDirectScanLimit = 8; // small palettes are searched whole
    static constexpr uint32_t kUnbuilt = UINT32_MAX;

    uint32_t buildCell(int cell);

    bool directScan_ = false;
    std::vector<Entry> entries_;
    std::vector<uint32_t> cellStart_; // per cell: offset of its list in lists_, kUnbuilt before first use
    std::vector<uint16_t> lists_;     // lists: the number of candidates, then their indices
    std::vector<int> scratch_;        // per entry: smallest distance to the cell being listed
};

} // namespace quill
