/*
 * Tests BuildAdaptivePalette, which groups opaque pixels in an octree and, when more colours
 * remain than asked for, narrows them by median cut. The adaptivePalette helper feeds images
 * through a PixelSource and trims the fixed 256-entry output to the count it reports, so a refusal
 * shows as an empty vector. Small hand-built images pin exact output order, the split point, mask
 * handling and refused arguments. ReferenceQuantizer rebuilds both stages plainly, and the last
 * test requires the library to match it entry for entry over several depths and counts.
 */
#include "processing/adaptive_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>

#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::rgb;
using Rgb = std::array<int, 3>;

std::vector<PaletteEntry> adaptivePalette(const std::vector<const RasterImage*>& images, int count, int depth = 8)
{
    PixelSource source(int(images.size()));
    for (const RasterImage* image : images)
        source.add(*image);
    std::array<PaletteEntry, 256> palette{};
    const int made = BuildAdaptivePalette(source, palette.data(), count, depth).count;
    return std::vector<PaletteEntry>(palette.begin(), palette.begin() + made);
}

// A one-row RGB image with one pixel per entry.
std::unique_ptr<RasterImage> imageOf(const std::vector<Rgb>& pixels)
{
    std::vector<uint8_t> triples;
    for (const Rgb& p : pixels)
        triples.insert(triples.end(), {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2])});
    return testing::rgbImage(int(pixels.size()), 1, triples);
}

// Seven distinct colours fit in 7 or 256 entries, so no median cut runs and duplicates merge.
// Order follows the octree's child index r<<2 | g<<1 | b, taken from the top bit down. The three
// colours below 128 share child 0 and are split at bit 6 (127 gray goes to child 7 there). After
// them come (10,10,200) in child 1, (10,200,10) in child 2, (200,10,10) in child 4, and gray 128
// in child 7.
TEST(BuildAdaptivePalette, FewColoursComeOutExactlyInOctreeOrder)
{
    auto image = imageOf({{200, 10, 10},
                          {128, 128, 128},
                          {10, 200, 10},
                          {0, 0, 1},
                          {10, 10, 200},
                          {127, 127, 127},
                          {0, 0, 0},
                          {200, 10, 10},
                          {0, 0, 0}});
    const std::vector<PaletteEntry> want = {rgb(0, 0, 0),     rgb(0, 0, 1),     rgb(127, 127, 127), rgb(10, 10, 200),
                                            rgb(10, 200, 10), rgb(200, 10, 10), rgb(128, 128, 128)};
    EXPECT_EQ(adaptivePalette({image.get()}, 7), want);
    EXPECT_EQ(adaptivePalette({image.get()}, 256), want);
}

TEST(BuildAdaptivePalette, MedianCutSplitsWhereTheCountReachesHalfAndRanksByCount)
{
    // Counts 1, 2, 1, 5 along red (total 9, half 4): the box closes after
    // (10,0,0), giving (0..10) with 3 pixels and (200..255) with 6, the larger first.
    auto image = imageOf({{0, 0, 0},
                          {10, 0, 0},
                          {10, 0, 0},
                          {200, 0, 0},
                          {255, 0, 0},
                          {255, 0, 0},
                          {255, 0, 0},
                          {255, 0, 0},
                          {255, 0, 0}});
    // Box means are count-weighted and truncated: (0 + 2*10) / 3 = 6 and (200 + 5*255) / 6 = 245.
    // The 6-pixel box is ranked first.
    EXPECT_EQ(adaptivePalette({image.get()}, 2), (std::vector<PaletteEntry>{rgb(245, 0, 0), rgb(6, 0, 0)}));
}

TEST(BuildAdaptivePalette, MaskedPixelsDoNotCount)
{
    auto plain = imageOf({{1, 2, 3}, {50, 60, 70}});
    auto masked = imageOf({{1, 2, 3}, {250, 0, 0}, {50, 60, 70}, {0, 250, 0}});
    // Pixels 1 and 3 become fully transparent, so only the two colours shared with plain should
    // count.
    testing::setOpacity(*masked, 1, 0, 0);
    testing::setOpacity(*masked, 3, 0, 0);
    EXPECT_EQ(adaptivePalette({masked.get()}, 16), adaptivePalette({plain.get()}, 16));

    testing::setOpacity(*plain, 0, 0, 0);
    testing::setOpacity(*plain, 1, 0, 0);
    // With every pixel transparent, no colour is made.
    EXPECT_TRUE(adaptivePalette({plain.get()}, 16).empty());
}

// Depth 9, count 0 and count 257 are refused.
TEST(BuildAdaptivePalette, RefusesDepthsAndCountsItCannotMake)
{
    auto image = imageOf({{1, 2, 3}});
    EXPECT_TRUE(adaptivePalette({image.get()}, 16, 9).empty());
    EXPECT_TRUE(adaptivePalette({image.get()}, 0).empty());
    EXPECT_TRUE(adaptivePalette({image.get()}, 257).empty());
}

