/*
 * Builds the main window's status bar from a message label and three permanent panes: a progress
 * bar and two point panes for the position and the colour under the pointer. The progress methods
 * drive the label and the bar during a long operation and repaint at once. showPointInfo and
 * clearPointInfo update both point panes together. Each pane keeps its values, skips updates that
 * change nothing, and draws either its value or an embossed placeholder.
 */
#include "app/status_bar.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include "app/info_texts.h"
#include "app/qt_text.h"

namespace quill::app {

namespace {

// The second colour of a transparent swatch's checkerboard, alternating with white.
const QColor kCheckerBlue(192, 192, 255);

// Text drawn raised from the bar: light one pixel right and down, then dark.
void drawEmbossed(QPainter& p, const QRect& r, const QString& text, const QPalette& palette)
{
    p.setPen(palette.color(QPalette::Light));
    p.drawText(r.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.setPen(palette.color(QPalette::Dark));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace

ProgressPane::ProgressPane(QWidget* parent) : QWidget(parent) {}

// The width is kSteps pixels, matching the fixed width the status bar gives the pane.
QSize ProgressPane::sizeHint() const { return QSize(kSteps, fontMetrics().height()); }

void ProgressPane::setValue(int value)
{
    // Any negative value becomes -1, which hides the bar; values above kSteps are held to kSteps.
    value = value < 0 ? -1 : std::min(value, kSteps);
    if (value == value_)
        return;
    value_ = value;
    update();
}

void ProgressPane::paintEvent(QPaintEvent*)
{
    if (value_ < 0)
        return;
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    // value_ equal to kSteps fills the whole inner width; smaller values fill a share of it,
    // rounded down.
    const int done = r.width() * value_ / kSteps;
    p.fillRect(QRect(r.left(), r.top(), done, r.height()), palette().color(QPalette::Active, QPalette::Highlight));
    p.fillRect(QRect(r.left() + done, r.top(), r.width() - done, r.height()),
               palette().color(QPalette::Inactive, QPalette::Mid));
}

PointPane::PointPane(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {}

QSize PointPane::sizeHint() const
{
    // Sized for the widest values, 65535 x 65535 or 255, 255, 255, so the fixed width fits any
    // real value; the extra 19 or 25 pixels hold the crosshair or the swatch and the margins.
    const QString widest = kind_ == Kind::Position ? qtText(positionText(65535, 65535)) : qtText(colorText(255, 255, 255));
    return QSize(fontMetrics().horizontalAdvance(widest) + (kind_ == Kind::Position ? 19 : 25),
                 std::max(fontMetrics().height(), 12));
}

void PointPane::setPosition(int x, int y)
{
    if (x == a_ && y == b_)
        return;
    a_ = x;
    b_ = y;
    update();
}

void PointPane::setColour(int red, int green, int blue, int opacity)
{
    if (red == a_ && green == b_ && blue == c_ && opacity == opacity_)
        return;
    a_ = red;
    b_ = green;
    c_ = blue;
    opacity_ = opacity;
    update();
}

void PointPane::clear()
{
    // -1 in every field makes hasValue false and gives the colour swatch its empty frame.
    a_ = b_ = c_ = opacity_ = -1;
    update();
}

bool PointPane::hasValue() const
{
    if (kind_ == Kind::Position)
        return a_ >= 0 && b_ >= 0;
    // The numbers only for a colour that shows: some opacity, channels in range.
    auto channel = [](int v) { return v >= 0 && v <= 255; };
    // A fully transparent colour (opacity 0) shows the placeholder text, while paintEvent still
    // draws its checkerboard swatch.
    return channel(a_) && channel(b_) && channel(c_) && opacity_ >= 1 && opacity_ <= 255;
}

QString PointPane::text() const
{
    if (kind_ == Kind::Position)
        return hasValue() ? qtText(positionText(a_, b_)) : QStringLiteral(": X, Y");
    return hasValue() ? qtText(colorText(a_, b_, c_)) : QStringLiteral(": R, G, B");
}

void PointPane::drawCrosshair(QPainter& p, QPoint at, const QColor& colour) const
{
    // Two dotted lines through the centre of a 9 x 9 cell, with the dots
    // one in from each end.
    p.setPen(colour);
    for (int i = 0; i <= 8; i += 2) {
        p.drawPoint(at + QPoint(i, 4));
        p.drawPoint(at + QPoint(4, i));
    }
    for (QPoint d : {QPoint(1, 4), QPoint(4, 1), QPoint(7, 4), QPoint(4, 7)})
        p.drawPoint(at + d);
}

void PointPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const int middle = r.top() + r.height() / 2;
    const bool value = hasValue();
    const QRect textRect(r.left() + 15 + (kind_ == Kind::Colour ? 2 : 0), r.top(), r.width(), r.height());
    if (kind_ == Kind::Position) {
        // middle - 4 centres the 9 x 9 cell, putting its row 4 on the middle line.
        const QPoint at(r.left() + 3, middle - 4);
        if (value) {
            drawCrosshair(p, at, palette().color(QPalette::WindowText));
        } else {
            // Without a value the crosshair is embossed like the text: light one pixel down and
            // right, then dark over it.
            drawCrosshair(p, at + QPoint(1, 1), palette().color(QPalette::Light));
            drawCrosshair(p, at, palette().color(QPalette::Dark));
        }
    } else {
        const QRect swatch(r.left() + 3, middle - 5, 10, 10);
        // This is looser than hasValue: a non-negative red and opacity are enough for a swatch, so
        // opacity 0 still gets its checkerboard.
        const bool shown = a_ >= 0 && opacity_ >= 0;
        if (shown) {
            p.setPen(Qt::black);
            p.setBrush(Qt::NoBrush);
            // Shrinking by one pixel keeps the outline inside the 10 x 10 swatch, because a
            // one-pixel pen covers one pixel more to the right and bottom.
            p.drawRect(swatch.adjusted(0, 0, -1, -1));
            const QRect inside = swatch.adjusted(1, 1, -1, -1);
            if (opacity_ != 0) {
                p.fillRect(inside, QColor(a_, b_, c_));
            } else {
                // Transparent: a checkerboard of 4 x 4 blocks.
                for (int y = 0; y < inside.height(); y += 4)
                    for (int x = 0; x < inside.width(); x += 4)
                        p.fillRect(QRect(inside.left() + x, inside.top() + y, 4, 4).intersected(inside),
                                   ((x / 4 + y / 4) & 1) ? Qt::white : kCheckerBlue);
            }
        } else {
            p.setPen(palette().color(QPalette::Dark));
            p.drawRect(swatch.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::Light));
            p.drawRect(swatch.adjusted(1, 1, -2, -2));
        }
    }
    if (value) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    } else {
        drawEmbossed(p, textRect, text(), palette());
    }
}

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent)
{
    message_ = new QLabel(tr("Ready"), this);
    // A minimum width of 1 lets a long caption be cut instead of widening the label against the
    // permanent panes.
    message_->setMinimumWidth(1);
    progress_ = new ProgressPane(this);
    progress_->setFixedWidth(ProgressPane::kSteps);
    position_ = new PointPane(PointPane::Kind::Position, this);
    colour_ = new PointPane(PointPane::Kind::Colour, this);
    // Fixed widths taken from the widest values keep the panes from shifting as the numbers
    // change.
    position_->setFixedWidth(position_->sizeHint().width());
    colour_->setFixedWidth(colour_->sizeHint().width());
    addWidget(message_, 1);
    addPermanentWidget(progress_);
    addPermanentWidget(position_);
    addPermanentWidget(colour_);
}

// A temporary message shown with showMessage comes before the label's own text.
QString CStatusBar::messageText() const { return currentMessage().isEmpty() ? message_->text() : currentMessage(); }

void CStatusBar::showPointInfo(int x, int y, int red, int green, int blue, int opacity)
{
    hasPointInfo_ = true;
    position_->setPosition(x, y);
    colour_->setColour(red, green, blue, opacity);
}

void CStatusBar::clearPointInfo()
{
    if (!hasPointInfo_)
        return;
    hasPointInfo_ = false;
    position_->clear();
    colour_->clear();
}

void CStatusBar::progressShow(const QString& caption)
{
    progress_->setValue(0);
    progressText(caption);
}

void CStatusBar::progressText(const QString& caption)
{
    // Any temporary message is cleared first, since it would otherwise cover the caption.
    clearMessage();
    message_->setText(caption);
    // The caption must show while the operation keeps the event loop busy.
    message_->repaint();
}

void CStatusBar::progressSet(int percent)
{
    const int before = progress_->value();
    // The percentage is held to 0..100 and then scaled to steps, so 150 fills the whole bar.
    progress_->setValue(std::clamp(percent, 0, 100) * ProgressPane::kSteps / 100);
    // Repainting only when the step changes keeps repeated calls with the same value cheap.
    if (progress_->value() != before)
        progress_->repaint();
}

void CStatusBar::progressHide()
{
    // -1 hides the bar, and the label goes back to "Ready".
    progress_->setValue(-1);
    message_->setText(tr("Ready"));
}

} // namespace quill::app
