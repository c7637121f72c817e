// Copy, cut, delete and paste of the floating selection. The clipboard
// itself belongs to the front end (the desktop keeps its own copy of what it
// copied and talks to the system's): these take and give images.
#pragma once

#include "edit/command_result.h"
#include "edit/image_command.h"

namespace quill::edit {

// "Copy": the current frame's floating selection (shared, never changed);
// none without one.
ImageRef copySelection(const AnimatedDocument& document);

// "Cut" and "Delete": the selection is removed and its rectangle emptied.
// Cut hands the removed selection to `taken` (for the clipboard).
CommandResult cutSelection(AnimatedDocument& document, ImageRef* taken);
CommandResult deleteSelection(AnimatedDocument& document);

// "Paste", with the image from the clipboard, on the current frame: a
// selection there is merged into the image first (or becomes the image);
// the picture is matched to the image's mode (mapped with error diffusion
// onto an indexed image's palette, made 24-bit for a 24-bit image) and
// floats as the new selection, centred on where the old selection was, else
// on the image, else on the screen, the centre held inside the screen.
// "Paste".
FrameCommand pasteCommand(ImageRef pasted);

} // namespace quill::edit
