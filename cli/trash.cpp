#include "cli/trash.h"

#include <gio/gio.h>

namespace quill::cli {

bool moveFileToTrash(const std::filesystem::path& path)
{
    // The local file system's own implementation: no VFS module is loaded
    // for a file named by a path.
    GFile* file = g_vfs_get_file_for_path(g_vfs_get_local(), path.c_str());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error) != 0;
    if (error)
        g_error_free(error);
    g_object_unref(file);
    return trashed;
}

} // namespace quill::cli
