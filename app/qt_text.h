// Conversions between the engine's texts and paths and Qt's strings. Texts
// of the engine are UTF-8; paths keep the file system's own bytes.
#pragma once

#include <QFile>
#include <QString>

#include <filesystem>
#include <string_view>

namespace quill::app {

inline QString qtText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
inline QString qtPath(const std::filesystem::path& path) { return QFile::decodeName(path.native().c_str()); }
inline std::filesystem::path enginePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace quill::app
