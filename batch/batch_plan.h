// What a batch conversion is asked to do, and the names of every file it
// will write, decided before the first file is converted.
//
// Deciding the names first is what lets several files be converted at once
// (`quill convert -j N`) with the same names as one after the other: each
// output name, its numbered frame names and any "-N" form are given out
// once, in run order, and no two conversions ever race for a name.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "batch/batch_settings.h"
#include "batch/batch_targets.h"
#include "batch/color_mode_change.h"
#include "core/result_code.h"
#include "formats/image_file.h"

namespace quill::batch {

enum class ListOrder {
    LastToFirst, // the desktop's list is taken from its last entry to its first
    AsGiven,     // the command line's files in the order given
};

struct BatchRequest {
    std::vector<std::filesystem::path> files;
    const BatchTarget* target = &batchTargets()[0];
    Destination destination = Destination::OriginalLocation;
    std::filesystem::path commonDirectory; // Destination::CommonDirectory
    bool moveOriginal = false;             // into the trash once converted
    std::optional<ColorModeChange> colorMode;
    // What happens to an output name that exists: NewName picks "a-1.bmp",
    // Replace replaces it, Refuse fails that file. Names given to earlier
    // files of the same run are never reused, whatever the mode.
    OverwriteMode overwrite = OverwriteMode::NewName;
    ListOrder order = ListOrder::LastToFirst;
};

struct PlannedFile {
    std::filesystem::path input;
    std::filesystem::path output;               // the name asked for, before numbering
    std::vector<std::filesystem::path> targets; // the name of each file it writes
    ResultCode refused = ResultCode::Ok;        // Exists: an output name is taken (Refuse)
};

// The desktop's run from the stored choices ("Batch Conversion", and for
// the colour mode "Bitmap Option" or "Index Color Option"): the list taken
// from last to first, taken names made unique. A "Load From File" palette is
// asked for and read now, once for the run (unless the dither is the
// pattern, which needs none): Aborted when the file dialog is cancelled,
// Reported (with an Error) when the file cannot be read; then nothing runs.
// Internal for a stored format or colour mode outside its list.
ResultCode requestFromSettings(const BatchSettings& settings, SettingsStore& store,
                               std::vector<std::filesystem::path> files, BatchRequest& out);

// Where the output of an input goes: beside it or in the common folder,
// its extension (everything after the file name's last ".", if any) replaced
// by the target's: "pics/a.bmp" to GIF is "pics/a.gif", "notes" "notes.gif".
std::filesystem::path outputNameFor(const BatchRequest& request, const std::filesystem::path& input);

// The files in run order with their names. A file's own original counts as
// free when originals are moved (it is renamed away before the write); its
// frame count decides how many numbered names a format of one image per file
// needs. Aborted when the GIF export options are asked for and cancelled.
ResultCode planBatch(const BatchRequest& request, std::vector<PlannedFile>& plan);

} // namespace quill::batch
