// The batch converter's stored choices (settings section "Batch
// Conversion"): what the desktop's dialog starts from and stores on OK.
#pragma once

#include <filesystem>

#include "core/settings.h"

namespace quill::batch {

enum class Destination : int {
    OriginalLocation = 1, // each output beside its original
    CommonDirectory = 2,  // every output in one folder
};

struct BatchSettings {
    int format = settings::kBatchFormat.defaultValue; // index in batchTargets()
    Destination destination = Destination(settings::kBatchDestination.defaultValue);
    bool moveOriginal = settings::kBatchMoveOriginal.defaultValue != 0; // into the trash
    bool changeColorMode = settings::kBatchChangeColorMode.defaultValue != 0;
    int colorMode = settings::kBatchColorMode.defaultValue; // index in the list shown for the format
    std::filesystem::path commonDirectory;                  // empty when never stored: the current folder

    // Reads all six values (a missing folder becomes the current folder).
    void load(SettingsStore& settings);
    void store(SettingsStore& settings) const;
};

} // namespace quill::batch
