/*
 * Draws the toolbar and information-bar glyphs with QPainter and wraps them in QIcons. glyphIcon
 * first asks the desktop theme, using the theme name from themeName. A glyph with no name, or
 * whose name the theme lacks, is drawn by draw() into pixmaps of five sizes. Each pixmap scales
 * the 16-unit grid to its own size and draws with antialiasing, so the strokes are rendered at
 * that size rather than resampled. The helpers page, magnifier, triangle and arrowHead set the
 * painter's pen and brush themselves, and that state stays in effect for whatever a case draws
 * after them.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quill::app {

namespace {

// Shared outline and paper colours for the glyphs that have no colour of their own.
const QColor kInk(48, 52, 64);
const QColor kPaper(252, 252, 250);

// Every glyph is drawn on a 16 x 16 grid; the painter scales it.
void page(QPainter& p, const QRectF& r)
{
    // Draws a sheet whose top-right corner is cut 3 units on each side; the two lines below draw
    // the fold. Example: for QRectF(3.5, 1.5, 9, 13), right is 12.5, so the cut runs from (9.5,
    // 1.5) to (12.5, 4.5).
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 3, r.top()), QPointF(r.right() - 3, r.top() + 3));
    p.drawLine(QPointF(r.right() - 3, r.top() + 3), QPointF(r.right(), r.top() + 3));
}

void magnifier(QPainter& p, int sign)
{
    // A sign of 0 draws a plain lens, a negative sign adds a horizontal bar, and a positive sign
    // adds the vertical bar too. The handle is drawn first, so the filled lens covers its inner
    // end at (10, 10).
    p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14.2, 14.2));
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(QColor(220, 235, 255));
    p.drawEllipse(QPointF(6.5, 6.5), 5, 5);
    if (sign != 0) {
        p.setPen(QPen(kInk, 1.4));
        p.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
        if (sign > 0)
            p.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
    }
}

void triangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& fill)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    // The outline is the fill colour darkened, so each triangle carries an edge colour that
    // matches it.
    p.setPen(QPen(fill.darker(150), 1));
    p.setBrush(fill);
    p.drawPath(path);
}

void arrowHead(QPainter& p, QPointF tip, qreal dx, qreal dy)
{
    // A small filled head pointing along (dx, dy).
    const QPointF back(tip.x() - 2.6 * dx, tip.y() - 2.6 * dy);
    triangle(p, tip, back + QPointF(-2.2 * dy, 2.2 * dx), back + QPointF(2.2 * dy, -2.2 * dx), kInk);
}

void draw(QPainter& p, Glyph g)
{
    // Half-unit coordinates such as 1.5 put 1-unit strokes on pixel centres at the 16-pixel size.
    // Any drawing that follows a helper in the same case sets its own pen and brush again, because
    // the helper has changed them.
    switch (g) {
    case Glyph::New: page(p, QRectF(3.5, 1.5, 9, 13)); break;
    case Glyph::Open: {
        p.setPen(QPen(QColor(150, 110, 20), 1));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(1.5, 3.5, 11, 10));
        p.drawRect(QRectF(1.5, 2.5, 5, 1.5));
        QPainterPath flap;
        flap.moveTo(3.5, 6.5);
        flap.lineTo(15, 6.5);
        flap.lineTo(12.5, 13.5);
        flap.lineTo(1.5, 13.5);
        flap.closeSubpath();
        p.setBrush(QColor(252, 222, 120));
        p.drawPath(flap);
        break;
    }
    case Glyph::Save: {
        p.setPen(QPen(QColor(20, 50, 110), 1));
        p.setBrush(QColor(60, 110, 200));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(kPaper);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(QColor(200, 205, 215));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
        p.fillRect(QRectF(9.5, 10.5, 1.5, 3), QColor(20, 50, 110));
        break;
    }
    case Glyph::Print: {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(170, 175, 185));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        p.fillRect(QRectF(12, 8, 1.2, 1.2), QColor(60, 200, 60));
        break;
    }
    case Glyph::Cut: {
        p.setPen(QPen(kInk, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
        p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
        p.setPen(QPen(QColor(110, 115, 125), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6.2, 10), QPointF(11.5, 1.5));
        p.drawLine(QPointF(9.8, 10), QPointF(4.5, 1.5));
        break;
    }
    case Glyph::Copy:
        page(p, QRectF(1.5, 1.5, 8, 10));
        page(p, QRectF(6.5, 4.5, 8, 10));
        break;
    case Glyph::Paste: {
        p.setPen(QPen(QColor(110, 80, 40), 1));
        p.setBrush(QColor(190, 140, 80));
        p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
        p.setBrush(QColor(200, 200, 205));
        p.drawRect(QRectF(4, 1.5, 5, 2.5));
        page(p, QRectF(6.5, 6.5, 8, 8));
        break;
    }
    case Glyph::Play: triangle(p, QPointF(4, 2.5), QPointF(13.5, 8), QPointF(4, 13.5), QColor(60, 170, 70)); break;
    case Glyph::Stop:
        p.setPen(QPen(QColor(120, 30, 30), 1));
        p.setBrush(QColor(210, 60, 50));
        p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1, 1);
        break;
    case Glyph::StepBackward:
        p.fillRect(QRectF(2.5, 3, 2, 10), kInk);
        triangle(p, QPointF(13.5, 3), QPointF(5.5, 8), QPointF(13.5, 13), QColor(70, 120, 200));
        break;
    case Glyph::StepForward:
        triangle(p, QPointF(2.5, 3), QPointF(10.5, 8), QPointF(2.5, 13), QColor(70, 120, 200));
        p.fillRect(QRectF(11.5, 3, 2, 10), kInk);
        break;
    case Glyph::MagicWand: {
        p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(14, 14));
        p.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(8, 8));
        p.setPen(QPen(QColor(230, 170, 0), 1.2, Qt::SolidLine, Qt::RoundCap));
        // Six short sparkle strokes around (4, 4): four along the axes and two diagonals above,
        // each starting 0.8 or more units from the centre.
        for (auto [a, b] : {std::pair{QPointF(4, 0.8), QPointF(4, 2.6)}, {QPointF(4, 5.4), QPointF(4, 7.2)},
                            {QPointF(0.8, 4), QPointF(2.6, 4)}, {QPointF(5.4, 4), QPointF(7.2, 4)},
                            {QPointF(1.8, 1.8), QPointF(2.6, 2.6)}, {QPointF(6.2, 1.8), QPointF(5.4, 2.6)}})
            p.drawLine(a, b);
        break;
    }
    case Glyph::RectSelection: {
        QPen dashed(kInk, 1.2, Qt::CustomDashLine);
        // Dash lengths count in pen widths, so the dashes are 2 × 1.2 units long with gaps of 1.6
        // × 1.2 units.
        dashed.setDashPattern({2, 1.6});
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 3, 12, 10));
        break;
    }
    case Glyph::FreeScroll: {
        // An open hand: palm and four fingers, the thumb to the left.
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(250, 220, 190));
        QPainterPath hand;
        hand.addRoundedRect(QRectF(4, 7.5, 8.5, 7), 3, 3);
        // The fingers sit 2.1 units apart, and the middle two (i = 1 and 2) start one unit higher.
        // simplified() merges the overlapping palm, fingers and thumb into one outline, so their
        // inner edges are not stroked.
        for (int i = 0; i < 4; ++i)
            hand.addRoundedRect(QRectF(4.2 + i * 2.1, 2.5 - (i == 1 || i == 2 ? 1 : 0), 2, 7), 1, 1);
        hand.addRoundedRect(QRectF(1.2, 7, 4.5, 2), 1, 1);
        p.drawPath(hand.simplified());
        break;
    }
    case Glyph::Zoom: magnifier(p, 0); break;
    case Glyph::ZoomIn: magnifier(p, +1); break;
    case Glyph::ZoomOut: magnifier(p, -1); break;
    case Glyph::Move: {
        p.setPen(QPen(kInk, 1.3));
        p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
        arrowHead(p, QPointF(8, 0.8), 0, -1);
        arrowHead(p, QPointF(8, 15.2), 0, 1);
        arrowHead(p, QPointF(0.8, 8), -1, 0);
        arrowHead(p, QPointF(15.2, 8), 1, 0);
        break;
    }
    case Glyph::FramePhase0:
    case Glyph::FramePhase1:
    case Glyph::FramePhase2: {
        // A film strip of three frames, the current one lit.
        const int lit = int(g) - int(Glyph::FramePhase0);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRoundedRect(QRectF(0.5, 3, 15, 10), 1, 1);
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRectF(1.5 + i * 4.8, 5, 4, 6), i == lit ? QColor(255, 210, 80) : QColor(150, 160, 180));
        // Five sprocket holes, 3 units apart, along both the top and the bottom of the strip.
        for (int i = 0; i < 5; ++i) {
            p.fillRect(QRectF(1.5 + i * 3, 3.5, 1.5, 1), Qt::white);
            p.fillRect(QRectF(1.5 + i * 3, 11.5, 1.5, 1), Qt::white);
        }
        break;
    }
    case Glyph::ImageSize: {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(220, 235, 255));
        p.drawRect(QRectF(4.5, 4.5, 10, 10));
        p.drawLine(QPointF(4.5, 1.5), QPointF(14.5, 1.5));
        p.drawLine(QPointF(1.5, 4.5), QPointF(1.5, 14.5));
        arrowHead(p, QPointF(4.5, 1.5), -1, 0);
        arrowHead(p, QPointF(14.5, 1.5), 1, 0);
        arrowHead(p, QPointF(1.5, 4.5), 0, -1);
        arrowHead(p, QPointF(1.5, 14.5), 0, 1);
        break;
    }
    case Glyph::ColorMode: {
        p.setPen(Qt::NoPen);
        // Multiply darkens where the discs overlap, so the overlaps show mixed colours instead of
        // whichever disc was drawn last.
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.setBrush(QColor(255, 90, 90));
        p.drawEllipse(QPointF(5.5, 6), 4.2, 4.2);
        p.setBrush(QColor(90, 210, 90));
        p.drawEllipse(QPointF(10.5, 6), 4.2, 4.2);
        p.setBrush(QColor(90, 130, 255));
        p.drawEllipse(QPointF(8, 10.5), 4.2, 4.2);
        break;
    }
    }
}

QPixmap drawn(Glyph g, int side)
{
    QPixmap pixmap(side, side);
    // The pixmap starts transparent, so only the glyph's shapes are opaque. The scale maps the
    // grid onto side pixels; at side 24, 1 unit is 1.5 pixels.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 16.0, side / 16.0);
    draw(p, g);
    return pixmap;
}

const char* themeName(Glyph g)
{
    // Only the glyphs listed here can come from the theme. MagicWand, RectSelection, FreeScroll,
    // Zoom, Move, the frame phases, ImageSize and ColorMode get nullptr and are always drawn here.
    switch (g) {
    case Glyph::New: return "document-new";
    case Glyph::Open: return "document-open";
    case Glyph::Save: return "document-save";
    case Glyph::Print: return "document-print";
    case Glyph::Cut: return "edit-cut";
    case Glyph::Copy: return "edit-copy";
    case Glyph::Paste: return "edit-paste";
    case Glyph::Play: return "media-playback-start";
    case Glyph::Stop: return "media-playback-stop";
    case Glyph::StepBackward: return "media-skip-backward";
    case Glyph::StepForward: return "media-skip-forward";
    case Glyph::ZoomIn: return "zoom-in";
    case Glyph::ZoomOut: return "zoom-out";
    default: return nullptr;
    }
}

} // namespace

QIcon glyphIcon(Glyph g)
{
    // The desktop's own icon where its theme has one; ours otherwise.
    if (const char* name = themeName(g); name && QIcon::hasThemeIcon(QString::fromLatin1(name)))
        return QIcon::fromTheme(QString::fromLatin1(name));
    QIcon icon;
    // Giving several sizes lets QIcon pick the nearest drawn pixmap instead of scaling a single
    // one.
    for (int side : {16, 20, 24, 32, 48})
        icon.addPixmap(drawn(g, side));
    return icon;
}

} // namespace quill::app
