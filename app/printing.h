// Printing a view's picture: 72 image pixels to the inch, centred on the
// printable part of the page, on white; drawn by the same renderer as the
// screen, in bands of 128 rows.
#pragma once

#include <QRect>

class QPrinter;

namespace quill::edit {
class ViewPicture;
}

namespace quill::app {

// Where a canvas of this size goes on a page with this printable rectangle
// (device pixels) at this resolution: (dpi x side / 72) device pixels each
// way, centred.
//     144 x 72 pixels at 600 dpi: 1200 x 600 device pixels, 2 x 1 inches
QRect printTarget(QSize canvas, int dpiX, int dpiY, const QRect& page);

// Prints the picture on one page; false when there is nothing to print or
// the printer could not start.
bool printPicture(QPrinter& printer, const edit::ViewPicture& picture);

} // namespace quill::app
