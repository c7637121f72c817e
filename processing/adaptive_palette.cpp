#include "processing/adaptive_palette.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

namespace quill {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// Counts and sums are 64-bit: a 32-bit sum would wrap once a leaf holds more
// than 16 million pixels of a bright channel.
struct OctreeNode {
    uint64_t count;      // pixels of a leaf; 0 for an interior node
    uint64_t sum[3];     // their red, green, blue sums
    uint64_t childCount; // the counts of the children added up
    std::array<uint32_t, 8> child;
    uint32_t next;   // next node of the same level's reducible list (newer first)
    uint32_t parent; // kNone for the root
    bool leaf;
};

// The pre-reduction stage. Nodes live in one vector and link by index; the
// children given up by a reduction are reused for later nodes, so memory stays
// in proportion to the tree, not to the number of colours seen.
class ColorOctree {
public:
    ColorOctree(int depth, int leafLimit) : depth_(depth), limit_(leafLimit)
    {
        reducible_.fill(kNone);
        nodes_.reserve(512);
        root_ = newNode(0, kNone);
    }

    // FewColours: the pixels come from indexed images, so each colour comes
    // back many times. A colour met since the last reduction is only counted
    // in its path slot; the counts reach the leaves before the tree is
    // reduced or read (settle), which gives the same sums, as additions can
    // be done in any order.
    template <bool FewColours> void add(int red, int green, int blue)
    {
        uint32_t n;
        uint32_t parent;
        if constexpr (FewColours) {
            const uint32_t colour = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
            PathSlot& slot = paths_[(colour * 0x9E3779B1u) >> (32 - kPathBits)];
            if (slot.colour == colour && slot.generation == generation_) {
                ++slot.pending;
                return;
            }
            settle(slot);
            descend(red, green, blue, n, parent);
            slot = PathSlot{colour, generation_, n, parent, 0};
        } else {
            // Neighbouring pixels mostly land in the same leaf: while the tree
            // has not been reduced, a pixel that shares the leaf's top bits in
            // every channel takes the same path.
            const int shift = 8 - lastLevel_;
            if (lastLeaf_ != kNone && (((red ^ lastRed_) | (green ^ lastGreen_) | (blue ^ lastBlue_)) >> shift) == 0) {
                n = lastLeaf_;
                parent = lastParent_;
            } else {
                lastLevel_ = descend(red, green, blue, n, parent);
                lastLeaf_ = n;
                lastParent_ = parent;
                lastRed_ = red;
                lastGreen_ = green;
                lastBlue_ = blue;
            }
        }
        OctreeNode& leaf = nodes_[n];
        ++leaf.count;
        leaf.sum[0] += uint64_t(red);
        leaf.sum[1] += uint64_t(green);
        leaf.sum[2] += uint64_t(blue);
        if (parent != kNone)
            ++nodes_[parent].childCount;
        while (leaves_ > limit_) {
            settle();
            reduce();
            lastLeaf_ = kNone;
            forgetPaths();
        }
    }

    // Moves the counts waiting in the path slots into the leaves.
    void settle()
    {
        for (PathSlot& slot : paths_)
            settle(slot);
    }

    int leafCount() const { return leaves_; }

    // Visits the leaves depth first, children 0 ... 7.
    template <class Visit> void forEachLeaf(Visit visit) const
    {
        std::vector<uint32_t> stack{root_};
        while (!stack.empty()) {
            const OctreeNode& node = nodes_[stack.back()];
            stack.pop_back();
            if (node.leaf) {
                visit(node);
                continue;
            }
            for (size_t i = 8; i-- > 0;)
                if (node.child[i] != kNone)
                    stack.push_back(node.child[i]);
        }
    }

private:
    // Walks from the root to the colour's leaf, creating the nodes it lacks;
    // returns the leaf's level.
    int descend(int red, int green, int blue, uint32_t& n, uint32_t& parent)
    {
        n = root_;
        parent = kNone;
        int level = 0;
        for (; !nodes_[n].leaf; ++level) {
            const int bit = 7 - level;
            const int ci = (((red >> bit) & 1) << 2) | (((green >> bit) & 1) << 1) | ((blue >> bit) & 1);
            uint32_t c = nodes_[n].child[size_t(ci)];
            if (c == kNone) {
                c = newNode(level + 1, n);
                nodes_[n].child[size_t(ci)] = c;
            }
            parent = n;
            n = c;
        }
        return level;
    }

    uint32_t newNode(int level, uint32_t parent)
    {
        uint32_t n;
        if (!free_.empty()) {
            n = free_.back();
            free_.pop_back();
        } else {
            n = uint32_t(nodes_.size());
            nodes_.emplace_back();
        }
        OctreeNode& node = nodes_[n];
        node = OctreeNode{};
        node.child.fill(kNone);
        node.parent = parent;
        node.next = kNone;
        if (level >= depth_) {
            node.leaf = true;
            ++leaves_;
        } else {
            node.next = reducible_[size_t(level)];
            reducible_[size_t(level)] = n;
        }
        return n;
    }

