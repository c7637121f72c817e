/*
 * Handles image file names as strings. It finds a name's extension, maps that extension to a
 * format through formatInfo, appends a format's extension, inserts text before the extension, and
 * searches for a name not yet taken. Only '/' is treated as a separator, and extensions are
 * compared ignoring ASCII case.
 */
#include "formats/file_names.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace quill {

namespace {

// Position of the extension's "." in a path string, or npos when the file-name
// part has none.
size_t extensionDot(const std::string& path)
{
    // A dot before the last slash belongs to a folder, so "a.b/c" has no extension.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

bool equalIgnoringCase(const std::string& a, const char* b)
{
    size_t i = 0;
    // Characters are compared up to the shorter length, then both must end together: "PNG" matches
    // "png" but "pn" does not.
    for (; i < a.size() && b[i]; ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return i == a.size() && !b[i];
}

std::filesystem::path insertBeforeExtension(const std::filesystem::path& path, const std::string& text)
{
    std::string s = path.string();
    const size_t dot = extensionDot(s);
    // A name without an extension gets the text at its end; "shot.png" with "-2" becomes
    // "shot-2.png".
    s.insert(dot == std::string::npos ? s.size() : dot, text);
    return s;
}

} // namespace

FormatCode formatFromName(const std::filesystem::path& path)
{
    const std::string s = path.string();
    const size_t slash = s.find_last_of('/');
    const size_t dot = extensionDot(s);
    // Without a dot the whole file-name part is compared, so a file named just "gif" is taken as
    // GIF.
    const std::string ext =
        dot != std::string::npos ? s.substr(dot + 1) : (slash == std::string::npos ? s : s.substr(slash + 1));
    // Codes are scanned from 1 until formatInfo returns an entry whose code is Unknown, which ends
    // the table.
    for (int code = 1;; ++code) {
        const FormatInfo& info = formatInfo(FormatCode(code));
        if (info.code == FormatCode::Unknown)
            return FormatCode::Unknown;
        for (const char* candidate : info.extensions)
            if (candidate && equalIgnoringCase(ext, candidate))
                return info.code;
    }
}

std::filesystem::path appendExtension(FormatCode code, const std::filesystem::path& path)
{
    const char* ext = formatInfo(code).appendedExtension;
    if (!ext)
        return path;
    std::string s = path.string();
    // A trailing dot is reused: "a." and "a" both end in "." before the extension is added; an
    // existing extension is not removed.
    if (s.empty() || s.back() != '.')
        s += '.';
    return s + ext;
}

std::filesystem::path numberedFileName(const std::filesystem::path& path, int number)
{
    char text[16];
    // "%4d" pads to four characters with spaces, so 7 gives "   7".
    std::snprintf(text, sizeof text, "%4d", number);
    return insertBeforeExtension(path, text);
}

bool nameIsTaken(const std::filesystem::path& path)
{
    std::error_code ec;
    // symlink_status counts a dangling link as taken; a status error reports none or not_found,
    // and either counts as free.
    const auto type = std::filesystem::symlink_status(path, ec).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

std::optional<std::filesystem::path> unusedFileName(const std::filesystem::path& path,
                                                    const std::function<bool(const std::filesystem::path&)>& taken)
{
    // The suffixes "-1" up to "-1000000" are tried in order; none is returned if all are taken.
    for (int n = 1; n <= 1000000; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%d", n);
        auto candidate = insertBeforeExtension(path, suffix);
        if (!taken(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> unusedFileName(const std::filesystem::path& path)
{
    // The default check asks the file system through nameIsTaken.
    return unusedFileName(path, nameIsTaken);
}

} // namespace quill
