#include "processing/nearest_color.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace quill {

NearestColor::NearestColor(const PaletteEntry* palette, int count)
{
    all_.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        all_.push_back(Candidate{palette[i].red, palette[i].green, palette[i].blue, uint16_t(i)});
    directScan_ = count <= kDirectScanLimit;
    scratch_.resize(all_.size());
    if (!directScan_)
        cellStart_.assign(size_t(1) << (3 * kCellBits), -1);
}

int32_t NearestColor::buildCell(int cell)
{
    constexpr int cellMask = (1 << kCellBits) - 1;
    const int low[3] = {((cell >> (2 * kCellBits)) & cellMask) << kCellShift,
                        ((cell >> kCellBits) & cellMask) << kCellShift, (cell & cellMask) << kCellShift};
    constexpr int span = (1 << kCellShift) - 1;
    // Smallest and largest squared distance from each entry to the cell.
    std::vector<int>& nearest = scratch_;
    int bound = INT_MAX;
    for (size_t i = 0; i < all_.size(); ++i) {
        const int value[3] = {all_[i].red, all_[i].green, all_[i].blue};
        int dmin = 0;
        int dmax = 0;
        for (int c = 0; c < 3; ++c) {
            const int lo = low[c];
            const int hi = low[c] + span;
            const int v = value[c];
            const int inside = v < lo ? lo - v : v > hi ? v - hi : 0;
            const int outside = std::max(std::abs(v - lo), std::abs(v - hi));
            dmin += inside * inside;
            dmax += outside * outside;
        }
        nearest[i] = dmin;
        bound = std::min(bound, dmax);
    }
    const auto start = int32_t(candidates_.size());
    candidates_.push_back(Candidate{0, 0, 0, 0});
    for (size_t i = 0; i < all_.size(); ++i)
        if (nearest[i] <= bound)
            candidates_.push_back(all_[i]);
    candidates_[size_t(start)].index = uint16_t(candidates_.size() - size_t(start) - 1);
    cellStart_[size_t(cell)] = start;
    return start;
}

} // namespace quill
