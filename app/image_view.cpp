/*
 * CQuillonaireView shows the document's picture in a scroll area and turns mouse, key and timer
 * events into scrolling, zooming, pointer reports and cursor changes. Document changes rebuild
 * picture_ through updateView, which also resets the scroll ranges and emits infoChanged.
 * paintEvent fills the surround and hands the exposed part of the picture to edit::renderPicture
 * in device pixels. Three timers run independently: the selection-edge phase while focused with a
 * selection, a short busy-cursor blink, and smooth scrolling that splits each line or page jump of
 * a scroll bar into small steps. mapping() joins zoom, the display rectangle and the scroll
 * position, and every conversion between client and image points goes through it.
 */
#include "app/image_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

#include "app/cursors.h"
#include "app/document.h"

namespace quill::app {

namespace {

constexpr int kEdgeInterval = 150;  // ms between two steps of the selection edges
constexpr int kBlinkInterval = 100; // ms between two phases of the busy blink
// Starting from six ticks, the cursor alternates BusyOn and BusyOff every 100 ms and returns to
// normal after about 0.6 s.
constexpr int kBlinkTicks = 6;
constexpr int kSmoothInterval = 10; // ms at least between two smooth-scroll steps
// The number of timer steps that one line scroll or one page scroll is split into.
constexpr int kLineSteps = 6;
constexpr int kPageSteps = 16;
constexpr int kShadowWidth = 3;

// The parts of a change that alter what the view shows.
constexpr unsigned kPictureParts = DocumentChange::Pixels | DocumentChange::Selection | DocumentChange::Palette |
                                   DocumentChange::Positions | DocumentChange::ScreenSize |
                                   DocumentChange::FrameList | DocumentChange::FrameProperties |
                                   DocumentChange::CurrentFrame;

} // namespace

CQuillonaireView::CQuillonaireView(CQuillonaireDoc* document, const ToolChoice* tools, QWidget* parent)
    : QAbstractScrollArea(parent), document_(document), tools_(tools)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves with no button pressed, so the pointer position is reported while it
    // hovers.
    viewport()->setMouseTracking(true);
    // paintEvent fills every exposed pixel, surround included, so Qt need not clear the viewport
    // first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setSingleStep(kLineSize);
    verticalScrollBar()->setSingleStep(kLineSize);
    // actionTriggered fires before the bar moves, which lets scrollActionTriggered cancel the jump
    // and scroll in steps instead.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { scrollActionTriggered(Qt::Horizontal, action); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { scrollActionTriggered(Qt::Vertical, action); });
    connect(document_, &CQuillonaireDoc::changed, this, &CQuillonaireView::documentChanged);
    if (tools_)
        connect(tools_, &ToolChoice::changed, this, [this] { updateCursor(); });
    updateView();
    updateCursor();
}

CQuillonaireView::~CQuillonaireView() = default;

edit::Size CQuillonaireView::displaySize() const { return edit::displaySize(picture_.canvas(), zoom_); }

edit::ViewMapping CQuillonaireView::mapping() const
{
    const QSize client = viewport()->size();
    return {zoom_, edit::displayRect(displaySize(), {client.width(), client.height()}),
            {horizontalScrollBar()->value(), verticalScrollBar()->value()}};
}

QRect CQuillonaireView::pictureRect() const
{
    const edit::ViewMapping m = mapping();
    // Subtracting the scroll offset gives the picture's rectangle in viewport coordinates; left
    // and top go negative once it is scrolled.
    return QRect(m.display.left - m.scroll.x, m.display.top - m.scroll.y, m.display.width, m.display.height);
}

CQuillonaireView::Info CQuillonaireView::info() const
{
    const AnimatedDocument& d = document_->data();
    Info i;
    i.zoom = zoom_;
    i.frameIndex = d.currentFrame();
    i.frameCount = d.frameCount();
    if (const Frame* f = d.currentFrameRecord()) {
        // A frame with no image reports the size of its floating image. A frame with neither
        // leaves width, height and colorMode at Info's defaults. colorMode is 0 for a gray ramp
        // and otherwise the bits per pixel.
        const RasterImage* image = f->image ? f->image.get() : f->floating.get();
        if (image) {
            i.width = image->width();
            i.height = image->height();
            i.colorMode = image->isGrayRamp() ? 0 : image->bitsPerPixel();
        }
    }
    return i;
}

