/*
 * Builds the open and save filter lists, maps save-filter positions to formats and back, and runs
 * the host's file chooser. The starting folder comes from the settings and the starting filter
 * from a per-run FileDialogMemory. chooseImageFile fills a FileChoice, lets the host run it, and
 * records the filter index the host left in it. It then gives a save name without a recognised
 * extension the chosen filter's extension and stores the chosen file's folder.
 * chooseImageFileIfEmpty calls it only when its path is empty.
 */
#include "formats/file_dialog.h"

#include "core/host.h"
#include "formats/file_names.h"

namespace quill {

namespace {
// The order fixes the save filter indices (BMP 1 through PNG 7). It must match the format entries
// of openDialogFilters, because saveDialogFilters slices that list.
constexpr FormatCode kSaveFilterFormats[] = {FormatCode::Bmp,  FormatCode::Gif,  FormatCode::Pcx,
                                             FormatCode::Pict, FormatCode::Tiff, FormatCode::Jpeg, FormatCode::Png};

// "*.tif; *.tiff": every extension the format is recognised by.
std::string patternsOf(FormatCode code)
{
    std::string patterns;
    // Null extension slots are skipped and the separator goes only between patterns: "tif" and
    // "tiff" give "*.tif; *.tiff".
    for (const char* ext : formatInfo(code).extensions)
        if (ext)
            patterns += std::string(patterns.empty() ? "" : "; ") + "*." + ext;
    return patterns;
}
} // namespace

const std::vector<std::string>& openDialogFilters()
{
    // Built once, on the first call; later calls return the same list.
    static const std::vector<std::string> filters = [] {
        std::string all;
        for (FormatCode code : kSaveFilterFormats)
            all += (all.empty() ? "" : "; ") + patternsOf(code);
        return std::vector<std::string>{
            "All Supported Files | " + all,
            "Windows Bitmap (*.BMP; *.DIB) | " + patternsOf(FormatCode::Bmp),
            "CompuServe (*.GIF) | " + patternsOf(FormatCode::Gif),
            "PC Paintbrush (*.PCX) | " + patternsOf(FormatCode::Pcx),
            "Macintosh PICT (*.PCT) | " + patternsOf(FormatCode::Pict),
            "TIFF (*.TIF) | " + patternsOf(FormatCode::Tiff),
            "JPEG (*.JPG) | " + patternsOf(FormatCode::Jpeg),
            "PNG (*.PNG) | " + patternsOf(FormatCode::Png),
            "All Files (*.*) | *.*",
        };
    }();
    return filters;
}

const std::vector<std::string>& saveDialogFilters()
{
    // The format entries of the open list, without "All Supported" and "All Files".
    static const std::vector<std::string> filters(openDialogFilters().begin() + 1, openDialogFilters().end() - 1);
    return filters;
}

int saveFilterIndexOf(FormatCode code)
{
    // Array positions are 0-based but filter indices are 1-based: Pict sits at position 3, so it
    // gets index 4.
    for (int i = 0; i < int(std::size(kSaveFilterFormats)); ++i)
        if (kSaveFilterFormats[i] == code)
            return i + 1;
    return 0;
}

FormatCode formatOfSaveFilter(int filterIndex)
{
    // Index 0 and anything past the seven entries map to Unknown.
    if (filterIndex < 1 || filterIndex > int(std::size(kSaveFilterFormats)))
        return FormatCode::Unknown;
    return kSaveFilterFormats[filterIndex - 1];
}

FileDialogMemory& fileDialogMemory()
{
    static FileDialogMemory memory;
    return memory;
}

bool chooseImageFileIfEmpty(std::filesystem::path& path, bool forOpening, const std::string& title)
{
    if (!path.empty())
        return true;
    auto chosen = chooseImageFile(forOpening, FormatCode::Bmp, title);
    if (!chosen)
        return false;
    // Only the first chosen path is used here.
    path = chosen->front();
    return true;
}

std::optional<std::vector<std::filesystem::path>> chooseImageFile(bool forOpening, FormatCode format,
                                                                  const std::string& title, bool allowMultiple,
                                                                  const std::string& defaultName)
{
    Host& host = currentHost();
    SettingsStore& store = host.settings();
    FileDialogMemory& memory = fileDialogMemory();
    const StringSetting& folderSetting = forOpening ? settings::kOpenPath : settings::kSavePath;

    FileChoice choice;
    choice.forOpening = forOpening;
    // Multiple selection is only ever offered when opening.
    choice.allowMultiple = forOpening && allowMultiple;
    choice.title = title;
    choice.defaultName = defaultName;
    choice.filters = forOpening ? openDialogFilters() : saveDialogFilters();
    choice.initialFolder = store.read(folderSetting);
    if (forOpening) {
        choice.filterIndex = memory.openFilterIndex;
    } else {
        const int preselected = saveFilterIndexOf(format);
        // A format without a save entry falls back to the save filter last used in this run.
        choice.filterIndex = preselected ? preselected : memory.saveFilterIndex;
    }

    auto chosen = host.chooseFiles(choice);
    (forOpening ? memory.openFilterIndex : memory.saveFilterIndex) = choice.filterIndex;
    if (!chosen || chosen->empty())
        return std::nullopt;

    if (!forOpening) {
        auto& path = chosen->front();
        if (formatFromName(path) == FormatCode::Unknown)
            path = appendExtension(formatOfSaveFilter(choice.filterIndex), path);
    }
    // The folder of the first chosen file becomes the start folder for the next dialog of the same
    // kind.
    store.write(folderSetting, chosen->front().parent_path().string());
    return chosen;
}

} // namespace quill
