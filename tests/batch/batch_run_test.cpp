#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include "batch/original_moves.h"
#include "tests/support/sample_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_helpers.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill::batch {
namespace {

namespace fs = std::filesystem;
using testing::fileText;
using testing::folderListing;
using Names = std::vector<std::string>;

class BatchRun : public ::testing::Test {
protected:
    BatchRequest request(std::vector<fs::path> files, const char* extension)
    {
        BatchRequest r;
        r.files = std::move(files);
        r.target = batchTargetNamed(extension);
        return r;
    }
    // Names of the files of the folder that are not the test's trash.
    Names listing() const
    {
        Names names = folderListing(dir.path());
        std::erase(names, "trash");
        return names;
    }
    std::string lastMessage() const { return host.messages().empty() ? "" : host.messages().back(); }

    testing::ScriptedHost host;
    ScopedHost scope{host};
    testing::TempDir dir;
};

TEST_F(BatchRun, AThreeFrameGifToBmpGivesThreeNumberedFiles)
{
    testing::writeAnimation(dir / "anim.gif", 3);
    const BatchReport report = RunBatch(request({dir / "anim.gif"}, "bmp"), {});
    EXPECT_EQ(report.converted, 1u);
    EXPECT_EQ(listing(), (Names{"anim   1.bmp", "anim   2.bmp", "anim.bmp", "anim.gif"}));
    for (const char* name : {"anim.bmp", "anim   1.bmp", "anim   2.bmp"})
        EXPECT_EQ(testing::readBackFile(dir / name).frames.size(), 1u) << name;
    EXPECT_EQ(reportText(report.listed, report.converted), "1 file has been successfully converted.\n");
}

TEST_F(BatchRun, ATakenNameGetsTheNextNumberAndNoNameIsGivenTwice)
{
    fs::create_directories(dir / "x");
    fs::create_directories(dir / "y");
    fs::create_directories(dir / "out");
    testing::writeStill(dir / "x/a.bmp");
    testing::writeStill(dir / "y/a.gif");
    testing::writeText(dir / "x/a.pcx", "taken");
    testing::writeText(dir / "out/a.pcx", "taken");

    // Beside the original: a.bmp to PCX next to an a.pcx gives a-1.pcx.
    BatchRequest beside = request({dir / "x/a.bmp"}, "pcx");
    std::vector<PlannedFile> plan;
    ASSERT_EQ(planBatch(beside, plan), ResultCode::Ok);
    EXPECT_EQ(plan[0].targets, std::vector<fs::path>{dir / "x/a-1.pcx"});

    // Into one folder: the second a gets the name after the first's.
    BatchRequest common = request({dir / "x/a.bmp", dir / "y/a.gif"}, "pcx");
    common.order = ListOrder::AsGiven;
    common.destination = Destination::CommonDirectory;
    common.commonDirectory = dir / "out";
    ASSERT_EQ(planBatch(common, plan), ResultCode::Ok);
    EXPECT_EQ(plan[0].targets, std::vector<fs::path>{dir / "out/a-1.pcx"});
    EXPECT_EQ(plan[1].targets, std::vector<fs::path>{dir / "out/a-2.pcx"});
    // Replacing takes the existing name, but still never one given out in the run.
    common.overwrite = OverwriteMode::Replace;
    ASSERT_EQ(planBatch(common, plan), ResultCode::Ok);
    EXPECT_EQ(plan[0].targets, std::vector<fs::path>{dir / "out/a.pcx"});
    EXPECT_EQ(plan[1].targets, std::vector<fs::path>{dir / "out/a-1.pcx"});
    // Refusing fails the file whose name is taken, before anything is read.
    common.overwrite = OverwriteMode::Refuse;
    ASSERT_EQ(planBatch(common, plan), ResultCode::Ok);
    EXPECT_EQ(plan[0].refused, ResultCode::Exists);
    EXPECT_EQ(convertPlannedFile(common, plan[0], {}).code, ResultCode::Exists);
    EXPECT_EQ(fileText(dir / "out/a.pcx"), "taken");

    const BatchReport report = RunBatch(beside, {});
    EXPECT_EQ(report.converted, 1u);
    EXPECT_EQ(folderListing(dir / "x"), (Names{"a-1.pcx", "a.bmp", "a.pcx"}));
    EXPECT_EQ(fileText(dir / "x/a.pcx"), "taken");
}

TEST_F(BatchRun, TheListIsTakenFromLastToFirstUnlessTheOrderIsGiven)
{
    BatchRequest r = request({dir / "a.bmp", dir / "b.bmp", dir / "c.bmp"}, "gif");
    std::vector<PlannedFile> plan;
    ASSERT_EQ(planBatch(r, plan), ResultCode::Ok);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].input, dir / "c.bmp");
    EXPECT_EQ(plan[2].input, dir / "a.bmp");
    r.order = ListOrder::AsGiven;
    ASSERT_EQ(planBatch(r, plan), ResultCode::Ok);
    EXPECT_EQ(plan[0].input, dir / "a.bmp");
}

