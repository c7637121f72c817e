/*
 * Implements the zoom steps, zoomed lengths, the starting zoom and centring, zoom names, and the
 * client/image mapping. fitZoom and displayRect give the zoom and placement a ViewMapping is built
 * from. clientToImage and imageToClient undo each other exactly only when magnified. scrollKeeping
 * works from the mapping after a zoom change.
 */
#include "edit/view_zoom.h"

#include <algorithm>
#include <charconv>

namespace quill::edit {

namespace {

// Division rounding towards minus infinity.
int floorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

} // namespace

int zoomedIn(int zoom)
{
    // At 16, or anything above, the zoom stays as it is.
    if (zoom > kLargestZoom - 1)
        return zoom;
    // Actual size is treated as 1, so both 1 and -1 step to 2; from 1/2 (-2) the result is -1.
    if (zoom == -1 || zoom == 0)
        zoom = 1;
    return zoom + 1;
}

int zoomedOut(int zoom)
{
    // At -16 and below (where fitZoom may start), the zoom stays as it is.
    if (zoom < kSmallestZoom + 1)
        return zoom;
    // Both 1 and 0 step to 1/2, and from 2 the result is 1.
    if (zoom == 1 || zoom == 0)
        zoom = -1;
    return zoom - 1;
}

int zoomedLength(int length, int zoom)
{
    if (zoom >= 1)
        return length * zoom;
    // -1, 0 and 1 fall through and keep the length; for example 100 at -3 gives 33.
    if (zoom <= -2)
        return length / -zoom;
    return length;
}

Size displaySize(Size canvas, int zoom) { return {zoomedLength(canvas.width, zoom), zoomedLength(canvas.height, zoom)}; }

int fitZoom(Size canvas, Size client)
{
    // Since 0 and -1 give the same size as 1, the answer is 1 or at most -2. Example: canvas 300 x
    // 200 in a client of 100 x 100 fails at 1, 0, -1 (300) and -2 (150), then fits at -3 (100 x
    // 66).
    int zoom = 1;
    // Passes 0 and -1 (both actual size) on the way to 1/2; the display
    // shrinks to nothing at the latest when |zoom| exceeds the canvas.
    while (zoom > -65536) {
        const Size d = displaySize(canvas, zoom);
        if (d.width <= client.width && d.height <= client.height)
            break;
        --zoom;
    }
    return zoom;
}

DisplayRect displayRect(Size display, Size client)
{
    DisplayRect r{0, 0, display.width, display.height};
    // Each axis is centred on its own; for example display 100 in client 301 gives left 100.
    if (display.width < client.width)
        r.left = (client.width - display.width) / 2;
    if (display.height < client.height)
        r.top = (client.height - display.height) / 2;
    return r;
}

std::string zoomName(int zoom)
{
    if (zoom >= 2)
        return std::to_string(zoom);
    if (zoom <= -2)
        return "1/" + std::to_string(-zoom);
    return "1";
}

std::optional<int> parseZoom(const std::string& text)
{
    // This is a starts-with test. "1/4" gives -4, "1/1" and "1" give 1, and "", "1/", "+4" and "
    // 4" give none.
    const bool reduced = text.rfind("1/", 0) == 0;
    const std::string digits = reduced ? text.substr(2) : text;
    int n = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, n);
    if (digits.empty() || ec != std::errc() || ptr != end || n < 1 || n > kLargestZoom)
        return std::nullopt;
    if (n == 1)
        return 1;
    return reduced ? -n : n;
}

Point ViewMapping::clientToImage(Point client) const
{
    // p is the point in the unscrolled picture's own coordinates.
    Point p{client.x + scroll.x - display.left, client.y + scroll.y - display.top};
    // Plain division would map p.x = -3 at zoom 4 to 0; floorDiv gives -1.
    if (zoom >= 2)
        return {floorDiv(p.x, zoom), floorDiv(p.y, zoom)};
    // Answers the top-left canvas pixel of those the display pixel stands for.
    if (zoom <= -2)
        return {p.x * -zoom, p.y * -zoom};
    return p;
}

Point ViewMapping::imageToClient(Point image) const
{
    Point p = image;
    if (zoom >= 2)
        p = {p.x * zoom, p.y * zoom};
    else if (zoom <= -2)
        p = {p.x / -zoom, p.y / -zoom};
    return {p.x + display.left - scroll.x, p.y + display.top - scroll.y};
}

Point scrollKeeping(const ViewMapping& after, Point image, Point client, Size total, Size clientSize)
{
    // Client point plus the new scroll is the point within the whole picture; subtracting the
    // click gives the scroll. For example at.x 500 with scroll 0 and client 200 gives 300, then
    // clamped.
    const Point at = after.imageToClient(image);
    const int limitX = std::max(0, total.width - clientSize.width);
    const int limitY = std::max(0, total.height - clientSize.height);
    return {std::clamp(at.x + after.scroll.x - client.x, 0, limitX),
            std::clamp(at.y + after.scroll.y - client.y, 0, limitY)};
}

} // namespace quill::edit
