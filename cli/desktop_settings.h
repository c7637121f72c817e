// `--use-settings`: the desktop program's stored settings, read as the
// desktop reads them and never written. What a run chooses stays in the run,
// so a script cannot change the desktop's choices behind the user's back.
//
// The store comes from a module of the desktop program
// (quill_desktop_settings.so), loaded only when asked for: beside quill in a
// build tree, in LIBDIR/quill once installed.
#pragma once

#include <memory>
#include <string>

#include "core/settings.h"

namespace quill::cli {

// The stored settings under a layer that keeps this run's writes in memory;
// null with the reason when the module cannot be loaded (a quill built
// without the desktop program, or a module missing).
std::unique_ptr<SettingsStore> openDesktopSettings(std::string& why);

} // namespace quill::cli
