// Editing and saving the palette of an indexed picture.
#pragma once

#include <filesystem>
#include <vector>

#include "edit/command_result.h"
#include "edit/image_command.h"

namespace quill::edit {

// The palette the "Edit Color Palette..." and "Save Color Palette..."
// commands work on: the 2^bits entries of the current frame's image, else
// of its selection; empty when that picture is not a 4- or 8-bit one.
std::vector<PaletteEntry> currentPalette(const AnimatedDocument& document);

// "Edit Color Palette...", with the entries the dialog returned: the image
// and the selection are each replaced by a copy carrying them (pixels
// unchanged). "Edit Color Palette".
FrameCommand editPaletteCommand(std::vector<PaletteEntry> entries);

// "Save Color Palette...": writes currentPalette to the palette file (".pal"
// added when the name lacks it). No undo; a failed write is reported
// (Reported), a frame without an indexed picture refused.
CommandResult savePalette(const AnimatedDocument& document, const std::filesystem::path& file);

} // namespace quill::edit
