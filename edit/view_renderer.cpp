#include "edit/view_renderer.h"

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <vector>

#include "core/frame_picture.h"
#include "core/pixel_access.h"

namespace quill::edit {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kLightBlue = 0xFFC0C0FFu; // (192, 192, 255)
constexpr uint32_t kBlack = 0xFF000000u;

int16_t clampPosition(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// The canvas coordinate under target coordinate t of a picture `length`
// target pixels long showing `canvasLength` canvas pixels.
int32_t canvasCoordinate(int64_t t, int canvasLength, int length) { return int32_t(int64_t(canvasLength) * t / length); }

uint8_t over(uint8_t color, uint8_t backdrop, int opacity) { return blendByte(color, backdrop, opacity); }

// Step "mapping": the canvas column of every target column of the area, and
// the distinct ones among them (ascending), so that a magnified view
// composites each canvas point once and a reduced one only the points it shows.
struct ColumnMap {
    std::vector<int32_t> distinct;  // canvas columns to composite
    std::vector<int32_t> slot;      // per target column: its index in distinct
    std::vector<uint8_t> oddSquare; // per target column: its backdrop square's column is odd

    ColumnMap(const RenderRequest& r, int canvasWidth)
    {
        const int width = r.area.width;
        slot.resize(size_t(width));
        oddSquare.resize(size_t(width));
        for (int x = 0; x < width; ++x) {
            const int t = r.area.left + x;
            const int32_t c = canvasCoordinate(t, canvasWidth, r.picture.width);
            if (distinct.empty() || distinct.back() != c)
                distinct.push_back(c);
            slot[size_t(x)] = int32_t(distinct.size() - 1);
            oddSquare[size_t(x)] = r.checkerSquare > 0 ? uint8_t((t / r.checkerSquare) & 1) : 1;
        }
    }
};

// Step "composite" and "backdrop" for one target row.
void composeRow(const ColumnMap& map, const LayerSample* samples, bool oddRow, uint32_t* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const LayerSample& s = samples[map.slot[size_t(x)]];
        if (s.opacity == 255) {
            out[x] = packPixel(s.red, s.green, s.blue);
            continue;
        }
        // White where the square's column and row numbers add up odd.
        const uint32_t backdrop = (map.oddSquare[size_t(x)] != 0) != oddRow ? kWhite : kLightBlue;
        if (s.opacity == 0) {
            out[x] = backdrop;
            continue;
        }
        out[x] = packPixel(over(s.red, uint8_t(backdrop >> 16), s.opacity), over(s.green, uint8_t(backdrop >> 8), s.opacity),
                           over(s.blue, uint8_t(backdrop), s.opacity));
    }
}

// Step "edges": which target points the floating selection covers, and the
// dashed outline of that shape.
class SelectionEdges {
public:
    SelectionEdges(const ViewPicture& picture, const RenderRequest& r)
        : picture_(picture), request_(r), selection_(*picture.selection()), lock_(selection_)
    {
        const int width = r.area.width + 2; // one column more on each side
        for (auto& row : rows_)
            row.resize(size_t(width));
        columns_.resize(size_t(width));
        for (int i = 0; i < width; ++i) {
            const int t = r.area.left - 1 + i;
            columns_[size_t(i)] = t < 0 || t >= r.picture.width
                                      ? -1
                                      : canvasCoordinate(t, picture.canvasWidth(), r.picture.width) -
                                            picture.selectionOrigin().x;
        }
    }

    // Draws the outline into a row of the area (target row y of the picture).
    void draw(int y, uint32_t* out)
    {
        coverage(y - 1, rows_[0]);
        coverage(y, rows_[1]);
        coverage(y + 1, rows_[2]);
        const int unit = std::max(1, request_.edgeUnit);
        for (int x = 0; x < request_.area.width; ++x) {
            const size_t i = size_t(x) + 1;
            if (!rows_[1][i])
                continue;
            if (rows_[1][i - 1] && rows_[1][i + 1] && rows_[0][i] && rows_[2][i])
                continue;
            const int t = request_.area.left + x;
            out[x] = ((request_.edgePhase + (t + y) / unit) & 4) ? kWhite : kBlack;
        }
    }

private:
    // Whether the selection covers each column of target row y; points
    // outside the picture count as not covered.
    void coverage(int y, std::vector<uint8_t>& row) const
    {
        std::fill(row.begin(), row.end(), uint8_t(0));
        if (y < 0 || y >= request_.picture.height)
            return;
        const int sy = canvasCoordinate(y, picture_.canvasHeight(), request_.picture.height) - picture_.selectionOrigin().y;
        if (sy < 0 || sy >= selection_.height())
            return;
        const uint8_t* mask = lock_.maskRow(sy);
        const bool byteMask = selection_.bitsPerPixel() == 24;
        for (size_t i = 0; i < row.size(); ++i) {
            const int sx = columns_[i];
            if (sx < 0 || sx >= selection_.width())
                continue;
            row[i] = !mask || (byteMask ? mask[sx] != 0 : getBit(mask, sx) != 0);
        }
    }

