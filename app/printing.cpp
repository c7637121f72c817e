/*
 * Prints a view's picture at 72 image pixels to the inch. printTarget scales the canvas by the
 * printer's logical resolution and centres it on the printable rectangle; printPicture asks the
 * renderer for only the part of that target that falls on the page and draws each band it delivers
 * in place.
 */
#include "app/printing.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include "edit/view_renderer.h"

namespace quill::app {

QRect printTarget(QSize canvas, int dpiX, int dpiY, const QRect& page)
{
    // The product is taken in 64 bits, so a large canvas at a high resolution cannot overflow
    // before the division by 72.
    const int width = int(int64_t(dpiX) * canvas.width() / 72);
    const int height = int(int64_t(dpiY) * canvas.height() / 72);
    return QRect(page.left() + (page.width() - width) / 2, page.top() + (page.height() - height) / 2, width, height);
}

bool printPicture(QPrinter& printer, const edit::ViewPicture& picture)
{
    if (picture.canvasWidth() <= 0 || picture.canvasHeight() <= 0)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The painter's origin is the printable area's corner.
    const QRect printable(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const QRect target = printTarget(QSize(picture.canvasWidth(), picture.canvasHeight()), printer.logicalDpiX(),
                                     printer.logicalDpiY(), printable);
    edit::RenderRequest request;
    request.picture = {target.width(), target.height()};
    // Only what lies on the page.
    const QRect visible = target.intersected(printable).translated(-target.topLeft());
    request.area = {visible.left(), visible.top(), visible.width(), visible.height()};
    request.checkerSquare = 0; // white behind what is transparent
    const bool drawn = edit::renderPicture(picture, request, [&](int top, int rows, const uint32_t* pixels) {
        const QImage band(reinterpret_cast<const uchar*>(pixels), request.area.width, rows, request.area.width * 4,
                          QImage::Format_RGB32);
        // Band rows count from the area's top, so the position adds the target corner, the area
        // offset and the band's top.
        painter.drawImage(target.topLeft() + QPoint(request.area.left, request.area.top + top), band);
    });
    painter.end();
    return drawn;
}

} // namespace quill::app
