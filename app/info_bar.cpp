/*
 * Draws the information bar's two items and builds the bar that holds them. Each item keeps the
 * last values it was given. A setter returns early when nothing differs; otherwise it asks for a
 * new layout, because sizeHint measures the current texts, and then for a repaint. texts() builds
 * the strings that paintEvent draws and sizeHint measures. InfoBar passes the view's values on to
 * its items and exposes the two zoom actions so they can be wired elsewhere.
 */
#include "app/info_bar.h"

#include <QPainter>

#include "app/icons.h"
#include "app/info_texts.h"
#include "app/qt_text.h"

namespace quill::app {

namespace {

QString sizeText(int width, int height) { return QStringLiteral("W: %1  H: %2").arg(width).arg(height); }

} // namespace

InfoBarItem::InfoBarItem(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void InfoBarItem::setFrame(int index, int count)
{
    // Equal values stop here, so repeated reports of the same frame cause neither a toolbar
    // relayout nor a repaint.
    if (index == index_ && count == count_)
        return;
    index_ = index;
    count_ = count;
    // The width hint depends on count_, so the toolbar must lay the item out again before it
    // repaints.
    updateGeometry();
    update();
}

void InfoBarItem::setImage(int width, int height, int colorMode, int zoom)
{
    if (width == width_ && height == height_ && colorMode == colorMode_ && zoom == zoom_)
        return;
    width_ = width;
    height_ = height;
    colorMode_ = colorMode;
    zoom_ = zoom;
    updateGeometry();
    update();
}

QStringList InfoBarItem::texts() const
{
    // The index is zero-based but shown one-based: index 0 of 5 frames reads "1/5".
    if (kind_ == Kind::Frame)
        return {QStringLiteral(":"), QStringLiteral("%1/%2").arg(index_ + 1).arg(count_)};
    return {sizeText(width_, height_), qtText(colorModeText(colorMode_)), qtText(zoomText(zoom_))};
}

QSize InfoBarItem::sizeHint() const
{
    const QFontMetrics m = fontMetrics();
    const int h = std::max(kGlyph, m.height()) + 4;
    // The count is measured in the index's place too: with 12 frames the width of ": 12/12" is
    // reserved, so the item keeps its width while frames are stepped through.
    if (kind_ == Kind::Frame)
        return QSize(m.horizontalAdvance(QStringLiteral(": %1/%1").arg(count_)) + kGlyph + 10, h);
    // The zoom part is as wide as its widest text, so it never jumps.
    int zoomWidth = 0;
    for (int z = -16; z <= 16; ++z)
        zoomWidth = std::max(zoomWidth, m.horizontalAdvance(qtText(zoomText(z))));
    return QSize(m.horizontalAdvance(sizeText(width_, height_)) + m.horizontalAdvance(qtText(colorModeText(colorMode_))) +
                     zoomWidth + 3 * kGlyph + 40,
                 h);
}

void InfoBarItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // The top edge that centres the 16-pixel glyph in the item's height.
    const int top = r.top() + (r.height() - kGlyph) / 2;
    auto glyph = [&](Glyph g, int x) { glyphIcon(g).paint(&p, QRect(x, top, kGlyph, kGlyph)); };
    auto text = [&](const QString& t, int x) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(x, r.top(), r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter, t);
        // Returns the x just past the drawn text, where the next part starts.
        return x + fontMetrics().horizontalAdvance(t);
    };
    if (kind_ == Kind::Frame) {
        // The film-strip glyph cycles with the index: frames 0, 1, 2, 3 add 0, 1, 2, 0 to
        // FramePhase0, and with no frames the offset is 0.
        glyph(Glyph(int(Glyph::FramePhase0) + (count_ > 0 ? index_ % 3 : 0)), r.left() + 4);
        text(QStringLiteral(":"), r.left() + kGlyph + 6);
        // The "index/count" part is right-aligned 4 pixels from the right edge and drawn with the
        // pen that text() set just above.
        p.drawText(r.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, texts()[1]);
        return;
    }
    const QStringList t = texts();
    int x = r.left() + 4;
    glyph(Glyph::ImageSize, x);
    x = text(t[0], x + kGlyph + 8) + 12;
    glyph(Glyph::ColorMode, x);
    x = text(t[1], x + kGlyph + 4) + 12;
    glyph(Glyph::Zoom, x);
    text(t[2], x + kGlyph + 4);
}

InfoBar::InfoBar(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    zoomIn_ = addAction(glyphIcon(Glyph::ZoomIn), tr("Zoom In"));
    zoomIn_->setToolTip(tr("Zoom In (Ctrl++)"));
    zoomOut_ = addAction(glyphIcon(Glyph::ZoomOut), tr("Zoom Out"));
    zoomOut_->setToolTip(tr("Zoom Out (Ctrl+-)"));
    addSeparator();
    frame_ = new InfoBarItem(InfoBarItem::Kind::Frame, this);
    frame_->setToolTip(tr("Current frame / frames"));
    addWidget(frame_);
    addSeparator();
    image_ = new InfoBarItem(InfoBarItem::Kind::Image, this);
    image_->setToolTip(tr("Width and height, colour mode and zoom of the current frame"));
    addWidget(image_);
}

void InfoBar::setImageInfo(int width, int height, int colorMode, int zoom, int frameIndex, int frameCount)
{
    image_->setImage(width, height, colorMode, zoom);
    setFrameInfo(frameIndex, frameCount);
}

void InfoBar::setFrameInfo(int index, int count) { frame_->setFrame(index, count); }

void InfoBar::setZoomEnabled(bool in, bool out)
{
    zoomIn_->setEnabled(in);
    zoomOut_->setEnabled(out);
}

} // namespace quill::app
