// The open and save dialogs for image files, run through the host.
//
// Only code paths without a file name ask: a path handed in is never
// questioned. The host shows the dialog; this unit fixes its filters, the
// preselected entry, the folders it starts in ("File Dialog" settings) and
// the extension added to a saved name typed without one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/format_table.h"

namespace quill {

// Filter entries ("Display name | patterns") of the two dialogs.
const std::vector<std::string>& openDialogFilters();
const std::vector<std::string>& saveDialogFilters();

// Save-dialog filter index (1-based) of a format, 0 for formats without an
// entry. PICT and PCX swap places: the list reads BMP, GIF, PCX, PICT, TIFF,
// JPEG, PNG.
int saveFilterIndexOf(FormatCode code);
FormatCode formatOfSaveFilter(int filterIndex);

// Filter entries last chosen in this run (both start at the first entry).
struct FileDialogMemory {
    int openFilterIndex = 1;
    int saveFilterIndex = 1;
};
FileDialogMemory& fileDialogMemory();

// Runs the dialog. Opening starts in "Open Path" with the last open filter;
// saving starts in "Save Path" with the filter of `format` (the last save
// filter when it has none), and a chosen name without a known extension gets
// the extension of the chosen filter. The folder of a confirmed choice is
// stored back. An empty title leaves the host's own; the save dialog offers
// defaultName ("untitled" unless a document has a name). None when cancelled.
std::optional<std::vector<std::filesystem::path>> chooseImageFile(bool forOpening, FormatCode format,
                                                                  const std::string& title = {},
                                                                  bool allowMultiple = false,
                                                                  const std::string& defaultName = "untitled");

// For the paths that may come without a name: an empty `path` receives the
// name chosen in the dialog (BMP preselected when saving); a name already
// there is kept without asking. False when the user cancels.
bool chooseImageFileIfEmpty(std::filesystem::path& path, bool forOpening, const std::string& title = {});

} // namespace quill
