// CQuillonaireView: one window's view of a document's current frame.
//
// It owns display state only: the zoom, the scroll position, whether the
// frames below are shown, the selection edges' phase. The picture comes
// from edit/'s renderer (ViewPicture, renderPicture) as rows that the view
// copies to the screen at device pixels; the view itself never touches a
// pixel. Around the picture it paints the surround: the window colour, a
// one-pixel line and a dithered shadow fixed to the picture.
//
// Scrolling by the scroll bars' arrows and trough is smooth: a line is six
// steps, a page sixteen, at least 10 ms apart.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPointer>

#include "app/tool_choice.h"
#include "core/layer_stack.h"
#include "edit/view_renderer.h"
#include "edit/view_zoom.h"

namespace quill::app {

class CQuillonaireDoc;

class CQuillonaireView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Scroll amounts of the scroll bars' arrows (line) and trough (page).
    static constexpr int kLineSize = 18;
    static constexpr int kPageSize = 48;

    CQuillonaireView(CQuillonaireDoc* document, const ToolChoice* tools, QWidget* parent = nullptr);
    ~CQuillonaireView() override;

    CQuillonaireDoc* document() const { return document_; }

    int zoomFactor() const { return zoom_; }
    void setZoomFactor(int zoom);
    bool canZoomIn() const { return edit::canZoomIn(zoom_); }
    bool canZoomOut() const { return edit::canZoomOut(zoom_); }
    void zoomIn();
    void zoomOut();

    bool showCurrentFrameOnly() const { return currentFrameOnly_; }
    void setShowCurrentFrameOnly(bool on);
    bool showSelectionEdges() const { return showEdges_; }
    void setShowSelectionEdges(bool on);

    // The first showing: the zoom that fits the picture into `client`;
    // returns the viewport size that shows the whole picture at that zoom.
    QSize fitInto(QSize client);

    // The zoomed canvas and the mapping of this window's points to image points.
    edit::Size displaySize() const;
    edit::ViewMapping mapping() const;
    QRect pictureRect() const; // in viewport coordinates, scrolled
    const edit::ViewPicture& picture() const { return picture_; }

    // What the information bar shows: the current frame's image size and
    // colour-mode code (-1 without an image), frame index and count.
    struct Info {
        int width = 0;
        int height = 0;
        int colorMode = -1;
        int zoom = 1;
        int frameIndex = 0;
        int frameCount = 0;
    };
    Info info() const;

Q_SIGNALS:
    // The zoom, the frame or its image changed: the information bar redraws.
    void infoChanged();
    // The pointer is over this image point of the canvas, which shows this
    // composite there.
    void pointerOverImage(int x, int y, quill::LayerSample sample);
    // The pointer left the canvas.
    void pointerOffImage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void documentChanged(const DocumentChange& change);
    // After any change of the document or the zoom: scroll ranges, picture,
    // information bar, repaint, edge timer.
    void updateView();
    void updateScrollBars();
    void updateEdgeTimer();
    void updateCursor();
    bool hasSelection() const { return picture_.selection() != nullptr; }

    void paintSurround(QPainter& painter, const QRect& exposed, const QRect& picture);
    void paintPicture(QPainter& painter, const QRect& exposed, const QRect& picture);

    void zoomAt(QPoint client, bool out); // the Zoom tool
    void reportPointer(QPoint client);
    void startBusyBlink();

    // Smooth scrolling of a scroll-bar arrow or trough click.
    void scrollActionTriggered(Qt::Orientation orientation, int action);
    void smoothScrollStep();

    CQuillonaireDoc* document_;
    QPointer<const ToolChoice> tools_;
    edit::ViewPicture picture_;
    int zoom_ = 1;
    bool currentFrameOnly_ = false;
    bool showEdges_ = true;
    int edgePhase_ = 0;
    QBasicTimer edgeTimer_;  // 150 ms: the selection edges move
    QBasicTimer blinkTimer_; // 100 ms: the busy cursor blinks
    int busyBlinkCount_ = 0;

    // Free Scroll: the drag in progress.
    bool dragging_ = false;
    QPoint dragStartPoint_;
    QPoint dragStartScroll_;

    // Smooth scrolling: the steps still to take.
    QBasicTimer smoothTimer_;
    Qt::Orientation smoothOrientation_ = Qt::Vertical;
    int smoothStep_ = 0;
    int smoothStepsLeft_ = 0;
    int smoothRemainder_ = 0;
};

} // namespace quill::app
