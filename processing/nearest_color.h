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
// whole palette, ties included.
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
        if (directScan_)
            return scan(all_.data(), int(all_.size()), red, green, blue);
        const int cell =
            ((red >> kCellShift) << (2 * kCellBits)) | ((green >> kCellShift) << kCellBits) | (blue >> kCellShift);
        int32_t start = cellStart_[size_t(cell)];
        if (start < 0)
            start = buildCell(cell);
        return scan(&candidates_[size_t(start) + 1], int(candidates_[size_t(start)].index), red, green, blue);
    }

private:
    struct Candidate {
        int16_t red;
        int16_t green;
        int16_t blue;
        uint16_t index; // in a cell's first record: the number of candidates that follow
    };
    static constexpr int kCellShift = 3; // cells of 8 values per channel
    static constexpr int kCellBits = 8 - kCellShift;
    static constexpr int kDirectScanLimit = 8; // small palettes are searched whole

    static int scan(const Candidate* list, int n, int red, int green, int blue)
    {
        int best = 0;
        int bestDistance = 1 << 30;
        for (int i = 0; i < n; ++i) {
            const int dr = red - list[i].red;
            const int dg = green - list[i].green;
            const int db = blue - list[i].blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = list[i].index;
            }
        }
        return best;
    }
    int32_t buildCell(int cell);

    bool directScan_ = false;
    std::vector<Candidate> all_;        // the whole palette
    std::vector<int32_t> cellStart_;    // per cell: offset of its list in candidates_, -1 before first use
    std::vector<Candidate> candidates_; // lists: a count record, then the candidates
    std::vector<int> scratch_;          // per entry: smallest distance to the cell being listed
};

} // namespace quill