void CQuillonaireView::setZoomFactor(int zoom)
{
    // An unchanged zoom returns early, so there is no rebuild and no infoChanged.
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    updateView();
}

void CQuillonaireView::zoomIn() { setZoomFactor(edit::zoomedIn(zoom_)); }

void CQuillonaireView::zoomOut() { setZoomFactor(edit::zoomedOut(zoom_)); }

void CQuillonaireView::setShowCurrentFrameOnly(bool on)
{
    if (on == currentFrameOnly_)
        return;
    currentFrameOnly_ = on;
    updateView();
}

void CQuillonaireView::setShowSelectionEdges(bool on)
{
    if (on == showEdges_)
        return;
    showEdges_ = on;
    updateEdgeTimer();
    // Shown or wiped at once.
    viewport()->update(pictureRect());
}

QSize CQuillonaireView::fitInto(QSize client)
{
    // zoom_ is set directly rather than through setZoomFactor, so the view rebuilds even when the
    // fitted zoom equals the old one. The display size is returned so the caller can size the
    // window to it.
    zoom_ = edit::fitZoom(picture_.canvas(), {client.width(), client.height()});
    updateView();
    const edit::Size d = displaySize();
    return QSize(d.width, d.height);
}

void CQuillonaireView::documentChanged(const DocumentChange& change)
{
    if (change.parts & kPictureParts)
        updateView();
}

void CQuillonaireView::updateView()
{
    const AnimatedDocument& d = document_->data();
    // Rebuilds the composed picture for the current frame, or for that frame alone when
    // currentFrameOnly_ is set. The scroll bars follow because the display size may change. The
    // edge timer follows because a selection may have appeared or gone.
    picture_.build(d, d.currentFrame(), currentFrameOnly_);
    updateScrollBars();
    Q_EMIT infoChanged();
    viewport()->update();
    updateEdgeTimer();
}

void CQuillonaireView::updateScrollBars()
{
    const edit::Size d = displaySize();
    const QSize client = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The thumb shows how much of the picture the window holds; the arrows
    // and the trough still scroll by the line and page sizes.
    h->setPageStep(std::max(1, client.width()));
    v->setPageStep(std::max(1, client.height()));
    // Example: an 800-pixel-wide display in a 500-pixel viewport gives the range 0..300. A wider
    // viewport gives 0..0, and with ScrollBarAsNeeded the bar hides.
    h->setRange(0, std::max(0, d.width - client.width()));
    v->setRange(0, std::max(0, d.height - client.height()));
}

void CQuillonaireView::updateEdgeTimer()
{
    // The edges march only while they are shown, a selection exists and the view has focus. An
    // active timer is not restarted, so repeated calls keep its rhythm.
    const bool run = showEdges_ && hasSelection() && hasFocus();
    if (run && !edgeTimer_.isActive())
        edgeTimer_.start(kEdgeInterval, this);
    else if (!run)
        edgeTimer_.stop();
}

void CQuillonaireView::updateCursor()
{
    // While the busy blink or a scroll drag is running, that code sets the cursor, and it calls
    // back here when it ends.
    if (busyBlinkCount_ > 0 || dragging_)
        return;
    ViewCursor c = ViewCursor::Arrow;
    switch (tools_ ? tools_->current() : Tool::None) {
    case Tool::None: break;
    case Tool::RectSelection: c = ViewCursor::RectSelection; break;
    case Tool::MagicWand: c = ViewCursor::MagicWand; break;
    case Tool::FreeScroll: c = ViewCursor::Hand; break;
    case Tool::Move: c = ViewCursor::Move; break;
    case Tool::Zoom:
        // The Zoom tool shows zoom-out while Control is held; the Control key handlers call this
        // again to follow the key.
        c = (QApplication::keyboardModifiers() & Qt::ControlModifier) ? ViewCursor::ZoomOut : ViewCursor::ZoomIn;
        break;
    }
    viewport()->setCursor(viewCursor(c));
}