    // Merges the children of one node of the deepest reducible level. Deeper
    // levels have no interior node then, so these children are all leaves.
    void reduce()
    {
        int level = depth_ - 1;
        while (level > 0 && reducible_[size_t(level)] == kNone)
            --level;
        uint32_t best = kNone;
        uint32_t bestPrevious = kNone;
        uint64_t fewest = UINT64_MAX;
        for (uint32_t n = reducible_[size_t(level)], previous = kNone; n != kNone; previous = n, n = nodes_[n].next) {
            if (nodes_[n].childCount < fewest) {
                fewest = nodes_[n].childCount;
                best = n;
                bestPrevious = previous;
            }
        }
        if (best == kNone)
            return;
        OctreeNode& node = nodes_[best];
        if (bestPrevious == kNone)
            reducible_[size_t(level)] = node.next;
        else
            nodes_[bestPrevious].next = node.next;
        int children = 0;
        for (uint32_t& c : node.child) {
            if (c == kNone)
                continue;
            const OctreeNode& child = nodes_[c];
            assert(child.leaf);
            node.count += child.count;
            for (int k = 0; k < 3; ++k)
                node.sum[k] += child.sum[k];
            free_.push_back(c);
            c = kNone;
            ++children;
        }
        node.leaf = true;
        node.next = kNone;
        leaves_ += 1 - children;
        if (node.parent != kNone)
            nodes_[node.parent].childCount += node.count;
    }

    // A colour's leaf and the leaf's parent, valid until the next reduction
    // (creating nodes never changes where a known colour ends), and the
    // pixels of that colour not yet added to the leaf.
    struct PathSlot {
        uint32_t colour = 0;
        uint32_t generation = 0; // never the current one until filled
        uint32_t leaf = kNone;
        uint32_t parent = kNone;
        uint64_t pending = 0;
    };
    static constexpr int kPathBits = 10;

    void settle(PathSlot& slot)
    {
        if (slot.pending == 0)
            return;
        OctreeNode& leaf = nodes_[slot.leaf];
        leaf.count += slot.pending;
        leaf.sum[0] += slot.pending * (slot.colour >> 16);
        leaf.sum[1] += slot.pending * ((slot.colour >> 8) & 0xFF);
        leaf.sum[2] += slot.pending * (slot.colour & 0xFF);
        if (slot.parent != kNone)
            nodes_[slot.parent].childCount += slot.pending;
        slot.pending = 0;
    }

    void forgetPaths()
    {
        if (++generation_ == 0) {
            paths_.fill(PathSlot{});
            generation_ = 1;
        }
    }

    int depth_;
    int limit_;
    int leaves_ = 0;
    uint32_t root_ = kNone;
    std::vector<OctreeNode> nodes_;
    std::vector<uint32_t> free_;
    std::array<uint32_t, 8> reducible_{}; // head of each level's list of interior nodes
    // The leaf the last descent ended in (kNone after a reduction), its
    // parent and level, and the pixel that went there.
    uint32_t lastLeaf_ = kNone;
    uint32_t lastParent_ = kNone;
    int lastLevel_ = 0;
    int lastRed_ = 0;
    int lastGreen_ = 0;
    int lastBlue_ = 0;
    std::array<PathSlot, size_t(1) << kPathBits> paths_{};
    uint32_t generation_ = 1;
};

struct ColorRecord {
    std::array<uint8_t, 3> rgb; // the leaf's average
    uint64_t count;
};

struct Box {
    size_t first = 0;
    size_t size = 0;
    int sortAxis = -1; // channel the colours are sorted by; -1 none
    uint64_t total = 0;
    std::array<int, 3> extent{}; // max - min + 1 per channel

    int largestExtent() const { return std::max({extent[0], extent[1], extent[2]}); }
};

Box makeBox(const std::vector<ColorRecord>& colors, size_t first, size_t size, int sortAxis)
{
    Box box{first, size, sortAxis, 0, {}};
    std::array<int, 3> lo{255, 255, 255};
    std::array<int, 3> hi{0, 0, 0};
    for (size_t i = first; i < first + size; ++i) {
        box.total += colors[i].count;
        for (size_t c = 0; c < 3; ++c) {
            lo[c] = std::min<int>(lo[c], colors[i].rgb[c]);
            hi[c] = std::max<int>(hi[c], colors[i].rgb[c]);
        }
    }
    for (size_t c = 0; c < 3; ++c)
        box.extent[c] = hi[c] - lo[c] + 1;
    return box;
}

// Boxes with more pixels first; on equal counts the wider one first. Stable,
// so that ties keep their order.
void rankBoxes(std::vector<Box>& boxes)
{
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
        if (a.total != b.total)
            return a.total > b.total;
        return a.largestExtent() > b.largestExtent();
    });
}

