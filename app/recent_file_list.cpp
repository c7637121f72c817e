/*
 * Keeps the recent-file entries in memory and copies them to the numbered keys of the settings'
 * recent-file section. add and remove change only memory, so callers write afterwards. read
 * rebuilds the list from File1 up to the list's size, and displayName shortens a path for the
 * menu.
 */
#include "app/recent_file_list.h"

#include <algorithm>

namespace quill::app {

void RecentFileList::add(const std::string& path)
{
    if (size_ <= 0 || path.empty())
        return;
    // Erasing first moves a path that is already listed to the front instead of listing it twice.
    std::erase(entries_, path);
    entries_.insert(entries_.begin(), path);
    if (int(entries_.size()) > size_)
        entries_.resize(size_t(size_));
}

void RecentFileList::remove(int index)
{
    if (index >= 0 && index < int(entries_.size()))
        entries_.erase(entries_.begin() + index);
}

void RecentFileList::read(SettingsStore& store)
{
    entries_.clear();
    for (int i = 1; i <= size_; ++i) {
        std::string path = store.readString(settings::kRecentFileSection, settings::recentFileEntry(i));
        // Empty and repeated values are skipped and the gaps close up: File1 "a", File2 "", File3
        // "b" reads as a, b.
        if (!path.empty() && std::find(entries_.begin(), entries_.end(), path) == entries_.end())
            entries_.push_back(std::move(path));
    }
}

void RecentFileList::write(SettingsStore& store, int count) const
{
    const int kept = count < 0 ? int(entries_.size()) : std::min(count, int(entries_.size()));
    // Writes up to the larger of the size and the kept count and blanks the slots past kept, so
    // entries from a longer list do not come back on the next read.
    for (int i = 1; i <= std::max(size_, kept); ++i)
        store.writeString(settings::kRecentFileSection, settings::recentFileEntry(i),
                          i <= kept ? entries_[size_t(i - 1)] : std::string());
}

std::string RecentFileList::displayName(const std::string& path)
{
    if (int(path.size()) <= kDisplayLength)
        return path;
    const size_t nameStart = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
    const std::string name = path.substr(nameStart);
    if (int(name.size()) + 4 >= kDisplayLength)
        return name;
    // ".../" + the longest tail of whole components that fits.
    size_t cut = nameStart;
    // Each step adds one more folder to the tail while ".../" plus the tail stays within
    // kDisplayLength; cut > 1 stops before a leading "/".
    while (cut > 1) {
        const size_t previous = path.find_last_of('/', cut - 2);
        if (previous == std::string::npos || int(path.size() - previous - 1) + 4 > kDisplayLength)
            break;
        cut = previous + 1;
    }
    return ".../" + path.substr(cut);
}

} // namespace quill::app
