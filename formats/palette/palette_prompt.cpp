/*
 * Connects the host's file dialog to reading and writing palette files. ChoosePaletteFile builds
 * the dialog from the load or save settings and stores the chosen folder back under the same
 * setting. It returns the first chosen path. LoadPaletteFile and SavePaletteFile call it first and
 * then hand the path to the reader or the writer.
 */
#include "core/host.h"
#include "formats/palette/palette_file.h"

namespace quill {

std::optional<std::filesystem::path> ChoosePaletteFile(bool loading)
{
    Host& host = currentHost();
    SettingsStore& store = host.settings();
    const StringSetting& folderSetting = loading ? settings::kPaletteLoadDirectory : settings::kPaletteSaveDirectory;
    FileChoice choice;
    choice.forOpening = loading;
    choice.title = loading ? "Load Palette" : "Save Palette";
    choice.filters = {"Windows Palette (*.PAL) | *.pal"};
    if (loading)
        choice.filters.push_back("All Files (*.*) | *.*");
    choice.initialFolder = store.read(folderSetting);
    choice.defaultName = "untitled";
    const auto chosen = host.chooseFiles(choice);
    if (!chosen || chosen->empty())
        return std::nullopt;
    // Only the first chosen path is used; its folder becomes the starting folder of the next
    // dialog of the same kind.
    store.write(folderSetting, chosen->front().parent_path().string());
    return chosen->front();
}

bool LoadPaletteFile(PaletteTable& out)
{
    const auto path = ChoosePaletteFile(true);
    return path && readPaletteFile(*path, out);
}

bool SavePaletteFile(const PaletteEntry* entries, int count)
{
    const auto path = ChoosePaletteFile(false);
    if (!path)
        return false;
    const ResultCode code = writePaletteFile(paletteFileName(*path), entries, count);
    reportResult(code);
    return code == ResultCode::Ok;
}

} // namespace quill
