// quill convert --to (the batch run), quill import and quill info --json,
// run as a user runs them: the built program on real files.
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <span>
#include <thread>

#include "formats/image_file.h"
#include "tests/cli/run_quill.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_helpers.h"
#include "tests/support/sample_files.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::fileText;
using testing::folderListing;
using testing::Outcome;
using Names = std::vector<std::string>;

// Each test gets its own temporary folder and works in its work subfolder, so folderListing(work)
// shows only the files that test made. at gives the full path of a name in that subfolder.
class BatchCli : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(work); }
    Outcome quill(std::vector<std::string> args) { return testing::runQuill(dir, std::move(args)); }
    std::string at(const std::string& name) const { return (work / name).string(); }

    testing::TempDir dir; // the program's stdout and stderr are kept here
    const fs::path work = dir / "work";
};

// BMP holds one picture, so frame 0 keeps the name and each later frame gets its number,
// right-aligned in four characters, after the stem. The summary still counts one file.
TEST_F(BatchCli, AThreeFrameGifToBmpGivesThreeNumberedFiles)
{
    testing::writeAnimation(work / "anim.gif", 3);
    const Outcome run = quill({"convert", at("anim.gif"), "--to", "bmp"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1 file has been successfully converted.\n");
    EXPECT_EQ(folderListing(work), (Names{"anim   1.bmp", "anim   2.bmp", "anim.bmp", "anim.gif"}));
}

// The existing a.pcx is left alone and the output takes a-1.pcx. With --report jsonl each input
// gets a JSON line on stdout and the summary moves to stderr. The line is compared only up to its
// seconds field, which varies from run to run.
TEST_F(BatchCli, ABmpToPcxBesideAnExistingPcxGivesTheNextName)
{
    testing::writeStill(work / "a.bmp");
    testing::writeText(work / "a.pcx", "mine");
    const Outcome run = quill({"convert", at("a.bmp"), "--to", "pcx", "--report", "jsonl"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fileText(work / "a.pcx"), "mine");
    EXPECT_TRUE(testing::readBackFile(work / "a-1.pcx").frames.size() == 1);
    const std::string line = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(line.substr(0, line.find(", \"seconds\"")),
              "{\"input\": \"" + at("a.bmp") + "\", \"outputs\": [\"" + at("a-1.pcx") + "\"], \"code\": 0, \"message\": \"\"");
    EXPECT_EQ(run.err, "1 file has been successfully converted.\n");
}

// XDG_DATA_HOME points the trash into the temporary folder and is cleared right after the run, so
// no later test inherits it. Converting a.gif to GIF in place moves the original to Trash/files
// and records its old path in a .trashinfo file. A new two-frame a.gif is left in its place.
TEST_F(BatchCli, InPlaceWithTrashOriginalsLeavesTheConvertedFileAndTheOriginalInTheTrash)
{
    testing::writeAnimation(work / "a.gif", 2);
    const std::string original = fileText(work / "a.gif");
    const fs::path data = dir / "data";
    ASSERT_EQ(::setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
    const Outcome run = quill({"convert", at("a.gif"), "--to", "gif", "--trash-originals", "--mode", "gray"});
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folderListing(work), Names{"a.gif"});
    EXPECT_EQ(fileText(data / "Trash/files/a.gif"), original);
    EXPECT_NE(fileText(data / "Trash/info/a.gif.trashinfo").find("Path=" + at("a.gif")), std::string::npos);
    const ImageFileRequest converted = testing::readBackFile(work / "a.gif");
    ASSERT_EQ(converted.frames.size(), 2u);
    EXPECT_NE(fileText(work / "a.gif"), original);
}

// Exit status is 1 when any input fails. The failure is named on stderr, the mixed summary goes to
// stdout, and only good.tif is written.
TEST_F(BatchCli, TwoFilesOfWhichOneFailsGiveTheMixedReportAndStatus1)
{
    testing::writeStill(work / "good.bmp");
    testing::writeText(work / "bad.bmp", "BM but no picture");
    const Outcome run = quill({"convert", at("good.bmp"), at("bad.bmp"), "--to", "tif"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "1 file has been successfully converted and 1 file failed.\n");
    EXPECT_NE(run.err.find(at("bad.bmp")), std::string::npos) << run.err;
    EXPECT_EQ(folderListing(work), (Names{"bad.bmp", "good.bmp", "good.tif"}));
}

// Bitmap and indexed are refused for JPEG, and rgb for GIF, each with usage status 2 before
// anything is written.
TEST_F(BatchCli, JpegOffersOnlyGrayAndFullColour)
{
    testing::writeStill(work / "a.bmp");
    for (const char* mode : {"bitmap", "indexed"}) {
        const Outcome refused = quill({"convert", at("a.bmp"), "--to", "jpg", "--mode", mode});
        EXPECT_EQ(refused.exitCode, 2) << mode;
        EXPECT_NE(refused.err.find("--to jpg takes --mode Grayscale or RGB Full Color only"), std::string::npos)
            << refused.err;
    }
    EXPECT_EQ(folderListing(work), Names{"a.bmp"});
    const Outcome rgbToGif = quill({"convert", at("a.bmp"), "--to", "gif", "--mode", "rgb"});
    EXPECT_EQ(rgbToGif.exitCode, 2);
    // The indexed picture goes through its palette without being asked.
    const Outcome gray = quill({"convert", at("a.bmp"), "--to", "jpg", "--mode", "gray"});
    ASSERT_EQ(gray.exitCode, 0) << gray.err;
    // This run finds a.jpg already taken by the gray run and writes a-1.jpg. So a.jpg is the 8-bit
    // gray result, and a-1.jpg is the 24-bit one made through the indexed picture's palette.
    const Outcome plain = quill({"convert", at("a.bmp"), "--to", "jpg"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(testing::readBackFile(work / "a.jpg").frames[0].image->bitsPerPixel(), 8);
    EXPECT_EQ(testing::readBackFile(work / "a-1.jpg").frames[0].image->bitsPerPixel(), 24);
}

// Each argument list is refused with status 2 and the folder keeps only a.bmp, so no case reaches
// a conversion. args.back() labels the failing case.
TEST_F(BatchCli, UsageErrorsDoNothing)
{
    testing::writeStill(work / "a.bmp");
    const std::vector<std::vector<std::string>> cases = {
        {"convert", at("a.bmp"), "--to", "xyz"},
        {"convert", at("a.bmp"), "--dest", at("")},
        {"convert", at("a.bmp"), "--to", "gif", "--dest", at("nowhere")},
        {"convert", at("a.bmp"), "--to", "gif", "-j", "0"},
        {"convert", at("a.bmp"), "--to", "gif", "--report", "csv"},
        {"import", at("a.bmp")},
        {"import", at("a.bmp"), "-o", at("x.gif"), "--loop", "sometimes"},
        {"import", at("a.bmp"), "-o", at("x.gif"), "--disposal", "away"},
    };
    for (const auto& args : cases) {
        const Outcome run = quill(args);
        EXPECT_EQ(run.exitCode, 2) << args.back() << ": " << run.err;
    }
    EXPECT_EQ(folderListing(work), Names{"a.bmp"});
}

// Single pictures take --delay 10 and background disposal. b.gif's frames keep their delays 10, 20
// and 30, their offsets 0 to 2, and their disposals keep, background and previous. The screen is
// 7x5, reached by b.gif's last frame at 2,2 with size 5x3.
TEST_F(BatchCli, ImportGivesSingleImagesTheDelayAndDisposal)
{
    testing::writeStill(work / "a.bmp", 8, 1);
    testing::writeAnimation(work / "b.gif", 3);
    testing::writeStill(work / "c.pcx", 8, 2);
    const Outcome run = quill({"import", at("a.bmp"), at("b.gif"), at("c.pcx"), "-o", at("out.gif"), "--delay",
                               "10", "--disposal", "background", "--loop", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Outcome info = quill({"info", "--json", at("out.gif")});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The part that every frame entry shares: all five frames are 8-bit.
    const std::string frame = ", \"bits\": 8, \"delay_cs\": ";
    EXPECT_EQ(info.out,
              "{\"file\": \"" + at("out.gif") + "\", \"format\": \"GIF\", \"width\": 7, \"height\": 5, \"loop\": 3, "
              "\"frames\": ["
              "{\"index\": 0, \"left\": 0, \"top\": 0, \"width\": 6, \"height\": 4" + frame +
                  "10, \"disposal\": \"background\", \"transparent\": false}, "
              "{\"index\": 1, \"left\": 0, \"top\": 0, \"width\": 5, \"height\": 3" + frame +
                  "10, \"disposal\": \"keep\", \"transparent\": false}, "
              "{\"index\": 2, \"left\": 1, \"top\": 1, \"width\": 5, \"height\": 3" + frame +
                  "20, \"disposal\": \"background\", \"transparent\": false}, "
              "{\"index\": 3, \"left\": 2, \"top\": 2, \"width\": 5, \"height\": 3" + frame +
                  "30, \"disposal\": \"previous\", \"transparent\": false}, "
              "{\"index\": 4, \"left\": 0, \"top\": 0, \"width\": 6, \"height\": 4" + frame +
                  "10, \"disposal\": \"background\", \"transparent\": false}]}\n");
    // The control bytes: disposal in bits 2-4, nothing else.
    const ImageFileRequest back = testing::readBackFile(work / "out.gif");
    ASSERT_EQ(back.frames.size(), 5u);
    // 8 is disposal 2 (restore to background) shifted into bits 2-4, with the user-input and
    // transparent bits clear.
    EXPECT_EQ(back.frames[0].controlByte, 8);
    EXPECT_EQ(back.frames[4].controlByte, 8);
}

// b.gif fails after a.bmp has been read. The status is 1, the message names b.gif, and out.gif is
// never created.
TEST_F(BatchCli, AnImportFailingHalfwayWritesNothing)
{
    testing::writeStill(work / "a.bmp");
    testing::writeText(work / "b.gif", "GIF89a and then nothing");
    testing::writeStill(work / "c.bmp");
    const Outcome run = quill({"import", at("a.bmp"), at("b.gif"), at("c.bmp"), "-o", at("out.gif")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(at("b.gif")), std::string::npos) << run.err;
    EXPECT_EQ(folderListing(work), (Names{"a.bmp", "b.gif", "c.bmp"}));
}

// Report lines without the seconds each file took.
std::string withoutSeconds(const std::string& report)
{
    // For each line that ends in a newline, keeps the text before its seconds field and ends it
    // with a newline again. A line with no such field is kept whole, since find gives npos and
    // substr then takes everything. A last line without a newline is dropped.
    std::string lines;
    for (size_t start = 0, end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = report.substr(start, end - start);
        lines += line.substr(0, line.find(", \"seconds\"")) + "\n";
    }
    return lines;
}

// A mixed set whose names collide: "-N" names, numbered frames, one failure.
void writeMixedSet(const fs::path& folder)
{
    // a.bmp and x/a.pcx share the stem a, so in an output folder that already holds a.gif they
    // take a-1.gif and a-2.gif. b.gif stays one file because GIF holds all three frames. d.bmp is
    // text, so it fails.
    fs::create_directories(folder / "x");
    testing::writeStill(folder / "a.bmp", 24, 1);
    testing::writeStill(folder / "x/a.pcx", 8, 2);
    testing::writeAnimation(folder / "b.gif", 3);
    testing::writeStill(folder / "c.tif", 1, 3);
    testing::writeText(folder / "d.bmp", "broken");
    testing::writeStill(folder / "e.bmp", 4, 4);
}

// The same inputs go to an output folder seeded with a.gif, once at -j 1 and once at -j 2. With
// seconds dropped and the folder path replaced by OUT, the two reports must be equal, and every
// file must match byte for byte. So running two jobs changes neither the names handed out nor the
// order of the report lines.
TEST_F(BatchCli, TwoJobsGiveTheSameFilesNamesAndReportAsOne)
{
    writeMixedSet(work);
    const Names inputs = {at("a.bmp"), at("x/a.pcx"), at("b.gif"), at("c.tif"), at("d.bmp"), at("e.bmp")};
    std::string reports[2];
    for (int jobs : {1, 2}) {
        const fs::path out = work / ("out" + std::to_string(jobs));
        fs::create_directories(out);
        testing::writeText(out / "a.gif", "taken");
        std::vector<std::string> args = {"convert", "--to", "gif", "--dest", out.string(), "-j", std::to_string(jobs),
                                         "--report", "jsonl", "--colors", "16", "--mode", "indexed"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const Outcome run = quill(args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        reports[jobs - 1] = withoutSeconds(run.out);
        for (size_t at; (at = reports[jobs - 1].find(out.string())) != std::string::npos;)
            reports[jobs - 1].replace(at, out.string().size(), "OUT");
        EXPECT_NE(run.err.find("d.bmp"), std::string::npos) << run.err;
    }
    EXPECT_EQ(reports[0], reports[1]);
    const Names names = folderListing(work / "out1");
    EXPECT_EQ(names, (Names{"a-1.gif", "a-2.gif", "a.gif", "b.gif", "c.gif", "e.gif"}));
    EXPECT_EQ(folderListing(work / "out2"), names);
    for (const std::string& name : names)
        EXPECT_EQ(testing::fileBytes(work / "out1" / name), testing::fileBytes(work / "out2" / name)) << name;
}

// The list has a CRLF line, a blank line and a file that does not exist. Named inputs are reported
// before listed ones. The summary counts 2 successes and 1 failure, so the blank line is no input
// and the trailing CR is not part of the name.
TEST_F(BatchCli, FromAListAndTheReportLines)
{
    testing::writeStill(work / "a.bmp");
    testing::writeStill(work / "b.bmp");
    testing::writeText(work / "list.txt", at("a.bmp") + "\r\n\n" + at("missing.bmp") + "\n");
    const Outcome run = quill({"convert", "--from-list", at("list.txt"), at("b.bmp"), "--to", "pcx", "--report",
                               "jsonl", "-j", "2"});
    EXPECT_EQ(run.exitCode, 1);
    // first and second are the ends of the first two report lines. Requiring second checks that
    // there are at least two lines.
    const size_t first = run.out.find('\n'), second = run.out.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos) << run.out;
    // Named files first, then those of the list, each line one input.
    EXPECT_EQ(run.out.substr(0, run.out.find(',')), "{\"input\": \"" + at("b.bmp") + "\"");
    // Takes the text from just after the first newline up to the first comma of the second line,
    // which ends its input field.
    EXPECT_EQ(run.out.substr(first + 1, run.out.find(',', first) - first - 1), "{\"input\": \"" + at("a.bmp") + "\"");
    EXPECT_NE(run.out.find("\"outputs\": [], \"code\": 1, \"message\": \"Cannot open"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("2 files have been successfully converted and 1 file failed.\n"), std::string::npos)
        << run.err;
}

// Ctrl+C while a file is being written: exit status 130, no output, no
// temporary file, the original under its own name (one job and two).
TEST_F(BatchCli, CtrlCLeavesNoPartialFileAndNoHalfMovedOriginal)
{
    {
        // A 2000x2000 24-bit picture makes each write last long enough to be interrupted. It is
        // written directly, not through quill.
        ImageFileRequest big;
        big.fileName = work / "big.bmp";
        big.frames = makeFrames(1);
        big.frames[0].image = testing::makePatternImage(2000, 2000, 24, 5);
        big.screenWidth = big.screenHeight = 2000;
        ASSERT_EQ(writeImageFile(big, OverwriteMode::Replace), ResultCode::Ok);
    }
    fs::copy_file(work / "big.bmp", work / "big2.bmp");
    const std::string original = fileText(work / "big.bmp");
    const fs::path data = dir / "data";
    ASSERT_EQ(::setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
    for (const char* jobs : {"1", "2"}) {
        testing::RunningQuill quill(dir, {"convert", at("big.bmp"), at("big2.bmp"), "--to", "gif", "-j", jobs,
                                          "--trash-originals"});
        // Wait until a temporary file shows that a write has begun.
        bool writing = false;
        // Polls every 50 ms, at most 600 times (30 seconds), for a name starting with ~ql. rfind
        // with position 0 is a starts-with test.
        for (int i = 0; i < 600 && !writing; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (const std::string& name : folderListing(work))
                writing = writing || name.rfind("~ql", 0) == 0;
        }
        EXPECT_TRUE(writing) << "-j " << jobs;
        // After the interrupt the status must be 130. The folder must hold just the two inputs,
        // big.bmp's bytes must be unchanged, and big.bmp must not be in the trash.
        quill.interrupt();
        const Outcome run = quill.wait();
        EXPECT_EQ(run.exitCode, 130) << "-j " << jobs << ": " << run.err;
        EXPECT_EQ(folderListing(work), (Names{"big.bmp", "big2.bmp"})) << "-j " << jobs;
        EXPECT_EQ(fileText(work / "big.bmp"), original);
        EXPECT_FALSE(fs::exists(data / "Trash/files/big.bmp"));
    }
    ::unsetenv("XDG_DATA_HOME");
}

// --use-settings: the desktop's stored choices (as the desktop's store keeps
// them) where no flag is given, flags over them, and nothing stored back.
TEST_F(BatchCli, UseSettingsStartsFromTheDesktopsStoredChoices)
{
    // The test needs quill_desktop_settings.so beside the program and is skipped without it.
    if (!fs::exists(fs::path(QUILL_PROGRAM).parent_path() / "quill_desktop_settings.so"))
        GTEST_SKIP() << "built without the desktop program";
    testing::writeStill(work / "a.bmp", 24, 1);
    fs::create_directories(work / "out");
    const fs::path config = dir / "config";
    const fs::path store = config / "Fernhook Software/Quillonaire.conf";
    fs::create_directories(store.parent_path());
    // The store is written in the settings file's own text form, with spaces in group and key
    // names written as %20. Format 0 is BMP, so Color Mode 2 is read in BMP's list. The stored
    // JPEG export quality is 20.
    const std::string stored = "[Batch%20Conversion]\nFormat=0\nDestination=2\nCommon%20Directory=" + at("out") +
                               "\nChange%20Color%20Mode=1\nColor%20Mode=2\n\n"
                               "[JPEG%20export]\nQuality=20\n";
    testing::writeText(store, stored);
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", config.c_str(), 1), 0);
    // The stored common folder and colour mode ("Grayscale" in the BMP list, kept for GIF).
    const Outcome batch = quill({"convert", at("a.bmp"), "--to", "gif", "--use-settings"});
    const Outcome low = quill({"convert", at("a.bmp"), at("low.jpg"), "--use-settings"});
    const Outcome flagged = quill({"convert", at("a.bmp"), at("flagged.jpg"), "--use-settings", "--quality", "75"});
    ::unsetenv("XDG_CONFIG_HOME");
    const Outcome plain = quill({"convert", at("a.bmp"), at("plain.jpg")});
    for (const Outcome* run : {&batch, &low, &flagged, &plain})
        ASSERT_EQ(run->exitCode, 0) << run->err;
    EXPECT_EQ(folderListing(work / "out"), Names{"a.gif"});
    const ImageFileRequest gif = testing::readBackFile(work / "out/a.gif");
    ASSERT_EQ(gif.frames.size(), 1u);
    const RasterImage& image = *gif.frames[0].image;
    const ConstImageLock lock(image);
    // All 1 << bits palette entries have equal red, green and blue, so the stored Grayscale mode
    // was applied.
    for (const PaletteEntry& entry : std::span(lock.palette(), size_t(1) << image.bitsPerPixel()))
        ASSERT_TRUE(entry.red == entry.green && entry.green == entry.blue);
    // The stored quality, unless --quality says otherwise.
    EXPECT_NE(testing::fileBytes(work / "low.jpg"), testing::fileBytes(work / "plain.jpg"));
    // flagged, at --quality 75, equals plain, which uses no stored settings. low, at the stored
    // 20, differs.
    EXPECT_EQ(testing::fileBytes(work / "flagged.jpg"), testing::fileBytes(work / "plain.jpg"));
    // The store file is byte for byte as written: --use-settings only reads it.
    EXPECT_EQ(fileText(store), stored);
}

// A still BMP shows loop "none" and disposal "unspecified". The file that does not exist gives
// status 1 and a message, but still.bmp is described all the same.
TEST_F(BatchCli, InfoJsonWordsForLoopAndDisposal)
{
    testing::writeStill(work / "still.bmp");
    const Outcome run = quill({"info", "--json", at("still.bmp"), at("missing.bmp")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "{\"file\": \"" + at("still.bmp") + "\", \"format\": \"BMP\", \"width\": 6, \"height\": 4, "
                       "\"loop\": \"none\", \"frames\": [{\"index\": 0, \"left\": 0, \"top\": 0, \"width\": 6, "
                       "\"height\": 4, \"bits\": 8, \"delay_cs\": 0, \"disposal\": \"unspecified\", "
                       "\"transparent\": false}]}\n");
    EXPECT_NE(run.err.find("missing.bmp"), std::string::npos);
}

} // namespace
} // namespace quill
