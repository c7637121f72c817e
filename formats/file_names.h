// File names of images: the format a name stands for, appended extensions,
// and the names of the extra files a multi-file save writes.
//
// Only the file-name part of a path is looked at, so a "." in a folder name
// never counts as an extension.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "formats/format_table.h"

namespace quill {

// The format of the text after the name's last "." (the whole name when it
// has none), compared with the table's extensions ignoring letter case:
// "PICTURE.BMP", "a.DiB" give Bmp, "x.JPEG" gives Jpeg, "readme" gives Unknown.
FormatCode formatFromName(const std::filesystem::path& path);

// Adds "." unless the path already ends in one, then the format's extension:
// "photo" and "photo." both become "photo.jpg". Unknown leaves the path as it is.
std::filesystem::path appendExtension(FormatCode code, const std::filesystem::path& path);

// The name of frame `number` of a multi-file save: the number right-aligned in
// four characters, inserted before the extension's "." (at the end without one):
//     anim.bmp, 1  ->  "anim   1.bmp"        anim.bmp, 12345  ->  "anim12345.bmp"
std::filesystem::path numberedFileName(const std::filesystem::path& path, int number);

// The first of "a-1.bmp", "a-2.bmp", ... (the suffix inserted like a frame
// number) that does not exist yet; none when even a million are taken.
std::optional<std::filesystem::path> unusedFileName(const std::filesystem::path& path);
// The same, with `taken` saying which names are taken (a batch adds the
// names it has already given out to those on the disk).
std::optional<std::filesystem::path> unusedFileName(const std::filesystem::path& path,
                                                    const std::function<bool(const std::filesystem::path&)>& taken);

// Whether anything (a file, a folder, even a dangling symbolic link) has that name.
bool nameIsTaken(const std::filesystem::path& path);

} // namespace quill
