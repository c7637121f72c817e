// The pictures of the toolbar and the information bar. The desktop's icon
// theme supplies the common ones (open, save, print, ...) where it has
// them; the rest, and all of them without a theme, are drawn here on a
// 16-unit grid at every size asked, so they stay sharp at any pixel ratio.
#pragma once

#include <QIcon>

namespace quill::app {

enum class Glyph {
    New,
    Open,
    Save,
    Print,
    Cut,
    Copy,
    Paste,
    Play,
    Stop,
    StepBackward,
    StepForward,
    MagicWand,
    RectSelection,
    FreeScroll,
    Zoom,
    Move,
    ZoomIn,
    ZoomOut,
    FramePhase0, // the frame indicator's three phases
    FramePhase1,
    FramePhase2,
    ImageSize,
    ColorMode,
};

QIcon glyphIcon(Glyph glyph);

} // namespace quill::app
