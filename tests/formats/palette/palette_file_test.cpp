/*
 * Checks the palette file reader and writer against hand-built RIFF palettes. Layout assembles the
 * bytes field by field, with adjustable tags, sizes, version, count and number of entries present.
 * readFrom passes them through an in-memory FileStream with a chosen buffer size into readPalette.
 * The tests cover accepted and refused headers, the exact bytes writePaletteFile produces, how
 * names get their .pal ending, and the save and load dialogs driven through a ScriptedHost whose
 * settings hold the remembered folders.
 */
#include "formats/palette/palette_file.h"

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

using Bytes = std::vector<uint8_t>;

// A palette file built from the documented layout, field by field, so that
// the reader is checked against bytes our writer did not make.
struct Layout {
    std::string riffTag = "RIFF";
    int64_t riffDelta = 0; // added to the correct RIFF size
    std::string paletteTag = "PAL ";
    std::string dataTag = "data";
    int64_t dataDelta = 0;
    uint16_t version = 0x0300;
    // This is written as the header's entry count and also drives both size fields.
    int count = 2;
    int entriesPresent = -1; // -1: count

    Bytes bytes() const
    {
        Bytes out;
        auto tag = [&](const std::string& t) { out.insert(out.end(), t.begin(), t.end()); };
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(v >> (8 * i)));
        };
        auto u16 = [&](uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); };
        // The data chunk holds the 2-byte version, the 2-byte count and 4 bytes per entry, so
        // count 2 gives 12.
        const auto data = uint32_t(4 * count + 4 + dataDelta);
        tag(riffTag);
        // The RIFF size counts everything after its own field: the form tag, the data tag, the
        // data size field and the data, 4 * count + 16 in all. For 16 entries that is 80.
        u32(uint32_t(4 * count + 16 + riffDelta));
        tag(paletteTag);
        tag(dataTag);
        u32(data);
        u16(version);
        u16(uint16_t(count));
        // Fewer entries than count leave the file short of what its sizes claim.
        const int present = entriesPresent < 0 ? count : entriesPresent;
        for (int i = 0; i < present; ++i)
            out.insert(out.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0x5A /* flags are ignored */});
        return out;
    }
};

// A small bufferSize makes the stream refill while the entries are being read.
std::optional<PaletteTable> readFrom(const Bytes& bytes, int bufferSize = FileStream::kDefaultBufferSize)
{
    FileStream stream;
    stream.openMemory(bytes.data(), bytes.size());
    stream.startBuffering(bufferSize);
    PaletteTable table;
    if (!readPalette(stream, table))
        return std::nullopt;
    return table;
}

TEST(PaletteFile, ReadsAFileMadeFromTheLayout)
{
    Layout layout;
    layout.count = 256;
    // The 512-byte buffer runs out in the middle of the entries.
    const auto table = readFrom(layout.bytes(), FileStream::kMinBufferSize);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->count, 256);
    EXPECT_EQ(table->entries[0], (PaletteEntry{0, 255, 0, 0}));
    // File entry 200 holds the bytes 200, 55, 88 and 0x5A. It comes back with the first and third
    // bytes swapped in the fields and the flags byte read as 0.
    EXPECT_EQ(table->entries[200], (PaletteEntry{uint8_t(600 % 256), 55, 200, 0}));

    Layout empty;
    // A palette with no entries is still accepted.
    empty.count = 0;
    const auto none = readFrom(empty.bytes());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count, 0);
}

TEST(PaletteFile, RefusesAnyHeaderMismatch)
{
    const struct {
        const char* what;
        void (*change)(Layout&);
    } cases[] = {
        {"RIFF tag", [](Layout& l) { l.riffTag = "RIFX"; }},
        {"form tag", [](Layout& l) { l.paletteTag = "pal "; }},
        {"chunk tag", [](Layout& l) { l.dataTag = "date"; }},
        {"version", [](Layout& l) { l.version = 0x0301; }},
        {"257 entries", [](Layout& l) { l.count = 257; }},
        {"data size", [](Layout& l) { l.dataDelta = l.riffDelta = 4; }},
        {"RIFF size 4 too large", [](Layout& l) { l.riffDelta = 4; }},
        {"RIFF size too small", [](Layout& l) { l.riffDelta = -1; }},
        {"entries cut short", [](Layout& l) { l.count = 16, l.entriesPresent = 15; }},
    };
    // Each case alters one field of an otherwise valid layout. The data size case grows both sizes
    // by 4, so they agree with each other but not with the count.
    for (const auto& c : cases) {
        Layout layout;
        c.change(layout);
        EXPECT_FALSE(readFrom(layout.bytes())) << c.what;
    }
    const Bytes whole = Layout().bytes();
    // Twenty bytes end before the version field of the 24-byte header.
    EXPECT_FALSE(readFrom(Bytes(whole.begin(), whole.begin() + 20)));
    EXPECT_FALSE(readFrom(Bytes{}));
}