TEST_F(BatchRun, OutputNamesReplaceOnlyTheFileNamesExtension)
{
    const BatchRequest r = request({}, "gif");
    EXPECT_EQ(outputNameFor(r, "/p.q/notes"), fs::path("/p.q/notes.gif"));
    EXPECT_EQ(outputNameFor(r, "/p/a.b.bmp"), fs::path("/p/a.b.gif"));
    EXPECT_EQ(outputNameFor(r, "/p/.hidden"), fs::path("/p/.hidden.gif"));
    BatchRequest common = r;
    common.destination = Destination::CommonDirectory;
    common.commonDirectory = "/out";
    EXPECT_EQ(outputNameFor(common, "/p/a.BMP"), fs::path("/out/a.gif"));
}

TEST_F(BatchRun, MovingTheOriginalInPlaceLeavesTheConvertedFileAndTheOriginalInTheTrash)
{
    fs::create_directories(dir / "trash");
    host.trashFolder = dir / "trash";
    testing::writeAnimation(dir / "a.gif", 2);
    const std::string original = fileText(dir / "a.gif");
    BatchRequest r = request({dir / "a.gif"}, "gif");
    r.moveOriginal = true;
    r.colorMode = ColorModeChange{ColorModeChoice::Grayscale, {}, {}, {}};
    const BatchReport report = RunBatch(r, {});
    EXPECT_EQ(report.converted, 1u) << lastMessage();
    EXPECT_EQ(listing(), Names{"a.gif"});
    EXPECT_EQ(fileText(dir / "trash/a.gif"), original);
    EXPECT_EQ(host.trashed, std::vector<fs::path>{dir / "a.gif"});
    const ImageFileRequest converted = testing::readBackFile(dir / "a.gif");
    ASSERT_EQ(converted.frames.size(), 2u);
    EXPECT_NE(fileText(dir / "a.gif"), original);
}

TEST_F(BatchRun, WithoutATrashTheOriginalIsKeptAndTheOutputTakesTheNextName)
{
    testing::writeStill(dir / "a.gif");
    testing::writeStill(dir / "b.bmp");
    const std::string original = fileText(dir / "a.gif");
    BatchRequest r = request({dir / "a.gif", dir / "b.bmp"}, "gif");
    r.moveOriginal = true;
    std::vector<PlannedFile> plan;
    ASSERT_EQ(planBatch(r, plan), ResultCode::Ok);
    ASSERT_EQ(plan[1].input, dir / "a.gif");
    const FileOutcome kept = convertPlannedFile(r, plan[1], {});
    EXPECT_EQ(kept.code, ResultCode::Ok);
    EXPECT_TRUE(kept.originalKept);
    EXPECT_EQ(kept.outputs, std::vector<fs::path>{dir / "a-1.gif"});
    EXPECT_EQ(fileText(dir / "a.gif"), original);
    EXPECT_NE(lastMessage().find("The original is kept where it was"), std::string::npos) << lastMessage();
    // An output beside an original of another name: both stay.
    const FileOutcome beside = convertPlannedFile(r, plan[0], {});
    EXPECT_TRUE(beside.originalKept);
    EXPECT_EQ(beside.outputs, std::vector<fs::path>{dir / "b.gif"});
    EXPECT_EQ(listing(), (Names{"a-1.gif", "a.gif", "b.bmp", "b.gif"}));
}

