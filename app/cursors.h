// The view's cursors. Where the desktop has a standard shape (cross, hands,
// move, wait) that shape is used, so the program matches the cursor theme;
// the magnifiers and the magic wand are drawn here, antialiased at the
// screen's pixel ratio so that they stay crisp on high-density screens.
#pragma once

#include <QCursor>

namespace quill::app {

enum class ViewCursor {
    Arrow,         // no tool
    RectSelection, // Rectangular Selection
    MagicWand,
    ZoomIn,   // the Zoom tool
    ZoomOut,  // the Zoom tool with Ctrl held
    Hand,     // Free Scroll
    Grabbing, // Free Scroll while dragging
    Move,
    BusyOn, // the two phases of the blink over a busy frame
    BusyOff,
};

QCursor viewCursor(ViewCursor which);

} // namespace quill::app
