// The settings store on QSettings: organisation "Fernhook Software",
// application "Quillonaire", the per-user native store (on Linux an INI file
// under $XDG_CONFIG_HOME). Sections become groups, values keys.
#pragma once

#include <QSettings>

#include "core/settings.h"

namespace quill::app {

class QtSettingsStore final : public SettingsStore {
public:
    static constexpr const char* kOrganisation = "Fernhook Software";
    static constexpr const char* kApplication = "Quillonaire";

    QtSettingsStore();

    int32_t readInt(const std::string& section, const std::string& name, int32_t defaultValue) override;
    void writeInt(const std::string& section, const std::string& name, int32_t value) override;
    std::string readString(const std::string& section, const std::string& name,
                           const std::string& defaultValue = {}) override;
    void writeString(const std::string& section, const std::string& name, const std::string& value) override;

    // Raw access for values the toolkit stores itself (the bars' state).
    QVariant value(const std::string& section, const std::string& name) const;
    void setValue(const std::string& section, const std::string& name, const QVariant& value);
    void sync() { settings_.sync(); }

private:
    QSettings settings_;
};

} // namespace quill::app
