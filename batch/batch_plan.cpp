/*
 * Builds a batch request from stored settings and fixes every output name before any conversion
 * starts. Names are compared through their absolute, normalised form so that two spellings of one
 * path collide. planBatch walks the files in run order. It asks targetFileName for each frame's
 * name, using a test that rejects names already handed out in this run and, unless replacing,
 * names that already exist. A file's names are reserved only after all of its frames have been
 * named.
 */
#include "batch/batch_plan.h"

#include <set>
#include <system_error>

#include "edit/command_options.h"
#include "formats/file_names.h"
#include "formats/palette/palette_file.h"
#include "formats/save_layout.h"

namespace quill::batch {

namespace {

// Falls back to the path as given when it cannot be made absolute, then normalises it, so
// "a/../b.gif" and "b.gif" give the same key.
std::filesystem::path comparable(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

} // namespace

ResultCode requestFromSettings(const BatchSettings& settings, SettingsStore& store,
                               std::vector<std::filesystem::path> files, BatchRequest& out)
{
    // Order and overwrite mode are fixed here, whatever the caller had in out.
    out = {};
    out.files = std::move(files);
    out.target = batchTargetAt(settings.format);
    if (!out.target)
        return ResultCode::Internal;
    out.destination = settings.destination;
    out.commonDirectory = settings.commonDirectory;
    out.moveOriginal = settings.moveOriginal;
    out.order = ListOrder::LastToFirst;
    out.overwrite = OverwriteMode::NewName;
    // Without a colour change, colorMode stays empty and no options are read.
    if (!settings.changeColorMode)
        return ResultCode::Ok;
    const auto mode = colorModeAt(out.target->format, settings.colorMode);
    if (!mode)
        return ResultCode::Internal;
    ColorModeChange change;
    change.mode = *mode;
    edit::BitmapOptionsPrompt bitmap;
    bitmap.load(store);
    change.bitmap = bitmap.options;
    edit::IndexedOptionsPrompt indexed;
    indexed.load(store);
    change.indexed = indexed.options;
    // Only an indexed change with a file palette and a non-pattern dither needs a palette, which
    // is read once here for the whole run.
    if (change.mode == ColorModeChoice::IndexedColor && change.indexed.palette == PaletteKind::FromFile &&
        change.indexed.dither != DitherKind::Pattern) {
        const auto chosen = ChoosePaletteFile(true);
        if (!chosen)
            return ResultCode::Aborted;
        PaletteTable palette;
        if (!readPaletteFile(*chosen, palette)) {
            postMessage(Severity::Error, "Cannot read the palette file \"" + chosen->string() + "\".");
            return ResultCode::Reported;
        }
        change.filePalette = palette;
    }
    out.colorMode = change;
    return ResultCode::Ok;
}

std::filesystem::path outputNameFor(const BatchRequest& request, const std::filesystem::path& input)
{
    std::filesystem::path folder = request.destination == Destination::CommonDirectory ? request.commonDirectory
                                                                                         : input.parent_path();
    std::string name = input.filename().string();
    // A dot at position 0 is not an extension: ".profile" becomes ".profile.gif", and "a.b.bmp"
    // becomes "a.b.gif".
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return folder / (name + "." + request.target->extension);
}

ResultCode planBatch(const BatchRequest& request, std::vector<PlannedFile>& plan)
{
    plan.clear();
    FileLayout layout;
    SaveOptions saveOptions;
    // The file layout is decided once per run; on failure the plan stays empty.
    if (const ResultCode chosen = chooseFileLayout(request.target->format, layout, saveOptions); !succeeded(chosen))
        return chosen;

    std::set<std::filesystem::path> given;
    const auto& files = request.files;
    for (size_t i = 0; i < files.size(); ++i) {
        PlannedFile file;
        // With LastToFirst, files a, b, c run as c, b, a.
        file.input = request.order == ListOrder::AsGiven ? files[i] : files[files.size() - 1 - i];
        file.output = outputNameFor(request, file.input);
        const std::filesystem::path ownOriginal = comparable(file.input);
        // Replacing means: only names given out in this run count as taken.
        const bool replace = request.overwrite == OverwriteMode::Replace;
        // Replace is planned as NewName with a test that ignores the disk, so only names given out
        // in this run get numbered.
        const OverwriteMode mode = replace ? OverwriteMode::NewName : request.overwrite;
        const NameTest taken = [&](const std::filesystem::path& name) {
            const std::filesystem::path key = comparable(name);
            if (given.count(key))
                return true;
            return !replace && nameIsTaken(name) && !(request.moveOriginal && key == ownOriginal);
        };
        // A negative image count becomes zero, which gives that file no target names.
        const size_t fileCount =
            layout == FileLayout::AllFramesInOneFile ? 1 : size_t(std::max(0, countImagesInFile(file.input)));
        for (size_t f = 0; f < fileCount; ++f) {
            const auto target = targetFileName(file.output, fileCount > 1, f, mode, taken);
            // A refused file keeps no targets and reserves no names for later files.
            if (!target) {
                file.refused = ResultCode::Exists;
                file.targets.clear();
                break;
            }
            file.targets.push_back(*target);
        }
        for (const auto& target : file.targets)
            given.insert(comparable(target));
        plan.push_back(std::move(file));
    }
    return ResultCode::Ok;
}

} // namespace quill::batch