// The two stages written plainly: a pointer tree, child counts added up when
// needed, lists as deques with the newest node in front, every node kept.
class ReferenceQuantizer {
public:
    // Keeps at most count + 8 leaves. Each pixel descends from the root using bit 7 - level of
    // red, green and blue, creating nodes on demand, and stops at a leaf at depth_ or at a node
    // already reduced. Reduction runs after each pixel, so the tree never holds more than one leaf
    // over the limit. If the leaves fit in count, their means are returned in tree order;
    // otherwise they go to median cut.
    std::vector<PaletteEntry> run(const std::vector<uint8_t>& pixels, int count, int depth)
    {
        depth_ = depth;
        limit_ = count + 8;
        root_ = create(0);
        // Only whole triples are read.
        for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
            Node* n = root_;
            for (int level = 0; !n->leaf; ++level) {
                const int s = 7 - level;
                const int ci =
                    (((pixels[i] >> s) & 1) << 2) | (((pixels[i + 1] >> s) & 1) << 1) | ((pixels[i + 2] >> s) & 1);
                if (!n->child[size_t(ci)])
                    n->child[size_t(ci)] = create(level + 1);
                n = n->child[size_t(ci)];
            }
            n->count++;
            for (size_t k = 0; k < 3; ++k)
                n->sum[k] += pixels[i + k];
            while (leaves_ > limit_)
                reduce();
        }
        std::vector<Color> colors;
        collect(root_, colors);
        std::vector<PaletteEntry> out;
        if (int(colors.size()) <= count) {
            for (const Color& c : colors)
                out.push_back(rgb(c.v[0], c.v[1], c.v[2]));
            return out;
        }
        return medianCut(colors, count);
    }