void CQuillonaireView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect picture = pictureRect();
    paintSurround(painter, event->rect(), picture);
    // With no frames, only the surround is painted.
    if (document_->data().frameCount() == 0)
        return;
    const QRect exposed = event->rect() & picture;
    if (!exposed.isEmpty())
        paintPicture(painter, exposed, picture);
}

void CQuillonaireView::paintSurround(QPainter& painter, const QRect& exposed, const QRect& picture)
{
    // Only the exposed area outside the picture is filled with the base colour, so picture pixels
    // are painted once.
    const QRegion outside = QRegion(exposed).subtracted(picture);
    for (const QRect& r : outside)
        painter.fillRect(r, palette().color(QPalette::Base));
    if (picture.isEmpty())
        return;
    // One line just outside the picture.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
    painter.setBrush(Qt::NoBrush);
    // QPainter draws a QRect outline one pixel wider and taller than the rectangle. Growing the
    // rectangle by one at the top-left therefore puts the outline one pixel outside every side.
    painter.drawRect(picture.adjusted(-1, -1, 0, 0));
    // The shadow: every other pixel, counted from the picture's corner so
    // that the pattern stays put on the picture while it scrolls.
    QBrush shadow(palette().color(QPalette::Text), Qt::Dense4Pattern);
    painter.setBrushOrigin(picture.topLeft());
    // Example: a picture at (10, 10) of 100 × 50 gives a right strip at x 111..113, y 13..62 and a
    // bottom strip at x 13..110, y 61..63. Both sit one pixel past the outline, are shifted
    // kShadowWidth along their edge, and meet at the corner.
    const QRect right(picture.right() + 2, picture.top() + kShadowWidth, kShadowWidth, picture.height());
    const QRect below(picture.left() + kShadowWidth, picture.bottom() + 2, picture.width() - kShadowWidth + 1,
                      kShadowWidth);
    painter.fillRect(right & exposed, shadow);
    painter.fillRect(below & exposed, shadow);
}

void CQuillonaireView::paintPicture(QPainter& painter, const QRect& exposed, const QRect& picture)
{
    // The picture in device pixels: the renderer draws each screen pixel once.
    const qreal ratio = viewport()->devicePixelRatioF();
    const edit::Size display = displaySize();
    edit::RenderRequest request;
    // Example: a 300 × 200 display at ratio 1.5 is rendered as 450 × 300 device pixels. The
    // exposed part is rounded outward (floor for left and top, ceil for right and bottom) and
    // clamped, so every device pixel it touches is rendered.
    request.picture = {int(std::lround(display.width * ratio)), int(std::lround(display.height * ratio))};
    const QRect part = exposed.translated(-picture.topLeft());
    const int left = int(std::floor(part.left() * ratio));
    const int top = int(std::floor(part.top() * ratio));
    const int right = std::min(request.picture.width, int(std::ceil((part.right() + 1) * ratio)));
    const int bottom = std::min(request.picture.height, int(std::ceil((part.bottom() + 1) * ratio)));
    request.area = {left, top, right - left, bottom - top};
    // Checker squares stay 16 logical pixels at any ratio, and the selection edge is at least one
    // device pixel wide.
    request.checkerSquare = int(std::lround(16 * ratio));
    request.edgeUnit = std::max(1, int(std::lround(ratio)));
    if (showEdges_ && hasSelection())
        request.edgePhase = edgePhase_;
    // The renderer delivers horizontal bands. Each band is drawn at once, inside the callback, at
    // its logical position found by dividing the device coordinates by the ratio.
    edit::renderPicture(picture_, request, [&](int bandTop, int rows, const uint32_t* pixels) {
        // Wraps the renderer's band without copying it (a read-only wrapper
        // would be copied when given its pixel ratio).
        QImage band(reinterpret_cast<uchar*>(const_cast<uint32_t*>(pixels)), request.area.width, rows,
                    request.area.width * 4, QImage::Format_RGB32);
        band.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(picture.left() + request.area.left / ratio,
                                  picture.top() + (request.area.top + bandTop) / ratio),
                          band);
    });
}

