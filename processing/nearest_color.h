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
//
// A list holds the candidates' colours with their indices (no second lookup
// per candidate) in groups of four, the last group padded with entries too
// far away to win; a group's four distances are compared as a small tree, so
// a lookup is a short chain of dependent steps, which error diffusion waits
// on for every pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "core/raster_image.h"

namespace quill {

class NearestColor {
public:
    static constexpr int kMaxEntries = 65535;

    struct Candidate {
        int16_t red;
        int16_t green;
        int16_t blue;
        uint16_t index;
    };

    // The palette must hold count entries (1 ... kMaxEntries).
    NearestColor(const PaletteEntry* palette, int count);

    // The nearest entry: its index and colour.
    const Candidate& nearest(int red, int green, int blue)
    {
        uint32_t start = 0;
        if (!directScan_) {
            const int cell =
                ((red >> kCellShift) << (2 * kCellBits)) | ((green >> kCellShift) << kCellBits) | (blue >> kCellShift);
            start = cellStart_[size_t(cell)];
            if (start == kUnbuilt)
                start = buildCell(cell);
        }
        // The header's index is the number of groups.
        const Candidate* group = lists_.data() + start;
        const int groups = group->index;
        ++group;
        const Candidate* best = group;
        int bestDistance = 1 << 30;
        for (int g = 0; g < groups; ++g, group += 4) {
            // Distance times 4 plus the place in the group: the smallest
            // key is the first entry at the smallest distance.
            int key[4];
            for (int k = 0; k < 4; ++k) {
                const int dr = red - group[k].red;
                const int dg = green - group[k].green;
                const int db = blue - group[k].blue;
                key[k] = ((dr * dr + dg * dg + db * db) << 2) | k;
            }
            const int a = key[0] < key[1] ? key[0] : key[1];
            const int b = key[2] < key[3] ? key[2] : key[3];
            const int m = a < b ? a : b;
            // An earlier group keeps a tie.
            best = (m >> 2) < bestDistance ? group + (m & 3) : best;
            bestDistance = (m >> 2) < bestDistance ? m >> 2 : bestDistance;
        }
        return *best;
    }

    int find(int red, int green, int blue) { return nearest(red, green, blue).index; }

private:
    static constexpr int kCellShift = 3; // cells of 8 values per channel
    static constexpr int kCellBits = 8 - kCellShift;
    static constexpr int kDirectScanLimit = 8; // small palettes are searched whole
    static constexpr uint32_t kUnbuilt = UINT32_MAX;
    // Padding: farther from every colour (at least 3 x 1745^2) than any entry
    // can be (at most 3 x 255^2), and small enough that 4 x its distance
    // stays within an int.
    static constexpr Candidate kFarAway{2000, 2000, 2000, 0};

    uint32_t buildCell(int cell);
    // Appends the list of the entries whose smallest distance is within bound
    // (every entry when smallest is null); returns where it starts.
    uint32_t appendList(const std::vector<int>* smallest, int bound);

    bool directScan_ = false;
    std::vector<Candidate> entries_;
    std::vector<uint32_t> cellStart_; // per cell: offset of its list in lists_, kUnbuilt before first use
    std::vector<Candidate> lists_;    // lists: a header (index = groups), then the groups of candidates
    std::vector<int> scratch_;        // per entry: smallest distance to the cell being listed
};

} // namespace quill
