/*
 * Puts the program's SettingsStore interface on one QSettings object in the per-user native store.
 * Section and name are joined as "section/name", so each section becomes a group. Typed reads
 * return the caller's default when the key is absent or cannot be used. value and setValue go
 * through the same keys, so values the toolkit stores itself sit beside the typed ones.
 */
#include "app/qt_settings.h"

namespace quill::app {

namespace {
QString keyOf(const std::string& section, const std::string& name)
{
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(name);
}
} // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kOrganisation),
                QString::fromLatin1(kApplication))
{
}

int32_t QtSettingsStore::readInt(const std::string& section, const std::string& name, int32_t defaultValue)
{
    const QVariant v = settings_.value(keyOf(section, name));
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // A value that is not a 32-bit number counts as absent.
    if (!v.isValid() || !ok || n < INT32_MIN || n > UINT32_MAX)
        return defaultValue;
    return int32_t(uint32_t(n));
}

void QtSettingsStore::writeInt(const std::string& section, const std::string& name, int32_t value)
{
    settings_.setValue(keyOf(section, name), value);
}

std::string QtSettingsStore::readString(const std::string& section, const std::string& name,
                                        const std::string& defaultValue)
{
    const QVariant v = settings_.value(keyOf(section, name));
    // Any stored value that QVariant can turn into text is returned; only an absent key gives the
    // default.
    return v.isValid() ? v.toString().toStdString() : defaultValue;
}

void QtSettingsStore::writeString(const std::string& section, const std::string& name, const std::string& value)
{
    settings_.setValue(keyOf(section, name), QString::fromStdString(value));
}

QVariant QtSettingsStore::value(const std::string& section, const std::string& name) const
{
    return settings_.value(keyOf(section, name));
}

void QtSettingsStore::setValue(const std::string& section, const std::string& name, const QVariant& value)
{
    settings_.setValue(keyOf(section, name), value);
}

} // namespace quill::app
