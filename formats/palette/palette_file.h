// Palette files: the RIFF "PAL " layout (".pal"), read and written, and the
// file dialogs that choose them.
#pragma once

#include <filesystem>
#include <optional>

#include "core/file_stream.h"
#include "core/raster_image.h"
#include "core/result_code.h"
#include "processing/palette_table.h"

namespace quill {

// Reads a palette from the start of a stream. Every header field is checked
// (tags, version 0x0300, at most 256 entries, the two chunk sizes agreeing
// with the count) and a file too short for its entries is refused; false on
// any failure, with out untouched.
bool readPalette(FileStream& stream, PaletteTable& out);

// Whether a file name ends in ".pal", letter case ignored.
bool hasPaletteExtension(const std::filesystem::path& path);

// Reads a palette file. Names not ending in ".pal" are refused whatever they
// hold. All failures are the same silent false.
bool readPaletteFile(const std::filesystem::path& path, PaletteTable& out);

// Writes count (0 ... 256) entries as a palette file body.
void writePalette(FileStream& stream, const PaletteEntry* entries, int count);

// The name a palette is saved under: a name not ending in ".pal" (letter case
// ignored) gets "pal", after a "." unless it already ends in one:
// "sky" and "sky." become "sky.pal".
std::filesystem::path paletteFileName(const std::filesystem::path& chosen);

// Writes the file at exactly that path, replacing it in one step. Internal
// for a count outside 0 ... 256; write failures are posted and give Reported.
ResultCode writePaletteFile(const std::filesystem::path& path, const PaletteEntry* entries, int count);

// The palette file dialog through the host: "Load Palette" (palette and all
// files; starts in the "Load Directory" setting) or "Save Palette" (palette
// files; starts in "Save Directory"), default name "untitled". The folder of
// a confirmed choice is stored under the matching setting. None on cancel.
std::optional<std::filesystem::path> ChoosePaletteFile(bool loading);

// Asks for a palette file and reads it; false on cancel or any failure.
bool LoadPaletteFile(PaletteTable& out);

// Asks for a name (the ".pal" rule applied) and writes the palette; false on
// cancel or a failed write (which is reported).
bool SavePaletteFile(const PaletteEntry* entries, int count);

} // namespace quill
