/*
 * Tests the zoom helpers of the editor view. Positive levels magnify by that factor, and levels of
 * -2 and below reduce to 1/n. The cases cover stepping between levels and its limits, fitting and
 * centring a canvas in a client area, and mapping points between client and image coordinates.
 * They also cover keeping a clicked image point under the pointer across a zoom change, and
 * parsing and naming levels. Across these helpers, -1, 0 and 1 all act as actual size.
 */
#include "edit/view_zoom.h"

#include <gtest/gtest.h>

#include <vector>

namespace quill::edit {
namespace {

TEST(ViewZoom, StepsAndLimits)
{
    // Walks zoomedIn from 1/16 until canZoomIn refuses, recording every level visited; the walk
    // stopping at 16 shows canZoomIn(16) is false.
    std::vector<int> up{-16};
    while (canZoomIn(up.back()))
        up.push_back(zoomedIn(up.back()));
    std::vector<int> wantUp;
    for (int z = -16; z <= -1; ++z)
        wantUp.push_back(z);
    for (int z = 2; z <= 16; ++z)
        wantUp.push_back(z);
    EXPECT_EQ(up, wantUp) << "zooming in from 1/16 passes actual size as -1";

    std::vector<int> down{16};
    while (canZoomOut(down.back()))
        down.push_back(zoomedOut(down.back()));
    std::vector<int> wantDown;
    for (int z = 16; z >= 1; --z)
        wantDown.push_back(z);
    for (int z = -2; z >= -16; --z)
        wantDown.push_back(z);
    EXPECT_EQ(down, wantDown) << "zooming out from 16 passes actual size as 1";

    // At the limits the step functions return the level unchanged. A level of 0 steps like actual
    // size: one step in gives 2 and one step out gives 1/2.
    EXPECT_EQ(zoomedIn(16), 16);
    EXPECT_EQ(zoomedOut(-16), -16);
    EXPECT_EQ(zoomedIn(0), 2);
    EXPECT_EQ(zoomedOut(0), -2);
    // A window that opened below 1/16 can only zoom in.
    EXPECT_FALSE(canZoomOut(-20));
    EXPECT_TRUE(canZoomIn(-20));
    // A level beyond 1/16 moves by one step toward the range rather than jumping to -16.
    EXPECT_EQ(zoomedIn(-20), -19);
}

TEST(ViewZoom, FitAndCentre)
{
    struct Case {
        Size canvas, client;
        int want;
    } cases[] = {
        {{100, 100}, {800, 600}, 1},
        {{800, 600}, {800, 600}, 1},
        {{1000, 500}, {600, 600}, -2}, // passes 0 and -1 on the way to 1/2
        {{1000, 500}, {400, 400}, -3},
        {{32767, 10}, {100, 100}, -325}, // no lower limit: 32767 / 325 = 100
    };
    // fitZoom keeps 1 whenever the canvas fits, even with room to spare. Otherwise it picks the
    // mildest 1/n that fits: 1000 wide in 600 needs n = 2 (500), and in 400 needs n = 3 (333). For
    // 32767 in 100, n = 324 would leave 101, so 325 is the first that fits.
    for (const Case& c : cases)
        EXPECT_EQ(fitZoom(c.canvas, c.client), c.want) << c.canvas.width << "x" << c.canvas.height;

    // Reduction truncates: 1000 / 3 = 333 and 500 / 3 = 166.
    EXPECT_EQ(displaySize({1000, 500}, -3), (Size{333, 166}));
    EXPECT_EQ(displaySize({10, 5}, 4), (Size{40, 20}));
    EXPECT_EQ(displaySize({10, 5}, -1), (Size{10, 5}));
    // The display is centred with truncation, (301 - 100) / 2 = 100. A display wider than the
    // client starts at 0 and keeps its full width.
    EXPECT_EQ(displayRect({100, 100}, {301, 200}), (DisplayRect{100, 50, 100, 100}));
    EXPECT_EQ(displayRect({400, 100}, {300, 200}), (DisplayRect{0, 50, 400, 100}));
}

TEST(ViewZoom, ClientAndImagePoints)
{
    struct Case {
        int zoom;
        Point client, image;
    } cases[] = {
        // Display at (20, 10), scrolled by (4, 6).
        {1, {16, 4}, {0, 0}},
        {1, {21, 9}, {5, 5}},
        {4, {16, 4}, {0, 0}},
        {4, {39, 12}, {5, 2}},
        {4, {15, 4}, {-1, 0}}, // just left of the picture is outside it
        {-3, {16, 4}, {0, 0}},
        {-3, {19, 5}, {9, 3}},
    };
    for (const Case& c : cases) {
        // Client (16, 4) plus scroll (4, 6) is the display origin (20, 10), so it maps to image
        // (0, 0). At zoom 4, (39, 12) gives (39 + 4 - 20) / 4 = 5 and (12 + 6 - 10) / 4 = 2. The
        // client x of 15 gives -1, not 0, so the division rounds down rather than toward zero.
        const ViewMapping m{c.zoom, {20, 10, 0, 0}, {4, 6}};
        EXPECT_EQ(m.clientToImage(c.client), c.image) << "zoom " << c.zoom << " at " << c.client.x << "," << c.client.y;
    }
    // Round trips: image -> client -> image gives the point back when
    // magnified, the multiple of n below it when reduced to 1/n.
    for (int zoom : {1, 2, 5, 16, -2, -7}) {
        const ViewMapping m{zoom, {13, 0, 0, 0}, {0, 40}};
        for (Point p : {Point{0, 0}, Point{7, 3}, Point{100, 250}}) {
            const Point back = m.clientToImage(m.imageToClient(p));
            // When reduced, n image pixels share one client pixel, so the round trip rounds down
            // to a multiple of n: at -7, (100, 250) returns as (98, 245).
            const int n = zoom <= -2 ? -zoom : 1;
            EXPECT_EQ(back, (Point{p.x / n * n, p.y / n * n})) << "zoom " << zoom;
        }
    }
}

TEST(ViewZoom, ZoomToolKeepsThePointUnderThePointer)
{
    const Size client{200, 150};
    // The 400 x 300 canvas is larger than the 200 x 150 client, so the display starts at the
    // origin. The click then maps to (50 + 10, 60 + 20) = (60, 80).
    const ViewMapping before{1, displayRect({400, 300}, client), {10, 20}};
    const Point click{50, 60};
    const Point image = before.clientToImage(click);
    EXPECT_EQ(image, (Point{60, 80}));

    const Size total = displaySize({400, 300}, 2);
    const ViewMapping after{2, displayRect(total, client), before.scroll};
    // The new scroll puts the same image point under the click at twice the size: 60 * 2 - 50 = 70
    // and 80 * 2 - 60 = 100.
    const Point scroll = scrollKeeping(after, image, click, total, client);
    EXPECT_EQ(scroll, (Point{70, 100}));
    EXPECT_EQ((ViewMapping{2, after.display, scroll}.clientToImage(click)), image);

    // Near the corner the scroll position stays inside its range.
    EXPECT_EQ(scrollKeeping(after, {0, 0}, {150, 100}, total, client), (Point{0, 0}));
    // Here 399 * 2 - 0 = 798 would exceed the largest scroll, 800 - 200 = 600 (and 600 - 150 =
    // 450), so the result is clamped. In the case above, the negative result is clamped to 0.
    EXPECT_EQ(scrollKeeping(after, {399, 299}, {0, 0}, total, client), (Point{600, 450}));
}

TEST(ViewZoom, Names)
{
    struct Case {
        const char* text;
        std::optional<int> zoom;
    } cases[] = {
        {"4", 4}, {"16", 16}, {"1", 1}, {"1/1", 1}, {"1/4", -4}, {"1/16", -16},
        {"17", std::nullopt}, {"0", std::nullopt}, {"1/17", std::nullopt}, {"1/", std::nullopt},
        {"x2", std::nullopt}, {"", std::nullopt}, {"-2", std::nullopt}, {"2.5", std::nullopt},
    };
    // Only whole factors 2 to 16, "1", and "1/n" with n up to 16 parse. Zero, signs, decimals,
    // prefixes and an incomplete fraction give no value.
    for (const Case& c : cases)
        EXPECT_EQ(parseZoom(c.text), c.zoom) << "'" << c.text << "'";
    // Names invert parsing for standard levels; -1 and 0 both print as "1".
    EXPECT_EQ(zoomName(-4), "1/4");
    EXPECT_EQ(zoomName(-1), "1");
    EXPECT_EQ(zoomName(0), "1");
    EXPECT_EQ(zoomName(3), "3");
}

} // namespace
} // namespace quill::edit
