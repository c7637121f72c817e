// The document commands by name, and whether each applies now: what the
// desktop's menus and toolbars ask to enable their entries.
//
// Running a command is a call of its function (runImageCommand with its
// declaration, changeCanvas, crop, the document's frame-list operations, ...)
// with the values its dialog returned; this list only answers "enabled?".
// A new command adds one name here and one row to the table in commands.cpp.
#pragma once

#include "core/animated_document.h"

namespace quill::edit {

enum class Command {
    // Image
    ResizeImage,
    CanvasSize,
    Crop,
    FlipHorizontal,
    FlipVertical,
    Rotate90,
    Rotate180,
    Rotate270,
    RotateArbitrary,
    // Colors
    FullColor,
    Grayscale,
    Bitmap,
    IndexedColor,
    InvertColors,
    BrightnessContrast,
    Transparency,
    EditColorPalette,
    SaveColorPalette,
    // Filters
    Blur,
    BlurMore,
    Sharpen,
    SharpenMore,
    Emboss,
    // Edit
    Undo,
    Copy,
    Cut,
    Delete,
    Paste, // also needs an image on the clipboard, which only the front end knows
    SelectAll,
    SelectNone,
    SelectInverse,
    // Animation
    ExpandFrames,
    NewFrame,
    InsertFile,
    RemoveFrames,
    CreateDuplicates,
    LoopCount,
    StepForward,
    StepBackward,
    // Fills, colour census, text, drop shadow, frame optimization
    DefinePattern,
    UsePattern,
    UseColor,
    RemoveUnusedColors,
    CountColors,
    AddText,
    AddDropShadow,
    Optimize,
    // File
    Save,
    Close,
};

// Whether the command applies to the document now (its current frame for
// the commands that work on one): the menu entry's enabled state.
bool isEnabled(const AnimatedDocument& document, Command command);

} // namespace quill::edit