// Splits box into itself (first half) and second; false when it cannot be split.
bool splitBox(std::vector<ColorRecord>& colors, Box& box, Box& second)
{
    if (box.size <= 1 || box.total <= 1)
        return false;
    const auto& e = box.extent;
    const int axis = (e[0] >= e[1] && e[0] >= e[2]) ? 0 : (e[1] < e[2] ? 2 : 1);
    if (box.sortAxis != axis) {
        // Keys: red (R, G, B), green (G, B, R), blue (B, R, G), ascending.
        const size_t k0 = size_t(axis);
        const size_t k1 = (k0 + 1) % 3;
        const size_t k2 = (k0 + 2) % 3;
        const auto begin = colors.begin() + ptrdiff_t(box.first);
        std::stable_sort(begin, begin + ptrdiff_t(box.size), [=](const ColorRecord& a, const ColorRecord& b) {
            if (a.rgb[k0] != b.rgb[k0])
                return a.rgb[k0] < b.rgb[k0];
            if (a.rgb[k1] != b.rgb[k1])
                return a.rgb[k1] < b.rgb[k1];
            return a.rgb[k2] < b.rgb[k2];
        });
    }
    const uint64_t half = box.total / 2;
    uint64_t running = colors[box.first].count;
    for (size_t i = 1; i < box.size; ++i) {
        running += colors[box.first + i].count;
        if (running >= half) {
            second = makeBox(colors, box.first + i, box.size - i, axis);
            box = makeBox(colors, box.first, i, axis);
            return true;
        }
    }
    return false;
}

int medianCut(std::vector<ColorRecord>& colors, PaletteEntry* palette, int count)
{
    std::vector<Box> boxes{makeBox(colors, 0, colors.size(), -1)};
    boxes.reserve(size_t(count));
    for (int n = 1; n < count; ++n) {
        rankBoxes(boxes);
        bool split = false;
        for (size_t b = 0; b < boxes.size() && !split; ++b) {
            Box second;
            split = splitBox(colors, boxes[b], second);
            if (split)
                boxes.push_back(second);
        }
        if (!split)
            break;
    }
    rankBoxes(boxes);
    for (size_t b = 0; b < boxes.size(); ++b) {
        std::array<uint64_t, 3> sum{};
        for (size_t i = boxes[b].first; i < boxes[b].first + boxes[b].size; ++i)
            for (size_t c = 0; c < 3; ++c)
                sum[c] += colors[i].count * colors[i].rgb[c];
        const uint64_t total = boxes[b].total;
        palette[b] = PaletteEntry{uint8_t(sum[2] / total), uint8_t(sum[1] / total), uint8_t(sum[0] / total), 0};
    }
    return int(boxes.size());
}

} // namespace

AdaptivePalette BuildAdaptivePalette(PixelSource& source, PaletteEntry* palette, int count, int depth,
                                     const Callbacks& callbacks)
{
    if (count < 1 || count > 256 || depth < 1 || depth > 8 || !palette)
        return {};
    ColorOctree octree(depth, count + 8);
    source.rewind();
    const bool fewColours = source.allIndexed();
    const uint8_t* rgb = nullptr;
    int pixels = 0;
    bool any = false;
    while (source.nextRow(rgb, pixels)) {
        if (fewColours)
            for (int i = 0; i < pixels; ++i, rgb += 3)
                octree.add<true>(rgb[0], rgb[1], rgb[2]);
        else
            for (int i = 0; i < pixels; ++i, rgb += 3)
                octree.add<false>(rgb[0], rgb[1], rgb[2]);
        any = any || pixels > 0;
        if (callbacks.aborted())
            return {0, ResultCode::Aborted};
    }
    if (!any)
        return {};
    octree.settle();

    std::vector<ColorRecord> colors;
    colors.reserve(size_t(octree.leafCount()));
    octree.forEachLeaf([&](const OctreeNode& leaf) {
        colors.push_back(ColorRecord{
            {uint8_t(leaf.sum[0] / leaf.count), uint8_t(leaf.sum[1] / leaf.count), uint8_t(leaf.sum[2] / leaf.count)},
            leaf.count});
    });
    if (int(colors.size()) <= count) {
        for (size_t i = 0; i < colors.size(); ++i)
            palette[i] = PaletteEntry{colors[i].rgb[2], colors[i].rgb[1], colors[i].rgb[0], 0};
        return {int(colors.size())};
    }
    return {medianCut(colors, palette, count)};
}

} // namespace quill
