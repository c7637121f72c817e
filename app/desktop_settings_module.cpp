// The desktop program's settings store as a module of its own, which the
// command line loads only for `quill --use-settings`: every other run of
// quill starts without loading Qt.
#include "app/qt_settings.h"

extern "C" __attribute__((visibility("default"))) quill::SettingsStore* quillOpenDesktopSettings()
{
    return new quill::app::QtSettingsStore();
}
