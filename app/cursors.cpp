#include "app/cursors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quill::app {

namespace {

constexpr int kSide = 32; // logical size of a drawn cursor

// A transparent canvas of kSide x kSide logical pixels at the screen's ratio.
QPixmap canvas()
{
    const qreal ratio = qMax<qreal>(1.0, qGuiApp->devicePixelRatio());
    QPixmap pixmap(int(kSide * ratio), int(kSide * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A magnifier: white lens with a dark rim, a handle to the lower right, and
// a plus or minus in the lens. Hot spot: the lens centre.
QCursor magnifier(bool plus)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(11.5, 11.5);
    // The handle, outlined in white so it shows on dark pictures.
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 18), QPointF(27, 27));
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 18), QPointF(27, 27));
    // The lens.
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 9.5, 9.5);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(centre, 8, 8);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(7.5, 11.5), QPointF(15.5, 11.5));
    if (plus)
        p.drawLine(QPointF(11.5, 7.5), QPointF(11.5, 15.5));
    p.end();
    return QCursor(pixmap, 11, 11);
}

// A wand from the lower right to a sparkle at the upper left (the hot spot).
QCursor magicWand()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 9), QPointF(27, 27));
    p.setPen(QPen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 9), QPointF(27, 27));
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(9, 9), QPointF(13, 13));
    // The sparkle: four rays around the hot spot.
    QPainterPath star;
    star.moveTo(4, 0.5);
    star.lineTo(5.2, 2.8);
    star.lineTo(7.5, 4);
    star.lineTo(5.2, 5.2);
    star.lineTo(4, 7.5);
    star.lineTo(2.8, 5.2);
    star.lineTo(0.5, 4);
    star.lineTo(2.8, 2.8);
    star.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(star);
    p.end();
    return QCursor(pixmap, 4, 4);
}

} // namespace

QCursor viewCursor(ViewCursor which)
{
    switch (which) {
    case ViewCursor::Arrow: return QCursor(Qt::ArrowCursor);
    case ViewCursor::RectSelection: return QCursor(Qt::CrossCursor);
    case ViewCursor::MagicWand: {
        static const QCursor wand = magicWand();
        return wand;
    }
    case ViewCursor::ZoomIn: {
        static const QCursor in = magnifier(true);
        return in;
    }
    case ViewCursor::ZoomOut: {
        static const QCursor out = magnifier(false);
        return out;
    }
    case ViewCursor::Hand: return QCursor(Qt::OpenHandCursor);
    case ViewCursor::Grabbing: return QCursor(Qt::ClosedHandCursor);
    case ViewCursor::Move: return QCursor(Qt::SizeAllCursor);
    case ViewCursor::BusyOn: return QCursor(Qt::WaitCursor);
    case ViewCursor::BusyOff: return QCursor(Qt::ForbiddenCursor);
    }
    return QCursor(Qt::ArrowCursor);
}

} // namespace quill::app
