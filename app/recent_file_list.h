// The recent-file list: the files last opened or saved, most recent first,
// kept in the settings' "Recent File List" section as "File1" ... "FileN".
// Its size is the "MRU File List" count (0: no list at all).
#pragma once

#include <string>
#include <vector>

#include "core/settings.h"

namespace quill::app {

class RecentFileList {
public:
    static constexpr int kDisplayLength = 30; // characters of a menu entry's path

    explicit RecentFileList(int size) : size_(size) {}

    int size() const { return size_; }
    // Entries, most recent first; never more than size().
    const std::vector<std::string>& entries() const { return entries_; }
    bool hasEntries() const { return !entries_.empty(); }

    // Puts the path first (moving it up when listed already) and drops the
    // oldest entry beyond the size.
    void add(const std::string& path);
    void remove(int index);
    void clear() { entries_.clear(); }

    // Reads "File1" ... "FileN" (empty values end nothing: they are skipped).
    void read(SettingsStore& store);
    // Writes the first `count` entries (all when negative) as "File1" ...
    // and empties the other values of the list's size.
    void write(SettingsStore& store, int count = -1) const;

    // What the menu shows of a path: the whole path when it is short, else
    // ".../" and as many trailing folders and the name as fit in 30
    // characters (the name alone when even that is longer).
    static std::string displayName(const std::string& path);

private:
    int size_;
    std::vector<std::string> entries_;
};

} // namespace quill::app
