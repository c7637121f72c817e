#include "cli/trash.h"

#include <dlfcn.h>
#include <gio/gio.h>

namespace quill::cli {

namespace {

// GLib is loaded on the first use of the trash, not when quill starts: most
// runs never trash anything, and loading it would cost every run.
struct Gio {
    decltype(&g_vfs_get_local) vfsGetLocal;
    decltype(&g_vfs_get_file_for_path) fileForPath;
    decltype(&g_file_trash) trash;
    decltype(&g_object_unref) unref;
    decltype(&g_error_free) freeError;
};

template <class Function> bool find(void* library, const char* name, Function& out)
{
    out = reinterpret_cast<Function>(::dlsym(library, name));
    return out != nullptr;
}

const Gio* loadGio()
{
    void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static Gio gio;
    if (find(library, "g_vfs_get_local", gio.vfsGetLocal) && find(library, "g_vfs_get_file_for_path", gio.fileForPath) &&
        find(library, "g_file_trash", gio.trash) && find(library, "g_object_unref", gio.unref) &&
        find(library, "g_error_free", gio.freeError))
        return &gio;
    return nullptr;
}

} // namespace

bool moveFileToTrash(const std::filesystem::path& path)
{
    static const Gio* const gio = loadGio();
    if (!gio)
        return false;
    // The local file system's own implementation: no VFS module is loaded
    // for a file named by a path.
    GFile* file = gio->fileForPath(gio->vfsGetLocal(), path.c_str());
    GError* error = nullptr;
    const bool trashed = gio->trash(file, nullptr, &error) != 0;
    if (error)
        gio->freeError(error);
    gio->unref(file);
    return trashed;
}

} // namespace quill::cli