void CQuillonaireView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A resize changes both the scroll ranges and where the picture sits, so everything repaints.
    updateScrollBars();
    viewport()->update();
}

void CQuillonaireView::scrollContentsBy(int dx, int dy)
{
    // The centred picture moves as a whole when the window is larger than it.
    if (pictureRect().contains(viewport()->rect()))
        viewport()->scroll(dx, dy);
    else
        viewport()->update();
}

void CQuillonaireView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    switch (tools_ ? tools_->current() : Tool::None) {
    // Control held while clicking zooms out, matching the cursor that updateCursor shows.
    case Tool::Zoom: zoomAt(at, event->modifiers() & Qt::ControlModifier); break;
    case Tool::FreeScroll:
        dragging_ = true;
        dragStartPoint_ = at;
        // The start point and start scroll are kept so each move computes an absolute target
        // instead of adding up deltas.
        dragStartScroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        viewport()->setCursor(viewCursor(ViewCursor::Grabbing));
        break;
    case Tool::RectSelection:
    case Tool::MagicWand:
        // A frame that a long operation works on answers only with a blink.
        if (const Frame* f = document_->data().currentFrameRecord(); f && f->busy)
            startBusyBlink();
        break;
    case Tool::Move:
    case Tool::None: break;
    }
}

void CQuillonaireView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (dragging_) {
        // Example: a drag that starts at (100, 100) with scroll (40, 0) and moves to (70, 100)
        // gives the target (70, 0); moving the hand left scrolls right.
        const QPoint target = dragStartScroll_ + dragStartPoint_ - at;
        horizontalScrollBar()->setValue(target.x()); // the scroll bars clamp to their range
        verticalScrollBar()->setValue(target.y());
    }
    reportPointer(at);
}

void CQuillonaireView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        updateCursor();
    }
}

void CQuillonaireView::wheelEvent(QWheelEvent* event)
{
    // Wheel events with Shift or Control are ignored, so they pass on to the parent instead of
    // scrolling the view.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void CQuillonaireView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control)
        updateCursor();
    QAbstractScrollArea::keyPressEvent(event);
}

void CQuillonaireView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control)
        updateCursor();
    QAbstractScrollArea::keyReleaseEvent(event);
}

void CQuillonaireView::leaveEvent(QEvent* event)
{
    // Leaving the viewport clears the pointer readout, just like pointing off the canvas.
    Q_EMIT pointerOffImage();
    QAbstractScrollArea::leaveEvent(event);
}

void CQuillonaireView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    updateEdgeTimer();
}

void CQuillonaireView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    updateEdgeTimer();
}

