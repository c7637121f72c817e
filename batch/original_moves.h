// "Move Original": how a converted file's original goes into the trash
// without ever being deleted or overwritten.
//
//   a.gif  ->  a.gif.original                 before writing (set aside)
//   write a.gif (the output may take the original's name)
//   failure:  a.gif.original  ->  a.gif       (restored)
//   success:  a.gif (output)  ->  a.gif.new   (moved aside, when it took the name)
//             a.gif.original  ->  a.gif       (the original under its own name)
//             a.gif           ->  trash       (the trash remembers where it was)
//             a.gif.new       ->  a.gif
//
// The outputs are flushed to the disk (syncToDisk) before the original goes.
// Every rename refuses to replace a file that exists (renameNoReplace). When
// the outputs cannot be flushed, or no trash takes the original (none on that
// file system, or none at all), it stays under its own name and an output
// that took that name moves to the first free "-N" name instead; a Warning
// says so.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/result_code.h"

namespace quill::batch {

// "a.gif.original" and "a.gif.new".
std::filesystem::path setAsideName(const std::filesystem::path& original);
std::filesystem::path movedAsideName(const std::filesystem::path& original);

// Renames the original to its ".original" name. Reported (with an Error
// naming the file) when that name is taken or the rename fails.
ResultCode setOriginalAside(const std::filesystem::path& original);

// Renames the ".original" file back to the original's name (after a failed
// write). Reported, with an Error saying where the original is, when that
// cannot be done.
ResultCode restoreOriginal(const std::filesystem::path& original);

// After a successful write: the original back under its name and then into
// the trash, the output (in `outputs`, updated when it has to move) under the
// original's name when it took it. False when the original had to be kept
// (a Warning says where everything is).
bool trashOriginal(const std::filesystem::path& original, std::vector<std::filesystem::path>& outputs);

} // namespace quill::batch
