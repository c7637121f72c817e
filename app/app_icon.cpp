/*
 * Draws the program's picture with QPainter on a 64-unit grid scaled to the requested side, so one
 * drawing serves every size. appPicture paints it once at the screen's pixel ratio for use in
 * widgets. appIcon paints it at seven fixed pixel sizes and gathers them into one QIcon.
 */
#include "app/app_icon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace quill::app {

namespace {

void drawPicture(QPainter& p, qreal side)
{
    p.setRenderHint(QPainter::Antialiasing);
    // One unit of the 64-unit grid: for side 96, u is 1.5, so the card spans 84 by 72 pixels
    // starting at (6, 12).
    const qreal u = side / 64.0;
    const QRectF card(4 * u, 8 * u, 56 * u, 48 * u);
    // The card with its checkerboard.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 48, 72));
    p.drawRoundedRect(card.translated(1.5 * u, 2 * u), 6 * u, 6 * u);
    QPainterPath clip;
    clip.addRoundedRect(card, 6 * u, 6 * u);
    // The clip to the rounded card holds only until restore, so the frame and the quill drawn
    // afterwards may reach outside the card.
    p.save();
    p.setClipPath(clip);
    const qreal square = 8 * u;
    // Squares are 8 units wide, so 7 columns by 6 rows fill the 56 by 48 card exactly.
    for (int row = 0; row * square < card.height(); ++row)
        for (int col = 0; col * square < card.width(); ++col)
            p.fillRect(QRectF(card.left() + col * square, card.top() + row * square, square, square),
                       (row + col) % 2 ? QColor(255, 255, 255) : QColor(192, 192, 255));
    // A sunrise over hills, partly covering the checkerboard.
    QLinearGradient sky(card.topLeft(), card.bottomLeft());
    sky.setColorAt(0, QColor(70, 130, 220));
    sky.setColorAt(1, QColor(150, 200, 255));
    // The sky covers 62 percent of the card's width, which is 34.72 units, matching the 34.7 where
    // the hills end.
    p.fillRect(QRectF(card.left(), card.top(), card.width() * 0.62, card.height()), sky);
    p.setBrush(QColor(255, 200, 60));
    p.drawEllipse(QPointF(card.left() + 18 * u, card.top() + 16 * u), 7 * u, 7 * u);
    QPainterPath hills;
    hills.moveTo(card.left(), card.bottom());
    hills.lineTo(card.left(), card.top() + 34 * u);
    hills.quadTo(card.left() + 16 * u, card.top() + 22 * u, card.left() + 34.7 * u, card.top() + 32 * u);
    hills.lineTo(card.left() + 34.7 * u, card.bottom());
    hills.closeSubpath();
    p.setBrush(QColor(60, 150, 80));
    p.drawPath(hills);
    p.restore();
    p.setPen(QPen(QColor(40, 48, 72), 2 * u));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card, 6 * u, 6 * u);
    // The quill, from the lower left to the upper right.
    QPainterPath feather;
    feather.moveTo(22 * u, 58 * u);
    feather.cubicTo(30 * u, 40 * u, 44 * u, 14 * u, 62 * u, 2 * u);
    feather.cubicTo(58 * u, 20 * u, 44 * u, 40 * u, 22 * u, 58 * u);
    p.setPen(QPen(QColor(90, 60, 20), 1.2 * u));
    p.setBrush(QColor(250, 245, 230));
    p.drawPath(feather);
    p.setPen(QPen(QColor(90, 60, 20), 1.6 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20 * u, 61 * u), QPointF(52 * u, 14 * u));
}

} // namespace

QPixmap appPicture(int side)
{
    // The ratio is never below 1. At ratio 2 a 96-pixel picture becomes 192 by 192 device pixels,
    // while the painter still draws in 96 logical units.
    const qreal ratio = qMax<qreal>(1.0, qGuiApp->devicePixelRatio());
    QPixmap pixmap(int(side * ratio), int(side * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    drawPicture(p, side);
    return pixmap;
}

QIcon appIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        drawPicture(p, side);
        // The painter must finish before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace quill::app
