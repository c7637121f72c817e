// The program's picture, drawn rather than shipped: a framed picture over
// the transparency checkerboard with a quill across it. Used as the window
// icon and on the About box.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace quill::app {

// The picture at `side` logical pixels, at the screen's pixel ratio.
QPixmap appPicture(int side);
QIcon appIcon();

} // namespace quill::app
