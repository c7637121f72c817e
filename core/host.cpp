/*
 * Backs MemorySettings with two maps keyed by section and name and gives HeadlessHost its prompt
 * answers. It also holds the process's current host, falling back to a library-owned HeadlessHost
 * while none is set.
 */
#include "core/host.h"


namespace quill {

int32_t MemorySettings::readInt(const std::string& section, const std::string& name, int32_t defaultValue)
{
    // Integers and strings live in separate maps, so a string stored under the same section and
    // name is not seen here and the default comes back.
    auto it = ints_.find({section, name});
    return it == ints_.end() ? defaultValue : it->second;
}

void MemorySettings::writeInt(const std::string& section, const std::string& name, int32_t value)
{
    ints_[{section, name}] = value;
}

std::string MemorySettings::readString(const std::string& section, const std::string& name,
                                       const std::string& defaultValue)
{
    auto it = strings_.find({section, name});
    return it == strings_.end() ? defaultValue : it->second;
}

void MemorySettings::writeString(const std::string& section, const std::string& name, const std::string& value)
{
    strings_[{section, name}] = value;
}

bool MemorySettings::contains(const std::string& section, const std::string& name) const
{
    return ints_.count({section, name}) || strings_.count({section, name});
}

bool HeadlessHost::editOptions(OptionsPrompt& prompt)
{
    // Loads the stored values and reports the dialog as confirmed, without storing anything back.
    prompt.load(settings());
    return true;
}

MessageBoxAnswer HeadlessHost::messageBox(const std::string&, const std::string& text, MessageBoxButtons buttons)
{
    messages_.push_back(text);
    // The caption is dropped and the text kept; a yes/no question is answered No, anything else
    // Ok.
    return buttons == MessageBoxButtons::YesNo ? MessageBoxAnswer::No : MessageBoxAnswer::Ok;
}

bool HeadlessHost::moveToTrash(const std::filesystem::path& path)
{
    // Without a desktop there is no trash: a plain removal would lose the file,
    // so the headless host refuses and the caller keeps the original.
    (void)path;
    return false;
}

namespace {
HeadlessHost& builtInHost()
{
    // Constructed on the first call and kept for the rest of the process.
    static HeadlessHost host;
    return host;
}
Host* g_host = nullptr;
} // namespace

Host& currentHost() { return g_host ? *g_host : builtInHost(); }

void setCurrentHost(Host* host) { g_host = host; }

} // namespace quill