    const ViewPicture& picture_;
    const RenderRequest& request_;
    const RasterImage& selection_;
    ConstImageLock lock_;
    std::vector<int32_t> columns_; // selection column under each target column, or -1 outside the picture
    std::vector<uint8_t> rows_[3]; // coverage of the rows above, at and below the one drawn
};

} // namespace

void ViewPicture::clear()
{
    stack_.endAll();
    stack_.init(0, 0);
    background_.reset();
    image_.reset();
    floating_.reset();
    selectionOrigin_ = {};
}

bool ViewPicture::build(const AnimatedDocument& document, int index, bool currentOnly)
{
    return build(document.frames(), document.screenWidth(), document.screenHeight(), index, currentOnly);
}

bool ViewPicture::build(const FrameList& frames, int screenWidth, int screenHeight, int index, bool currentOnly)
{
    clear();
    stack_.init(screenWidth, screenHeight);
    if (index < 0 || index >= int(frames.size()))
        return true;
    bool complete = true;

    // The frames below that stay visible. One layer is taken as it is; more
    // are flattened into one image, as the picture is drawn from then on.
    LayerStack below(screenWidth, screenHeight);
    if (!currentOnly)
        for (int k = 0; k < index; ++k)
            if (staysVisible(frames[size_t(k)].controlByte))
                addFrameLayers(frames[size_t(k)], below);
    if (below.count() == 1) {
        for (int k = index - 1; k >= 0 && !background_; --k) {
            const Frame& f = frames[size_t(k)];
            if (!staysVisible(f.controlByte))
                continue;
            background_ = f.image ? f.image : f.floating;
        }
        const Rect& b = below.layer(0).bounds();
        stack_.addImage(*background_, int16_t(b.left), int16_t(b.top));
    } else if (below.count() > 1) {
        const Rect u = below.unionBounds(); // inclusive
        auto flat = RasterImage::make(u.right - u.left + 1, u.bottom - u.top + 1, 24);
        if (flat && flat->createMask()) {
            {
                ImageLock lock(*flat);
                below.render(u, lock.pixels(), flat->rowBytes(), lock.mask(), flat->maskRowBytes());
            }
            background_ = std::move(flat);
            stack_.addImage(*background_, clampPosition(u.left), clampPosition(u.top));
        } else {
            complete = false;
        }
    }

    const Frame& frame = frames[size_t(index)];
    image_ = frame.image;
    floating_ = frame.floating;
    if (frame.floating)
        selectionOrigin_ = {clampPosition(int64_t(frame.left) + frame.floatRect.left),
                            clampPosition(int64_t(frame.top) + frame.floatRect.top)};
    addFrameLayers(frame, stack_);
    stack_.beginAll();
    return complete;
}

bool ViewPicture::sample(int x, int y, LayerSample& out) const
{
    out = LayerSample{};
    if (isEmpty())
        return false;
    return stack_.composite(x, y, out);
}

uint32_t backdropPixel(int x, int y, int square)
{
    if (square <= 0)
        return kWhite;
    return ((x / square + y / square) & 1) ? kWhite : kLightBlue;
}

bool renderPicture(const ViewPicture& picture, const RenderRequest& request, const BandSink& sink)
{
    RenderRequest r = request;
    const int left = std::max(0, r.area.left);
    const int top = std::max(0, r.area.top);
    const int right = std::min(r.picture.width, r.area.left + r.area.width);
    const int bottom = std::min(r.picture.height, r.area.top + r.area.height);
    r.area = {left, top, right - left, bottom - top};
    if (r.area.width <= 0 || r.area.height <= 0 || picture.canvasWidth() <= 0 || picture.canvasHeight() <= 0)
        return true;
    const int bandRows = std::clamp(r.bandRows, 1, r.area.height);

    try {
        const ColumnMap map(r, picture.canvasWidth());
        std::vector<LayerSample> samples(map.distinct.size());
        std::vector<uint32_t> band(size_t(r.area.width) * size_t(bandRows));
        std::optional<SelectionEdges> edges;
        if (r.edgePhase >= 0 && picture.selection())
            edges.emplace(picture, r);

        int composedRow = INT_MIN;
        for (int bandTop = 0; bandTop < r.area.height; bandTop += bandRows) {
            const int rows = std::min(bandRows, r.area.height - bandTop);
            for (int i = 0; i < rows; ++i) {
                const int y = r.area.top + bandTop + i;
                const int canvasRow = canvasCoordinate(y, picture.canvasHeight(), r.picture.height);
                if (canvasRow != composedRow) {
                    picture.layers().compositeColumns(canvasRow, map.distinct.data(), int(map.distinct.size()),
                                                      samples.data());
                    composedRow = canvasRow;
                }
                uint32_t* out = band.data() + size_t(i) * size_t(r.area.width);
                const bool oddRow = r.checkerSquare > 0 && ((y / r.checkerSquare) & 1);
                composeRow(map, samples.data(), oddRow, out, r.area.width);
                if (edges)
                    edges->draw(y, out);
            }
            sink(bandTop, rows, band.data());
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace quill::edit
