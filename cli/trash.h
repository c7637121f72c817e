// The freedesktop.org trash, through GLib: the file moves into the trash of
// its file system (the home trash under $XDG_DATA_HOME, or the top folder's
// .Trash-UID), with the record the desktop's trash uses to put it back.
// Nothing is ever deleted: where no trash can take the file (or GLib is not
// installed) it stays.
#pragma once

#include <filesystem>

namespace quill::cli {

// True when the file is in the trash now.
bool moveFileToTrash(const std::filesystem::path& path);

} // namespace quill::cli
