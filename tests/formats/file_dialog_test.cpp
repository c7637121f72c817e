/*
 * Tests chooseImageFile, which builds a FileChoice describing an open or save dialog, passes it to
 * the host's chooseFiles, and returns the chosen paths or nothing when cancelled. DialogHost lets
 * a test change the selected filter entry the way a user would, before the scripted answer comes
 * back. The fixture resets the shared fileDialogMemory before each test, because the last save
 * filter is remembered between calls. The starting folders come from the kOpenPath and kSavePath
 * settings, and the folder of the chosen file is written back to them.
 */
#include "formats/file_dialog.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace quill {
namespace {

// A host whose user picks a filter entry as well as a name.
class DialogHost : public testing::ScriptedHost {
public:
    int pickFilter = 0; // 0: leave the preselected entry
    std::optional<std::vector<std::filesystem::path>> chooseFiles(FileChoice& choice) override
    {
        // Filter indices start at 1, so 0 is free to mean "no change".
        if (pickFilter)
            choice.filterIndex = pickFilter;
        return ScriptedHost::chooseFiles(choice);
    }
};

class FileDialog : public ::testing::Test {
protected:
    // Without this reset, the remembered filter entry would carry over from one test into the
    // next.
    void SetUp() override { fileDialogMemory() = FileDialogMemory{}; }
    DialogHost host;
    ScopedHost scope{host};
};

TEST_F(FileDialog, OpenStartsInOpenPathAndStoresTheChosenFolder)
{
    host.settings().write(settings::kOpenPath, "/pictures");
    host.fileAnswers.push_back({"/elsewhere/cat.gif", "/elsewhere/dog.gif"});
    // When opening with multiple selection, the format does not narrow the list, and entry 1, All
    // Supported Files, is preselected.
    auto chosen = chooseImageFile(true, FormatCode::Bmp, "Insert File", true);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->size(), 2u);
    const FileChoice& shown = host.fileChoicesShown.at(0);
    EXPECT_TRUE(shown.forOpening);
    EXPECT_TRUE(shown.allowMultiple);
    EXPECT_EQ(shown.title, "Insert File");
    EXPECT_EQ(shown.initialFolder, "/pictures");
    EXPECT_EQ(shown.defaultName, "untitled");
    EXPECT_EQ(shown.filterIndex, 1);
    // Nine entries: All Supported Files first, then one per format in the order BMP, GIF, PCX,
    // PICT, TIFF, JPEG, PNG, then All Files.
    ASSERT_EQ(shown.filters.size(), 9u);
    EXPECT_EQ(shown.filters.front(), "All Supported Files | *.bmp; *.dib; *.gif; *.pcx; *.pct; *.pict; *.pic; *.tif; "
                                     "*.tiff; *.jpg; *.jpeg; *.jpe; *.jfif; *.png");
    EXPECT_EQ(shown.filters.at(5), "TIFF (*.TIF) | *.tif; *.tiff");
    EXPECT_EQ(shown.filters.back(), "All Files (*.*) | *.*");
    // The folder of the chosen files, not the starting folder, is stored for the next open.
    EXPECT_EQ(host.settings().read(settings::kOpenPath), "/elsewhere");
}

TEST_F(FileDialog, SavePreselectsTheFormatsEntry)
{
    // Save indices are 1-based into a list without the All Supported and All Files entries, so PCX
    // is 3 and comes before PICT at 4.
    const struct {
        FormatCode format;
        int index;
    } cases[] = {{FormatCode::Bmp, 1},  {FormatCode::Gif, 2},  {FormatCode::Pict, 4}, {FormatCode::Pcx, 3},
                 {FormatCode::Tiff, 5}, {FormatCode::Jpeg, 6}, {FormatCode::Png, 7}};
    for (const auto& c : cases) {
        chooseImageFile(false, c.format);
        EXPECT_EQ(host.fileChoicesShown.back().filterIndex, c.index) << int(c.format);
    }
    // Saving lists only the seven format entries, so zero-based index 6 is the last one, PNG.
    EXPECT_EQ(host.fileChoicesShown.back().filters.size(), 7u);
    EXPECT_EQ(host.fileChoicesShown.back().filters.at(2), "PC Paintbrush (*.PCX) | *.pcx");
    EXPECT_EQ(host.fileChoicesShown.back().filters.at(6), "PNG (*.PNG) | *.png");
}

TEST_F(FileDialog, SaveAppendsTheChosenFiltersExtension)
{
    const struct {
        const char* typed;
        const char* want;
    } cases[] = {
        {"/out/photo", "/out/photo.jpg"}, {"/out/photo.", "/out/photo.jpg"}, {"/out/photo.gif", "/out/photo.gif"}};
    host.pickFilter = 6; // JPEG
    // With JPEG picked, a bare name and a name ending in a dot both get "jpg" with a single dot,
    // while a name that already has another extension is kept as typed.
    for (const auto& c : cases) {
        host.fileAnswers.push_back({c.typed});
        auto chosen = chooseImageFile(false, FormatCode::Unknown, "Save As");
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->front(), c.want);
    }
    // The save folder is stored under its own key, separate from the open folder.
    EXPECT_EQ(host.settings().read(settings::kSavePath), "/out");
    // The entry is remembered for the next save without a format, even a cancelled one.
    host.pickFilter = 2;
    EXPECT_FALSE(chooseImageFile(false, FormatCode::Unknown));
    host.pickFilter = 0;
    // pickFilter 0 leaves the preselected entry alone, so the index shown is the remembered one
    // from the cancelled dialog.
    chooseImageFile(false, FormatCode::Unknown);
    EXPECT_EQ(host.fileChoicesShown.back().filterIndex, 2);
}

} // namespace
} // namespace quill
