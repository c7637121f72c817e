/*
 * Builds the candidate lists that NearestColor::nearest scans. The constructor copies the palette.
 * A palette of at most kDirectScanLimit entries gets one list covering every entry, at offset 0. A
 * larger palette gets a per-cell table instead, and buildCell fills each cell the first time it is
 * met. All lists share the vector lists_: each is a header whose index holds its group count,
 * followed by the candidates padded with kFarAway to a multiple of four.
 */
#include "processing/nearest_color.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace quill {

NearestColor::NearestColor(const PaletteEntry* palette, int count)
{
    entries_.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        entries_.push_back(Candidate{palette[i].red, palette[i].green, palette[i].blue, uint16_t(i)});
    // Sized once and reused by every buildCell, so listing a cell allocates nothing.
    scratch_.resize(entries_.size());
    directScan_ = count <= kDirectScanLimit;
    if (directScan_)
        appendList(nullptr, 0); // the whole palette at offset 0
    else
        cellStart_.assign(size_t(1) << (3 * kCellBits), kUnbuilt);
}

uint32_t NearestColor::appendList(const std::vector<int>* smallest, int bound)
{
    const auto start = uint32_t(lists_.size());
    // Placeholder header, filled in once the padded length is known.
    lists_.push_back(Candidate{0, 0, 0, 0});
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!smallest || (*smallest)[i] <= bound)
            lists_.push_back(entries_[i]);
    // Example: 5 candidates get 3 pads, making 8, so the header says 2 groups.
    while ((lists_.size() - start - 1) % 4 != 0)
        lists_.push_back(kFarAway);
    lists_[start].index = uint16_t((lists_.size() - start - 1) / 4);
    return start;
}

uint32_t NearestColor::buildCell(int cell)
{
    constexpr int cellMask = (1 << kCellBits) - 1;
    // Cell bits run red, green, blue from the top. Example: cell 33 is red 0, green 1, blue 1, so
    // its low corner is {0, 8, 8}.
    const int low[3] = {((cell >> (2 * kCellBits)) & cellMask) << kCellShift,
                        ((cell >> kCellBits) & cellMask) << kCellShift, (cell & cellMask) << kCellShift};
    constexpr int span = (1 << kCellShift) - 1;
    // Smallest and largest squared distance from each entry to the cell.
    std::vector<int>& smallest = scratch_;
    int bound = INT_MAX;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const int value[3] = {entries_[i].red, entries_[i].green, entries_[i].blue};
        int dmin = 0;
        int dmax = 0;
        for (int c = 0; c < 3; ++c) {
            const int lo = low[c];
            const int hi = low[c] + span;
            const int v = value[c];
            // Distance from v to the nearest value of lo ... hi in this channel, 0 when v is
            // inside.
            const int inside = v < lo ? lo - v : v > hi ? v - hi : 0;
            const int outside = std::max(std::abs(v - lo), std::abs(v - hi));
            dmin += inside * inside;
            dmax += outside * outside;
        }
        smallest[i] = dmin;
        // bound is the best worst case: some entry is always within it, so an entry whose best
        // case exceeds it never wins.
        bound = std::min(bound, dmax);
    }
    // Uses <= so that entries tied at bound stay in the list, in index order.
    const uint32_t start = appendList(&smallest, bound);
    cellStart_[size_t(cell)] = start;
    return start;
}

} // namespace quill
