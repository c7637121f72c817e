/*
 * Builds the image commands for resize, rotate and flip, plus the canvas size change. Each
 * ImageCommand has a routine that transforms one picture. It also has an AnimationGeometry that
 * gives the new screen size from the old one and places each transformed frame on it: scaled
 * proportionally for resizing, turned about the screen centre for rotation, mirrored for flipping.
 * changeCanvas asks ChangeCanvas for the new layout, checks that the size fits 16 bits, and
 * applies the positions through a whole-document CommandRun as one undo step.
 */
#include "edit/geometry_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "edit/command_run.h"
#include "processing/pixel_math.h"
#include "processing/resize_nearest.h"
#include "processing/rotate.h"

namespace quill::edit {

namespace {

using Size = AnimationGeometry::Size;
using Point = AnimationGeometry::Point;

// Integer division rounded toward negative infinity, e.g. -7 / 2 gives -4 where plain division
// gives -3.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

ImageResult resized(const RasterImage& image, int width, int height, ResampleMethod method, const Callbacks& callbacks)
{
    // An unchanged size gives an empty result, which the callers treat as "nothing to do".
    if (width == image.width() && height == image.height())
        return ImageResult::none();
    return method == ResampleMethod::Nearest ? ResizeNearest(image, width, height)
                                             : ResizeFiltered(image, width, height, method, callbacks);
}

// The method a target is resized with.
ResampleMethod methodFor(const ResizeParams& params, const RasterImage& image)
{
    // Images that cannot be filter-resized fall back to nearest neighbour, but only when the
    // parameters allow that fallback.
    return params.nearestWhereNotFiltered && !acceptsFilteredResize(image) ? ResampleMethod::Nearest : params.method;
}

// The new size of something of the given size: the typed one, or the one the
// size rule gives for it.
Size newSize(const ResizeParams& params, int width, int height)
{
    // Without a size rule the typed width and height are used as they are, whatever the input
    // size.
    if (!params.size)
        return {params.width, params.height};
    const SizeSpec::Size size = params.size->of(width, height, RasterImage::kMaxSide);
    return {size.width, size.height};
}

// Resizing the animation: every frame scales with the screen, so a frame
// covering the whole screen becomes exactly the new size.
std::shared_ptr<const AnimationGeometry> scaleAnimation(const ResizeParams& params)
{
    auto g = std::make_shared<AnimationGeometry>();
    g->screen = [params](Size before) { return newSize(params, before.width, before.height); };
    g->routine = [params](const RasterImage& image, Size before, Size after, const Callbacks& callbacks) {
        // Each frame's size scales by the screen's ratio. The max(1, ...) guards against a zero
        // screen side. Example: a 50-wide frame on a screen going from 100 to 200 becomes 100
        // wide.
        const int64_t sw = std::max(1, before.width), sh = std::max(1, before.height);
        const int w = int(std::clamp<int64_t>(int64_t(image.width()) * after.width / sw, 1, RasterImage::kMaxSide));
        const int h = int(std::clamp<int64_t>(int64_t(image.height()) * after.height / sh, 1, RasterImage::kMaxSide));
        return resized(image, w, h, methodFor(params, image), callbacks);
    };
    g->place = [](const Frame& frame, const RasterImage&, const RasterImage&, Size before, Size after) {
        const int64_t sw = std::max(1, before.width), sh = std::max(1, before.height);
        // floorDiv keeps negative positions rounding down. Example: left -3 on a screen halving
        // from 100 to 50 becomes -2 rather than -1.
        return Point{floorDiv(int64_t(frame.left) * after.width, sw), floorDiv(int64_t(frame.top) * after.height, sh)};
    };
    g->placeUnchanged = true;
    return g;
}

// A turn about the screen's centre by whole degrees (normalised); quarter
// turns exactly, other angles with rounding half away from zero.
struct Turn {
    // For multiples of 90, the cosine and sine are taken as exact integers (qc, qs), so quarter
    // turns avoid floating-point error. Other angles use the real cosine and sine.
    explicit Turn(int angle)
        : quarter(angle % 90 == 0), qc(angle == 0     ? 1
                                       : angle == 180 ? -1
                                                      : 0),
          qs(angle == 90    ? 1
             : angle == 270 ? -1
                            : 0),
          c(std::cos(angle * kDegreesToRadians)), s(std::sin(angle * kDegreesToRadians))
    {
    }
    void apply(double x, double y, long& tx, long& ty) const
    {
        if (quarter) {
            // On the quarter path the factors are -1, 0 or 1, so the result is exact for integral
            // inputs.
            tx = long(x * qc - y * qs);
            ty = long(x * qs + y * qc);
        } else {
            // Off the quarter path, each coordinate is rounded half away from zero after the
            // rotation.
            tx = roundHalfAway(x * c - y * s);
            ty = roundHalfAway(x * s + y * c);
        }
    }
    // The bounding box of the turned screen.
    Size screen(Size before) const
    {
        long minX = 0, maxX = 0, minY = 0, maxY = 0;
        // Turns the corner pixels' coordinates, not the edges, so the box is inclusive. Example:
        // 100 x 50 turned 90 degrees gives x from -49 to 0 and y from 0 to 99, a 50 x 100 screen.
        const double w = before.width - 1, h = before.height - 1;
        const double corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        for (const auto& corner : corners) {
            long x, y;
            apply(corner[0], corner[1], x, y);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        // Adding 1 counts pixels inclusively, and each side is at least 1.
        return {std::max(1, int(maxX - minX + 1)), std::max(1, int(maxY - minY + 1))};
    }

    bool quarter;
    int qc, qs;
    double c, s;
};

// Turning the animation: the screen becomes the bounding box of the turned
// screen, and each frame's centre goes where the turned offset from the
// screen centre points. A frame that turns to nothing visible stays as it was.
std::shared_ptr<const AnimationGeometry> turnAnimation(int degrees)
{
    // The angle is normalised first, so the quarter-turn test sees the normalised value.
    const Turn turn(normalizeAngle(degrees));
    auto g = std::make_shared<AnimationGeometry>();
    g->screen = [turn](Size before) { return turn.screen(before); };
    g->place = [turn](const Frame& frame, const RasterImage& before, const RasterImage& after, Size screenBefore,
                      Size screenAfter) {
        long dx, dy;
        // The offset of the frame's centre from the screen's centre, in integer halves, is what
        // gets turned.
        turn.apply(frame.left + before.width() / 2 - screenBefore.width / 2,
                   frame.top + before.height() / 2 - screenBefore.height / 2, dx, dy);
        const int64_t cx = screenAfter.width / 2 + dx, cy = screenAfter.height / 2 + dy;
        // The turned offset is added to the new screen's centre, and half the turned frame's size
        // is subtracted to get its top-left corner.
        return Point{cx - after.width() / 2, cy - after.height() / 2};
    };
    return g;
}

// Mirroring the animation: each frame's place mirrors on the screen.
std::shared_ptr<const AnimationGeometry> mirrorAnimation(int axes)
{
    auto g = std::make_shared<AnimationGeometry>();
    g->screen = [](Size before) { return before; };
    g->place = [axes](const Frame& frame, const RasterImage&, const RasterImage& after, Size screen, Size) {
        Point p{frame.left, frame.top};
        if (axes & flip::kHorizontal)
            p.x = int64_t(screen.width) - (p.x + after.width());
        if (axes & flip::kVertical)
            p.y = int64_t(screen.height) - (p.y + after.height());
        return p;
    };
    return g;
}

} // namespace

SizeSpec::Size SizeSpec::of(int fromWidth, int fromHeight, int maxSide) const
{
    const auto side = [maxSide](double value) {
        // Rounds half up and clamps each side to 1..maxSide.
        return int(std::clamp<double>(std::floor(value + 0.5), 1.0, double(maxSide)));
    };
    // The source sides are raised to at least 1, so the aspect divisions never divide by zero.
    const double w = std::max(1, fromWidth), h = std::max(1, fromHeight);
    switch (kind) {
    case Kind::Exact: return {side(width), side(height)};
    // Width keeps the aspect ratio, e.g. 200 x 100 asked for width 50 gives 50 x 25.
    case Kind::Width: return {side(width), side(h * width / w)};
    case Kind::Height: return {side(w * height / h), side(height)};
    case Kind::Percent: return {side(w * percent / 100), side(h * percent / 100)};
    }
    return {fromWidth, fromHeight};
}

ImageCommand resizeCommand(const ResizeParams& params)
{
    ImageCommand c;
    c.undoName = "Image Size Change";
    c.caption = "Resizing image...";
    // Only a filtered resize with no nearest fallback refuses images that cannot be filtered; the
    // others accept any image.
    if (params.method != ResampleMethod::Nearest && !params.nearestWhereNotFiltered) {
        c.accepts = acceptsFilteredResize;
        c.refusal = "filtered resizing needs a 24-bit or grayscale image";
    }
    c.routine = [params](const RasterImage& image, const Callbacks& callbacks) {
        const Size size = newSize(params, image.width(), image.height());
        return resized(image, size.width, size.height, methodFor(params, image), callbacks);
    };
    c.animation = scaleAnimation(params);
    return c;
}

std::string rotateUndoName(int degrees) { return "Rotate " + std::to_string(degrees) + " \u00b0"; }

ImageCommand rotateCommand(int degrees)
{
    ImageCommand c;
    c.undoName = rotateUndoName(degrees);
    // Rotation keeps the picture's centre in place.
    c.anchor = Anchor::Centre;
    c.routine = [degrees](const RasterImage& image, const Callbacks&) { return RotateImage(image, degrees); };
    c.animation = turnAnimation(degrees);
    return c;
}

ImageCommand flipCommand(int axes)
{
    ImageCommand c;
    c.undoName = "Flip Image";
    c.undoNameOnSelection = "Flip Selection";
    c.routine = [axes](const RasterImage& image, const Callbacks&) { return FlipImage(image, axes); };
    c.animation = mirrorAnimation(axes);
    return c;
}

CommandResult changeCanvas(AnimatedDocument& document, const CanvasRequest& request)
{
    // Computes the new screen size and moved frames without touching the document. A layout that
    // cannot fit one canvas fails here.
    CanvasChange change = ChangeCanvas(document.frames(), document.screenWidth(), document.screenHeight(), request);
    if (change.code != ResultCode::Ok)
        return CommandResult::failed(change.code, -1, "the frames do not fit on one canvas");
    if (!change.changed)
        return CommandResult::nothing();
    // Screen sides are stored as int16_t, so anything larger is refused before any change is made.
    if (change.width > INT16_MAX || change.height > INT16_MAX)
        return CommandResult::failed(ResultCode::Internal, -1,
                                     "the canvas would be " + std::to_string(change.width) + " x " +
                                         std::to_string(change.height) + ", beyond 32767 x 32767");
    CommandRun run(document, {}, {}, CommandRun::kWholeDocument);
    if (!run.started())
        return CommandResult::refused("a frame is busy");
    DocumentState& next = run.draft();
    // change.frames parallels the document's frames by index. Only positions and selection
    // rectangles are copied; the pictures stay as they are.
    for (size_t i = 0; i < next.frames.size(); ++i) {
        Frame& f = next.frames[i];
        const Frame& moved = change.frames[i];
        f.left = moved.left;
        f.top = moved.top;
        f.floatRect = moved.floatRect;
    }
    next.screenWidth = int16_t(change.width);
    next.screenHeight = int16_t(change.height);
    run.commit("Canvas Size Change", DocumentChange::Positions | DocumentChange::Selection);
    return CommandResult::done();
}

CommandResult changeCanvas(AnimatedDocument& document, const SizeSpec& size)
{
    // Resolves the size rule against the current screen, limited by CanvasRequest::kMaxSide, and
    // passes it on as a typed size.
    const SizeSpec::Size canvas = size.of(document.screenWidth(), document.screenHeight(), CanvasRequest::kMaxSide);
    return changeCanvas(document, CanvasRequest::typed(canvas.width, canvas.height));
}

} // namespace quill::edit