TEST(PaletteFile, WritesTheLayoutAndReadsItBack)
{
    testing::TempDir dir;
    std::array<PaletteEntry, 16> entries{};
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = PaletteEntry{uint8_t(i), uint8_t(2 * i), uint8_t(100 + i), 77};
    const auto path = dir / "sixteen.pal";
    ASSERT_EQ(writePaletteFile(path, entries.data(), 16), ResultCode::Ok);
    const Bytes bytes = testing::fileBytes(path);
    ASSERT_EQ(bytes.size(), 24u + 64u);
    const Bytes header(bytes.begin(), bytes.begin() + 24);
    // 80 is 4 * 16 + 16 and 68 is 4 * 16 + 4. Version 0x0300 and count 16 are stored
    // little-endian.
    EXPECT_EQ(header, (Bytes{'R', 'I', 'F', 'F', 80, 0, 0, 0, 'P',  'A',  'L', ' ',
                             'd', 'a', 't', 'a', 68, 0, 0, 0, 0x00, 0x03, 16,  0}));
    // Entry 1 was {1, 2, 101, 77}: its colour fields go to the file in reverse order, and the 77
    // is written as 0.
    EXPECT_EQ(Bytes(bytes.begin() + 24 + 4, bytes.begin() + 24 + 8), (Bytes{101, 2, 1, 0})); // red, green, blue, 0

    PaletteTable table;
    ASSERT_TRUE(readPaletteFile(path, table));
    EXPECT_EQ(table.count, 16);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(table.entries[i], (PaletteEntry{uint8_t(i), uint8_t(2 * i), uint8_t(100 + i), 0}));

    // More than 256 entries give Internal.
    EXPECT_EQ(writePaletteFile(dir / "many.pal", entries.data(), 257), ResultCode::Internal);
    EXPECT_NE(writePaletteFile(dir / "no-such-folder" / "x.pal", entries.data(), 16), ResultCode::Ok);
}

TEST(PaletteFile, NamesEndInPal)
{
    testing::TempDir dir;
    const Bytes valid = Layout().bytes();
    PaletteTable table;
    testing::saveBytes(dir / "colors.PAL", valid);
    EXPECT_TRUE(readPaletteFile(dir / "colors.PAL", table));
    testing::saveBytes(dir / "colors.act", valid);
    // The same valid bytes under an .act name are refused, so the name decides as well as the
    // contents.
    EXPECT_FALSE(readPaletteFile(dir / "colors.act", table));
    EXPECT_FALSE(readPaletteFile(dir / "missing.pal", table));

    const struct {
        const char* chosen;
        const char* want;
    } names[] = {{"sky", "sky.pal"},     {"sky.", "sky.pal"},        {"sky.pal", "sky.pal"},
                 {"sky.PAL", "sky.PAL"}, {"sky.act", "sky.act.pal"}, {"a.b/sky", "a.b/sky.pal"}};
    // The .pal test ignores case, and a bare trailing dot is replaced. Any other extension is kept
    // with .pal added, and a dot in a folder name does not count.
    for (const auto& n : names)
        EXPECT_EQ(paletteFileName(n.chosen), std::filesystem::path(n.want)) << n.chosen;
}

TEST(PaletteFile, DialogsRememberTheirFolders)
{
    testing::TempDir dir;
    testing::ScriptedHost host;
    ScopedHost scope(host);
    host.settings().write(settings::kPaletteSaveDirectory, "/earlier");
    const std::array<PaletteEntry, 2> entries{PaletteEntry{1, 2, 3, 0}, PaletteEntry{4, 5, 6, 0}};

    // No answer is queued, so the dialog counts as cancelled, though it is still recorded as
    // shown.
    EXPECT_FALSE(SavePaletteFile(entries.data(), 2)); // cancelled
    // The chosen name has no extension, and the file lands at sky.pal.
    host.fileAnswers.push_back({dir / "sky"});
    ASSERT_TRUE(SavePaletteFile(entries.data(), 2));
    EXPECT_TRUE(std::filesystem::exists(dir / "sky.pal"));
    ASSERT_EQ(host.fileChoicesShown.size(), 2u);
    const FileChoice& save = host.fileChoicesShown[1];
    EXPECT_FALSE(save.forOpening);
    EXPECT_EQ(save.title, "Save Palette");
    EXPECT_EQ(save.initialFolder, "/earlier");
    EXPECT_EQ(save.filters, (std::vector<std::string>{"Windows Palette (*.PAL) | *.pal"}));
    EXPECT_EQ(save.defaultName, "untitled");
    // A successful save replaces the remembered save folder with the folder of the chosen file.
    EXPECT_EQ(host.settings().read(settings::kPaletteSaveDirectory), dir.path().string());

    host.fileAnswers.push_back({dir / "sky.pal"});
    PaletteTable table;
    ASSERT_TRUE(LoadPaletteFile(table));
    EXPECT_EQ(table.count, 2);
    EXPECT_EQ(table.entries[1], entries[1]);
    // The load dialog is the third one shown, after the cancelled and the accepted save dialogs.
    const FileChoice& load = host.fileChoicesShown[2];
    EXPECT_TRUE(load.forOpening);
    EXPECT_EQ(load.title, "Load Palette");
    EXPECT_EQ(load.filters.size(), 2u);
    EXPECT_EQ(host.settings().read(settings::kPaletteLoadDirectory), dir.path().string());
    // The answer queue is empty again, so this load is cancelled.
    EXPECT_FALSE(LoadPaletteFile(table)); // cancelled
}

} // namespace
} // namespace quill
