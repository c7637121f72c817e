/*
 * Finds the desktop program's settings module, either beside the quill executable or in
 * QUILL_MODULE_DIR one folder above it, loads it with dlopen and wraps the store it opens. The
 * wrapper passes each read to the stored settings unless this run has already written that key.
 * All writes stay in a memory layer, so the desktop's stored settings are only ever read.
 */
#include "cli/desktop_settings.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace quill::cli {

namespace {

constexpr const char* kModuleName = "quill_desktop_settings.so";

// Reads from the desktop's store what this run has not written itself.
class ReadOnlySettings final : public SettingsStore {
public:
    explicit ReadOnlySettings(std::unique_ptr<SettingsStore> stored) : stored_(std::move(stored)) {}

    int32_t readInt(const std::string& section, const std::string& name, int32_t defaultValue) override
    {
        // A key written during the run hides the stored one. For example, after writeInt(s, n, 5),
        // readInt(s, n, 0) gives 5 whatever the store holds.
        return written_.contains(section, name) ? written_.readInt(section, name, defaultValue)
                                                : stored_->readInt(section, name, defaultValue);
    }
    void writeInt(const std::string& section, const std::string& name, int32_t value) override
    {
        written_.writeInt(section, name, value);
    }
    std::string readString(const std::string& section, const std::string& name,
                           const std::string& defaultValue) override
    {
        return written_.contains(section, name) ? written_.readString(section, name, defaultValue)
                                                : stored_->readString(section, name, defaultValue);
    }
    void writeString(const std::string& section, const std::string& name, const std::string& value) override
    {
        written_.writeString(section, name, value);
    }

private:
    std::unique_ptr<SettingsStore> stored_;
    MemorySettings written_;
};

// Returns the folder of the running executable, taken from /proc/self/exe. When the link cannot be
// read it returns an empty path, which makes the candidates below relative to the working
// directory.
std::filesystem::path programFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

} // namespace

std::unique_ptr<SettingsStore> openDesktopSettings(std::string& why)
{
    const std::filesystem::path folder = programFolder();
    const std::filesystem::path candidates[] = {folder / kModuleName,
                                                folder.parent_path() / QUILL_MODULE_DIR / kModuleName};
    // The first candidate that exists decides: a failure to load or open it returns the reason
    // without trying the other candidate.
    for (const auto& module : candidates) {
        if (!std::filesystem::exists(module))
            continue;
        // Loaded once for the run and never closed: the store's code lives in it.
        void* library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            why = ::dlerror();
            return nullptr;
        }
        using Open = SettingsStore* (*)();
        const auto open = reinterpret_cast<Open>(::dlsym(library, "quillOpenDesktopSettings"));
        if (!open) {
            why = module.string() + " is not the desktop program's settings module";
            return nullptr;
        }
        // The raw store returned by the module's entry point is owned from here on, beneath the
        // layer that keeps this run's writes.
        return std::make_unique<ReadOnlySettings>(std::unique_ptr<SettingsStore>(open()));
    }
    why = "this quill was built without the desktop program (no " + std::string(kModuleName) + ")";
    return nullptr;
}

} // namespace quill::cli
