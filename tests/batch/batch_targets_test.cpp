/*
 * Checks the batch conversion's fixed list of eight target formats, the colour modes each format
 * offers, how a stored colour-mode position is carried from one format's list to another's, and
 * how BatchSettings is stored and turned into a BatchRequest. A colour mode is kept as a position
 * in a per-format list, so one stored number means different modes for different formats. The last
 * test runs requestFromSettings against a scripted host whose queued file answers decide whether a
 * palette-file choice ends in Ok, Aborted or Reported.
 */
#include "batch/batch_targets.h"

#include <gtest/gtest.h>

#include "batch/batch_plan.h"
#include "batch/batch_settings.h"
#include "formats/palette/palette_file.h"
#include "processing/fixed_palettes.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill::batch {
namespace {

using M = ColorModeChoice;

// batchTargetAt counts from 0, so 2 is the GIF entry and 8, one past the eighth entry, gives null.
// batchTargetNamed matches an extension whatever its case and gives null for an unknown or empty
// name.
TEST(BatchTargets, TheConvertToListAndItsExtensions)
{
    const auto targets = batchTargets();
    ASSERT_EQ(targets.size(), 8u);
    const char* extensions[] = {"bmp", "dib", "gif", "pcx", "pct", "tif", "jpg", "png"};
    for (size_t i = 0; i < targets.size(); ++i)
        EXPECT_STREQ(targets[i].extension, extensions[i]);
    EXPECT_STREQ(batchTargetAt(2)->entry, "CompuServe (*.GIF)");
    EXPECT_EQ(batchTargetAt(8), nullptr);
    // Comparing with addresses inside targets passes only if the lookups point into the same
    // entries batchTargets gave, so what it returns is a view of the list rather than a copy.
    EXPECT_EQ(batchTargetNamed("PNG"), &targets[7]);
    EXPECT_EQ(batchTargetNamed("DIB"), &targets[1]);
    EXPECT_EQ(batchTargetNamed("jpg"), &targets[6]);
    EXPECT_EQ(batchTargetNamed("txt"), nullptr);
    EXPECT_EQ(batchTargetNamed(""), nullptr);
}

TEST(BatchTargets, JpegOffersOnlyGrayAndFullColourAndGifNoFullColour)
{
    // JPEG has no Bitmap or Indexed entry and GIF has no FullColor entry, so position 1 means
    // FullColor for JPEG but IndexedColor for GIF and PCX.
    EXPECT_EQ(colorModesFor(FormatCode::Jpeg), (std::vector<M>{M::Grayscale, M::FullColor}));
    EXPECT_EQ(colorModesFor(FormatCode::Gif), (std::vector<M>{M::Bitmap, M::IndexedColor, M::Grayscale}));
    EXPECT_EQ(colorModesFor(FormatCode::Pcx), (std::vector<M>{M::Bitmap, M::IndexedColor, M::Grayscale, M::FullColor}));
    EXPECT_EQ(colorModeAt(FormatCode::Jpeg, 1), M::FullColor);
    // Position 3 is one past GIF's three entries, so there is no mode.
    EXPECT_EQ(colorModeAt(FormatCode::Gif, 3), std::nullopt);
    EXPECT_STREQ(colorModeName(M::FullColor), "RGB Full Color");
}

// The expected values show the rules. A mode found in both lists keeps its mode (FullColor is 3
// for PCX and 1 for JPEG). IndexedColor, which JPEG lacks, falls to 0. A result past the end of
// the target list is held at its last position, which is 2 for GIF.
TEST(BatchTargets, TheStoredIndexIsCarriedOverWhenTheFormatChanges)
{
    const struct {
        FormatCode from, to;
        int index, carried;
    } cases[] = {
        {FormatCode::Pcx, FormatCode::Jpeg, 3, 1},  // RGB Full Color stays RGB
        {FormatCode::Jpeg, FormatCode::Pcx, 1, 3},  // ... and comes back as 3
        {FormatCode::Pcx, FormatCode::Jpeg, 1, 0},  // Indexed has no place: Grayscale
        {FormatCode::Pcx, FormatCode::Gif, 3, 2},   // capped
        {FormatCode::Jpeg, FormatCode::Gif, 1, 2},  // grows by 2, then capped
        {FormatCode::Jpeg, FormatCode::Jpeg, 1, 1}, // no change
        {FormatCode::Bmp, FormatCode::Tiff, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(carryColorModeIndex(c.from, c.to, c.index), c.carried)
            << int(c.from) << " -> " << int(c.to) << " index " << c.index;
}

// An empty MemorySettings yields the defaults. store writes each field under the section "Batch
// Conversion", enums and bools as ints, so OriginalLocation reads back as 1 and true as 1.
TEST(BatchSettings, StoredUnderTheirKeysWithTheirDefaults)
{
    MemorySettings store;
    BatchSettings settings;
    settings.load(store);
    EXPECT_EQ(settings.format, 0);
    EXPECT_EQ(settings.destination, Destination::CommonDirectory);
    EXPECT_FALSE(settings.moveOriginal);
    EXPECT_EQ(settings.commonDirectory, std::filesystem::current_path());
    settings.format = 6;
    settings.destination = Destination::OriginalLocation;
    settings.moveOriginal = true;
    settings.changeColorMode = true;
    settings.colorMode = 1;
    settings.commonDirectory = "/pictures";
    settings.store(store);
    EXPECT_EQ(store.readInt("Batch Conversion", "Format", 0), 6);
    EXPECT_EQ(store.readInt("Batch Conversion", "Destination", 0), 1);
    EXPECT_EQ(store.readInt("Batch Conversion", "Move Original", 0), 1);
    EXPECT_EQ(store.readInt("Batch Conversion", "Change Color Mode", 0), 1);
    EXPECT_EQ(store.readInt("Batch Conversion", "Color Mode", 0), 1);
    EXPECT_EQ(store.readString("Batch Conversion", "Common Directory"), "/pictures");
}

// Format 6 is the target list's JPEG entry, so colorMode 1 is read in JPEG's list. The request's
// order comes out LastToFirst although the test sets no order.
TEST(BatchSettings, TheDesktopsRunComesFromTheStoredChoices)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    SettingsStore& store = host.settings();
    BatchSettings settings;
    settings.load(store);
    settings.format = 6;
    settings.changeColorMode = true;
    settings.colorMode = 1; // "RGB Full Color" in JPEG's list
    settings.moveOriginal = true;
    settings.commonDirectory = "/out";
    BatchRequest request;
    ASSERT_EQ(requestFromSettings(settings, store, {"/a.bmp"}, request), ResultCode::Ok);
    EXPECT_EQ(request.target->format, FormatCode::Jpeg);
    EXPECT_EQ(request.order, ListOrder::LastToFirst);
    EXPECT_EQ(request.destination, Destination::CommonDirectory);
    EXPECT_EQ(request.commonDirectory, std::filesystem::path("/out"));
    EXPECT_TRUE(request.moveOriginal);
    ASSERT_TRUE(request.colorMode);
    EXPECT_EQ(request.colorMode->mode, M::FullColor);

    // Indexed colour from a palette file: asked for once, before the run.
    testing::TempDir dir;
    ASSERT_EQ(writePaletteFile(dir / "eight.pal", Corners8.data(), 8), ResultCode::Ok);
    store.writeInt("Index Color Option", "Palette", 4);
    // Format 3 is the PCX entry, where position 1 is IndexedColor. With 4 stored as the palette
    // choice, the call asks the host for a palette file once, before the run.
    settings.format = 3;
    host.fileAnswers.push_back({dir / "eight.pal"});
    ASSERT_EQ(requestFromSettings(settings, store, {"/a.bmp"}, request), ResultCode::Ok);
    EXPECT_EQ(request.colorMode->mode, M::IndexedColor);
    ASSERT_TRUE(request.colorMode->filePalette);
    EXPECT_EQ(request.colorMode->filePalette->count, 8);
    EXPECT_EQ(host.fileChoicesShown.size(), 1u);
    // Cancelled, or a file that is no palette: the run does not start.
    EXPECT_EQ(requestFromSettings(settings, store, {"/a.bmp"}, request), ResultCode::Aborted);
    host.fileAnswers.push_back({dir / "missing.pal"});
    EXPECT_EQ(requestFromSettings(settings, store, {"/a.bmp"}, request), ResultCode::Reported);
    // Position 7 is past PCX's four entries, so there is no mode to carry and the result is
    // Internal.
    settings.colorMode = 7;
    EXPECT_EQ(requestFromSettings(settings, store, {"/a.bmp"}, request), ResultCode::Internal);
}

} // namespace
} // namespace quill::batch
