// A view's zoom and the mapping between window and image coordinates.
//
// The zoom factor is one signed number: n >= 2 magnifies n times, n <= -2
// shows 1/|n|, and -1, 0 and 1 all mean actual size. Zooming in from 1/2
// reaches actual size as -1, so the steps read
//     1/16 ... 1/3  1/2  1 (-1)  2  3 ... 16       zooming in
//     16 ... 3  2  1 (1)  1/2  1/3 ... 1/16        zooming out
// A picture too large for its window may start below 1/16 (fitZoom); from
// there only zooming in is possible.
//
// All lengths are in the window's pixels; a view on a high-density screen
// renders at device pixels but maps the pointer with these functions.
#pragma once

#include <optional>
#include <string>

namespace quill::edit {

inline constexpr int kLargestZoom = 16;
inline constexpr int kSmallestZoom = -16;

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The picture's place in the window before scrolling (right/bottom exclusive).
struct DisplayRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const DisplayRect&, const DisplayRect&) = default;
};

// The next zoom in and out; the same value at the ends (16, below -15).
int zoomedIn(int zoom);
int zoomedOut(int zoom);
inline bool canZoomIn(int zoom) { return zoom < kLargestZoom; }
inline bool canZoomOut(int zoom) { return zoom >= kSmallestZoom + 1; }

// A length of the image at the zoom: multiplied when magnified, divided
// (truncating) when reduced.
int zoomedLength(int length, int zoom);
Size displaySize(Size canvas, int zoom);

// The zoom a new window starts at: actual size when the picture fits the
// client, else the first reduction (1/2, 1/3, ...) that fits, without limit.
int fitZoom(Size canvas, Size client);

// The picture centred in a client wider or taller than it, else at 0.
DisplayRect displayRect(Size display, Size client);

// The zoom written as a user types it: "4" for 4 x, "1/4" for a quarter,
// "1" for actual size. parseZoom reads the same forms (n from 1 to 16) and
// answers the zoom factor, or none for anything else.
std::string zoomName(int zoom);
std::optional<int> parseZoom(const std::string& text);

// One view's mapping between client points and image points.
struct ViewMapping {
    int zoom = 1;
    DisplayRect display; // from displayRect
    Point scroll;        // scroll position

    // Image point under a client point. Points left of or above the picture
    // map to negative image coordinates (division rounds down, so the pixel
    // column just left of the picture is -1, never 0).
    Point clientToImage(Point client) const;
    // Client point of an image point's top-left corner.
    Point imageToClient(Point image) const;
};

// The scroll position that keeps `image` under `client` after a zoom change
// (the Zoom tool): the new mapping's client point of the image point, moved
// back to where the user clicked, each coordinate clamped to 0 .. total -
// client (at least 0).
Point scrollKeeping(const ViewMapping& after, Point image, Point client, Size total, Size clientSize);

} // namespace quill::edit