void CQuillonaireView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == edgeTimer_.timerId()) {
        // Each tick repaints only the selection's rectangle, grown by a pixel on every side to
        // cover edges drawn on its border.
        edgePhase_ = edit::nextEdgePhase(edgePhase_);
        const edit::ViewMapping m = mapping();
        const edit::Point origin = picture_.selectionOrigin();
        if (const RasterImage* s = picture_.selection()) {
            const edit::Point a = m.imageToClient(origin);
            const edit::Point b = m.imageToClient({origin.x + s->width(), origin.y + s->height()});
            viewport()->update(QRect(QPoint(a.x, a.y), QPoint(b.x, b.y)).adjusted(-1, -1, 1, 1));
        }
    } else if (event->timerId() == blinkTimer_.timerId()) {
        // The tick after the count reaches 0 stops the timer.
        if (busyBlinkCount_ == 0) {
            blinkTimer_.stop();
            updateCursor();
            return;
        }
        --busyBlinkCount_;
        if (busyBlinkCount_ == 0) {
            updateCursor();
        } else {
            // Counting down from kBlinkTicks, even counts show BusyOn and odd counts show BusyOff;
            // at 0 the normal cursor comes back.
            viewport()->setCursor(viewCursor(busyBlinkCount_ % 2 == 0 ? ViewCursor::BusyOn : ViewCursor::BusyOff));
        }
    } else if (event->timerId() == smoothTimer_.timerId()) {
        smoothScrollStep();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void CQuillonaireView::zoomAt(QPoint client, bool out)
{
    const edit::Point image = mapping().clientToImage({client.x(), client.y()});
    // Clicks outside the canvas do nothing.
    if (image.x < 0 || image.y < 0 || image.x >= picture_.canvasWidth() || image.y >= picture_.canvasHeight())
        return;
    const int before = zoom_;
    const int after = out ? edit::zoomedOut(zoom_) : edit::zoomedIn(zoom_);
    if (after == before)
        return;
    // The old scroll is kept before setZoomFactor, because updateScrollBars may clamp it to the
    // new range. scrollKeeping then finds the scroll that keeps the clicked image point under the
    // pointer at the new zoom.
    const QPoint oldScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    setZoomFactor(after);
    const QSize c = viewport()->size();
    const edit::Size total = displaySize();
    const edit::ViewMapping m{zoom_, edit::displayRect(total, {c.width(), c.height()}), {oldScroll.x(), oldScroll.y()}};
    const edit::Point scroll = edit::scrollKeeping(m, image, {client.x(), client.y()}, total, {c.width(), c.height()});
    horizontalScrollBar()->setValue(scroll.x);
    verticalScrollBar()->setValue(scroll.y);
}

void CQuillonaireView::reportPointer(QPoint client)
{
    updateCursor();
    const edit::Point p = mapping().clientToImage({client.x(), client.y()});
    LayerSample s;
    // A point off the canvas, or one the picture cannot sample, is reported as off the image.
    if (p.x < 0 || p.y < 0 || p.x >= picture_.canvasWidth() || p.y >= picture_.canvasHeight() ||
        !picture_.sample(p.x, p.y, s)) {
        Q_EMIT pointerOffImage();
        return;
    }
    Q_EMIT pointerOverImage(p.x, p.y, s);
}

void CQuillonaireView::startBusyBlink()
{
    busyBlinkCount_ = kBlinkTicks;
    blinkTimer_.start(kBlinkInterval, this);
    viewport()->setCursor(viewCursor(ViewCursor::BusyOn));
}

void CQuillonaireView::scrollActionTriggered(Qt::Orientation orientation, int action)
{
    int size = 0;
    int steps = 0;
    int sign = 1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: sign = -1; [[fallthrough]];
    case QAbstractSlider::SliderSingleStepAdd:
        size = kLineSize;
        steps = kLineSteps;
        break;
    case QAbstractSlider::SliderPageStepSub: sign = -1; [[fallthrough]];
    case QAbstractSlider::SliderPageStepAdd:
        size = kPageSize;
        steps = kPageSteps;
        break;
    default: return; // thumb drags and the rest go through unchanged
    }
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    // Setting the slider back to its current value inside actionTriggered overrides the pending
    // jump.
    bar->setSliderPosition(bar->value()); // cancel the jump: the steps take its place
    smoothOrientation_ = orientation;
    // Example: a size of 100 split into 16 steps gives 16 steps of 6, then a final step of the
    // remainder 4, for a total of 100.
    smoothStep_ = sign * (size / steps);
    smoothStepsLeft_ = steps;
    smoothRemainder_ = sign * (size % steps);
    // The first step runs at once, and the timer starts only if more remain.
    smoothScrollStep();
    if (smoothStepsLeft_ > 0 || smoothRemainder_ != 0)
        smoothTimer_.start(kSmoothInterval, this);
}

void CQuillonaireView::smoothScrollStep()
{
    QScrollBar* bar = smoothOrientation_ == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    int step = 0;
    // The regular steps come first, and the remainder is applied once as the last step.
    if (smoothStepsLeft_ > 0) {
        step = smoothStep_;
        --smoothStepsLeft_;
    } else {
        step = smoothRemainder_;
        smoothRemainder_ = 0;
    }
    const int before = bar->value();
    bar->setValue(before + step);
    // An edge reached ends the sequence.
    if (bar->value() == before || (smoothStepsLeft_ == 0 && smoothRemainder_ == 0)) {
        smoothStepsLeft_ = 0;
        smoothRemainder_ = 0;
        smoothTimer_.stop();
    }
}

} // namespace quill::app
