/*
 * Moves the batch converter's stored choices between a settings store and BatchSettings, one key
 * per field.
 */
#include "batch/batch_settings.h"

#include <system_error>

namespace quill::batch {

void BatchSettings::load(SettingsStore& settings)
{
    format = settings.read(settings::kBatchFormat);
    // Any stored value other than OriginalLocation's 1 means the common folder.
    destination = settings.read(settings::kBatchDestination) == int(Destination::OriginalLocation)
                      ? Destination::OriginalLocation
                      : Destination::CommonDirectory;
    moveOriginal = settings.read(settings::kBatchMoveOriginal) != 0;
    changeColorMode = settings.read(settings::kBatchChangeColorMode) != 0;
    colorMode = settings.read(settings::kBatchColorMode);
    commonDirectory = settings.read(settings::kBatchCommonDirectory);
    // If the current folder cannot be read, the error code leaves the path empty.
    if (commonDirectory.empty()) {
        std::error_code ec;
        commonDirectory = std::filesystem::current_path(ec);
    }
}

void BatchSettings::store(SettingsStore& settings) const
{
    settings.write(settings::kBatchFormat, format);
    settings.write(settings::kBatchDestination, int(destination));
    settings.write(settings::kBatchMoveOriginal, moveOriginal ? 1 : 0);
    settings.write(settings::kBatchChangeColorMode, changeColorMode ? 1 : 0);
    settings.write(settings::kBatchColorMode, colorMode);
    settings.write(settings::kBatchCommonDirectory, commonDirectory.string());
}

} // namespace quill::batch