private:
    // count and sum gather pixels at leaves; reduce folds the children's totals into their parent.
    struct Node {
        bool leaf = false;
        uint64_t count = 0;
        std::array<uint64_t, 3> sum{};
        std::array<Node*, 8> child{};
    };
    struct Color {
        std::array<int, 3> v;
        uint64_t count;
    };
    // A run of first..first+size in colors, the axis it was last sorted on (-1 for none), its
    // pixel total and its widest channel span.
    struct Box {
        size_t first, size;
        int axis;
        uint64_t total;
        int widest;
    };

    static PaletteEntry rgb(int r, int g, int b) { return testing::rgb(r, g, b); }

    Node* create(int level)
    {
        nodes_.push_back(std::make_unique<Node>());
        Node* n = nodes_.back().get();
        if (level == depth_) {
            n->leaf = true;
            ++leaves_;
        } else {
            lists_[size_t(level)].push_front(n);
        }
        return n;
    }

    // Searches up from depth_ - 1 for the deepest level that still has unreduced nodes, so the
    // children being folded are always leaves. It picks the node whose children hold the fewest
    // pixels; on a tie the strict < keeps the one nearest the front, which is the newest. A node
    // with 3 children turns 3 leaves into 1, so leaves_ drops by 2.
    void reduce()
    {
        int level = depth_ - 1;
        while (level > 0 && lists_[size_t(level)].empty())
            --level;
        auto& list = lists_[size_t(level)];
        auto best = list.begin();
        uint64_t fewest = UINT64_MAX;
        for (auto it = list.begin(); it != list.end(); ++it) {
            uint64_t sum = 0;
            for (Node* c : (*it)->child)
                sum += c ? c->count : 0;
            if (sum < fewest) {
                fewest = sum;
                best = it;
            }
        }
        Node* n = *best;
        list.erase(best);
        int children = 0;
        for (Node*& c : n->child) {
            if (!c)
                continue;
            n->count += c->count;
            for (size_t k = 0; k < 3; ++k)
                n->sum[k] += c->sum[k];
            c = nullptr;
            ++children;
        }
        n->leaf = true;
        leaves_ += 1 - children;
    }

    // Depth-first in child index order, which fixes the palette order when no median cut runs.
    // Means are truncated.
    void collect(const Node* n, std::vector<Color>& out)
    {
        if (n->leaf) {
            out.push_back(
                Color{{int(n->sum[0] / n->count), int(n->sum[1] / n->count), int(n->sum[2] / n->count)}, n->count});
            return;
        }
        for (const Node* c : n->child)
            if (c)
                collect(c, out);
    }

    // widest is the largest channel span + 1; for example, reds 0..10 give 11.
    static Box boxOf(const std::vector<Color>& colors, size_t first, size_t size, int axis)
    {
        Box box{first, size, axis, 0, 0};
        for (size_t k = 0; k < 3; ++k) {
            int lo = 255, hi = 0;
            for (size_t i = first; i < first + size; ++i) {
                lo = std::min(lo, colors[i].v[k]);
                hi = std::max(hi, colors[i].v[k]);
            }
            box.widest = std::max(box.widest, hi - lo + 1);
        }
        for (size_t i = first; i < first + size; ++i)
            box.total += colors[i].count;
        return box;
    }

    static std::array<int, 3> extents(const std::vector<Color>& colors, const Box& box)
    {
        std::array<int, 3> e{};
        for (size_t k = 0; k < 3; ++k) {
            int lo = 255, hi = 0;
            for (size_t i = box.first; i < box.first + box.size; ++i) {
                lo = std::min(lo, colors[i].v[k]);
                hi = std::max(hi, colors[i].v[k]);
            }
            e[k] = hi - lo + 1;
        }
        return e;
    }

    // Larger pixel totals come first, then wider boxes; the stable sort keeps equal boxes in their
    // previous order.
    static void rank(std::vector<Box>& boxes)
    {
        std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.total != b.total ? a.total > b.total : a.widest > b.widest;
        });
    }

    // Makes up to count - 1 splits. Each round ranks the boxes and splits the first one holding
    // more than one colour and more than one pixel, and it stops early when none can split. The
    // axis is the widest channel, with ties going to red, then green over blue. A box is re-sorted
    // only when the axis changes, keyed on that channel and then the next ones in cyclic order.
    static std::vector<PaletteEntry> medianCut(std::vector<Color>& colors, int count)
    {
        std::vector<Box> boxes{boxOf(colors, 0, colors.size(), -1)};
        for (int n = 1; n < count; ++n) {
            rank(boxes);
            bool split = false;
            for (size_t b = 0; b < boxes.size() && !split; ++b) {
                Box box = boxes[b];
                if (box.size <= 1 || box.total <= 1)
                    continue;
                const auto e = extents(colors, box);
                const int axis = (e[0] >= e[1] && e[0] >= e[2]) ? 0 : (e[1] < e[2] ? 2 : 1);
                if (box.axis != axis) {
                    const int order[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
                    const auto* key = order[axis];
                    std::stable_sort(colors.begin() + ptrdiff_t(box.first),
                                     colors.begin() + ptrdiff_t(box.first + box.size),
                                     [&](const Color& a, const Color& b) {
                                         for (int k = 0; k < 3; ++k)
                                             if (a.v[size_t(key[k])] != b.v[size_t(key[k])])
                                                 return a.v[size_t(key[k])] < b.v[size_t(key[k])];
                                         return false;
                                     });
                }
                // The colour whose running count first reaches total / 2 opens the second box.
                // With counts 1, 2, 1, 5 and a half of 4, that is the third colour, so the boxes
                // hold colours 0..1 and 2..3. Since running equals total by the last colour, every
                // box tried here splits.
                uint64_t running = colors[box.first].count;
                for (size_t i = 1; i < box.size; ++i) {
                    running += colors[box.first + i].count;
                    if (running >= box.total / 2) {
                        boxes[b] = boxOf(colors, box.first, i, axis);
                        boxes.push_back(boxOf(colors, box.first + i, box.size - i, axis));
                        split = true;
                        break;
                    }
                }
            }
            if (!split)
                break;
        }
        rank(boxes);
        std::vector<PaletteEntry> out;
        // Each entry is the box's count-weighted mean, truncated, in rank order.
        for (const Box& box : boxes) {
            std::array<uint64_t, 3> sum{};
            for (size_t i = box.first; i < box.first + box.size; ++i)
                for (size_t k = 0; k < 3; ++k)
                    sum[k] += colors[i].count * uint64_t(colors[i].v[k]);
            out.push_back(rgb(int(sum[0] / box.total), int(sum[1] / box.total), int(sum[2] / box.total)));
        }
        return out;
    }

    int depth_ = 8;
    int limit_ = 0;
    int leaves_ = 0;
    Node* root_ = nullptr;
    // nodes_ owns every node ever made, so pointers in lists_ stay valid after reduce clears a
    // child link. lists_ holds, for each level, the internal nodes not yet reduced.
    std::vector<std::unique_ptr<Node>> nodes_;
    std::array<std::deque<Node*>, 8> lists_;
};

TEST(BuildAdaptivePalette, AgreesWithThePlainQuantizerOnManyColours)
{
    auto photo = testing::makePatternImage(97, 61, 24, 17);
    auto noisy = testing::makePatternImage(40, 40, 8, 23, true);
    for (const RasterImage* image : {photo.get(), noisy.get()})
        for (int depth : {8, 5})
            for (int count : {1, 2, 5, 16, 64, 256}) {
                SCOPED_TRACE(::testing::Message()
                             << image->bitsPerPixel() << "-bit, depth " << depth << ", " << count << " colours");
                // The reference takes the opaque pixels in the source's order.
                std::vector<uint8_t> opaqueRgb;
                // Opaque pixels are copied in row order, since the octree's result depends on the
                // order in which pixels arrive and are reduced.
                const auto all = testing::toRgb(*image);
                const auto opacity = testing::toOpacity(*image);
                for (size_t i = 0; i < opacity.size(); ++i)
                    if (opacity[i])
                        opaqueRgb.insert(opaqueRgb.end(), all.begin() + ptrdiff_t(3 * i),
                                         all.begin() + ptrdiff_t(3 * i + 3));
                EXPECT_EQ(adaptivePalette({image}, count, depth), ReferenceQuantizer().run(opaqueRgb, count, depth));
            }
}

} // namespace
} // namespace quill