TEST_F(BatchRun, AFailedWriteRestoresTheOriginalAndLeavesNothing)
{
    // The stored JPEG options refuse indexed pictures.
    testing::writeStill(dir / "a.bmp");
    const std::string original = fileText(dir / "a.bmp");
    BatchRequest r = request({dir / "a.bmp"}, "jpg");
    r.moveOriginal = true;
    const BatchReport report = RunBatch(r, {});
    EXPECT_EQ(report.converted, 0u);
    EXPECT_EQ(report.remaining, std::vector<fs::path>{dir / "a.bmp"});
    EXPECT_EQ(listing(), Names{"a.bmp"});
    EXPECT_EQ(fileText(dir / "a.bmp"), original);
    EXPECT_NE(lastMessage().find("a.jpg: File format is not supported"), std::string::npos) << lastMessage();
    EXPECT_EQ(reportText(report.listed, report.converted), "Failed to convert any of the selected files.");
}

TEST_F(BatchRun, AnOriginalIsNeverRenamedOverAnExistingFile)
{
    testing::writeStill(dir / "a.bmp");
    testing::writeText(dir / "a.bmp.original", "mine");
    EXPECT_EQ(setOriginalAside(dir / "a.bmp"), ResultCode::Reported);
    EXPECT_EQ(fileText(dir / "a.bmp.original"), "mine");
    EXPECT_TRUE(fs::exists(dir / "a.bmp"));
}

TEST_F(BatchRun, TwoFilesOfWhichOneFailsGiveTheMixedReport)
{
    testing::writeStill(dir / "good.bmp");
    const BatchReport report = RunBatch(request({dir / "good.bmp", dir / "missing.bmp"}, "pcx"), {});
    EXPECT_EQ(report.listed, 2u);
    EXPECT_EQ(report.converted, 1u);
    EXPECT_EQ(report.remaining, std::vector<fs::path>{dir / "missing.bmp"});
    EXPECT_EQ(reportText(report.listed, report.converted),
              "1 file has been successfully converted and 1 file failed.");
}

TEST_F(BatchRun, ReportTexts)
{
    EXPECT_EQ(reportText(3, 3), "3 files have been successfully converted.\n");
    EXPECT_EQ(reportText(5, 2), "2 files have been successfully converted and 3 files failed.");
    EXPECT_EQ(reportText(3, 1), "1 file has been successfully converted and 2 files failed.");
    EXPECT_EQ(reportText(4, 0), "Failed to convert any of the selected files.");
}

TEST_F(BatchRun, TheColourModeChangesEveryFrameAndLeavesThoseAlreadyInIt)
{
    testing::writeStill(dir / "one.bmp", 1);
    testing::writeStill(dir / "full.bmp", 24);
    BatchRequest r = request({dir / "one.bmp", dir / "full.bmp"}, "dib");
    r.colorMode = ColorModeChange{ColorModeChoice::Bitmap, {}, {}, {}};
    ASSERT_EQ(RunBatch(r, {}).converted, 2u);
    EXPECT_EQ(testing::readBackFile(dir / "full.dib").frames[0].image->bitsPerPixel(), 1);
    const ImageFileRequest one = testing::readBackFile(dir / "one.dib");
    const ImageFileRequest before = testing::readBackFile(dir / "one.bmp");
    EXPECT_EQ(testing::toRgb(*one.frames[0].image), testing::toRgb(*before.frames[0].image));

    r.files = {dir / "full.bmp"};
    r.target = batchTargetNamed("pcx");
    r.colorMode = ColorModeChange{ColorModeChoice::IndexedColor, {}, IndexedOptions(PaletteKind::Adaptive, 16,
                                                                                    DitherKind::None), {}};
    r.overwrite = OverwriteMode::Replace;
    ASSERT_EQ(RunBatch(r, {}).converted, 1u);
    EXPECT_EQ(testing::readBackFile(dir / "full.pcx").frames[0].image->bitsPerPixel(), 4);
}

TEST_F(BatchRun, StoppingEndsTheFileAtHandAndStartsNoOther)
{
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        testing::writeStill(dir / name);
    int polls = 0;
    const Callbacks stopSoon{[&polls] { return ++polls > 2; }, {}};
    BatchRequest r = request({dir / "a.bmp", dir / "b.bmp", dir / "c.bmp"}, "tif");
    r.order = ListOrder::AsGiven;
    const BatchReport report = RunBatch(r, stopSoon);
    EXPECT_TRUE(report.stopped);
    EXPECT_LT(report.converted, 3u);
    EXPECT_EQ(report.remaining.size(), 3u - report.converted);
    EXPECT_FALSE(fs::exists(dir / "c.tif"));
    for (const auto& name : listing())
        EXPECT_EQ(name.find("~ql"), std::string::npos) << name;
}

} // namespace
} // namespace quill::batch
