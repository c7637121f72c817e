/*
 * Checks ImportSequence, which reads the listed picture files in order into one run of frames, and
 * the helpers that load those frames into an AnimatedDocument or insert them into one. Before each
 * test the fixture writes a one-frame 8-bit BMP, a three-frame GIF and a 24-bit PCX into a fresh
 * temporary folder. A scripted host receives the progress events and messages. Single pictures
 * take the given delay and disposal, while animation frames keep their own.
 */
#include "batch/sequence_import.h"

#include <gtest/gtest.h>

#include "tests/support/sample_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill::batch {
namespace {

namespace fs = std::filesystem;

class SequenceImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::writeStill(dir / "a.bmp", 8, 1);
        testing::writeAnimation(dir / "b.gif", 3);
        testing::writeStill(dir / "c.pcx", 24, 2);
    }
    testing::ScriptedHost host;
    ScopedHost scope{host};
    testing::TempDir dir;
    // Delay 10 and restore-to-background, given to single pictures only.
    const ImportOptions delay10Background{10, control::kRestoreBackground};
};

TEST_F(SequenceImport, SingleImagesTakeTheDelayAndDisposalAnimationsKeepTheirs)
{
    ImportedSequence imported;
    ASSERT_EQ(ImportSequence({dir / "a.bmp", dir / "b.gif", dir / "c.pcx"}, delay10Background, {}, imported),
              ResultCode::Ok);
    // Expected values per frame, in order: a.bmp, b.gif's three frames, then c.pcx. The control
    // values are the GIF disposal field in bits 2-4: 8 is restore to background, 4 is do not
    // dispose and 12 is restore previous.
    const struct {
        uint16_t delay;
        uint8_t control;
        int16_t left;
    } want[] = {{10, 8, 0}, {10, 4, 0}, {20, 8, 1}, {30, 12, 2}, {10, 8, 0}};
    ASSERT_EQ(imported.frames.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const Frame& f = imported.frames[i];
        EXPECT_EQ(f.delay, want[i].delay) << "frame " << i;
        // The transparent flag is masked out, so only the disposal and the remaining bits are
        // compared.
        EXPECT_EQ(f.controlByte & ~control::kTransparent, want[i].control) << "frame " << i;
        EXPECT_EQ(f.left, want[i].left) << "frame " << i;
    }
    EXPECT_EQ(imported.frames[4].image->bitsPerPixel(), 24);
    EXPECT_EQ(std::vector<std::string>(host.progressEvents.begin(), host.progressEvents.begin() + 1),
              std::vector<std::string>{"show:Importing a.bmp"});

    AnimatedDocument document;
    loadImportedSequence(document, std::move(imported.frames), loopCountFor(LoopMode::Forever, 0));
    EXPECT_EQ(document.loopCount(), -1);
    EXPECT_EQ(document.screenWidth(), 7); // the widest reach: frame 2 of b.gif at 2 + 5
    // Height 5 likewise comes from b.gif's last frame: top 2 plus height 3.
    EXPECT_EQ(document.screenHeight(), 5);
    EXPECT_FALSE(document.isModified());
}

// A file holding only a GIF signature and a file that does not exist both fail the import, even
// after a.bmp has been read. No frames are kept, and the last message names the bad file.
TEST_F(SequenceImport, AnUnreadableFileFailsTheWholeImport)
{
    testing::writeText(dir / "broken.gif", "GIF89a but nothing more");
    for (const char* bad : {"broken.gif", "missing.bmp"}) {
        // Cleared for each case so that messages().back() belongs to this case.
        host.clearMessages();
        ImportedSequence imported;
        EXPECT_NE(ImportSequence({dir / "a.bmp", dir / bad, dir / "c.pcx"}, {}, {}, imported), ResultCode::Ok) << bad;
        EXPECT_TRUE(imported.frames.empty()) << bad;
        ASSERT_FALSE(host.messages().empty()) << bad;
        EXPECT_NE(host.messages().back().find(bad), std::string::npos) << host.messages().back();
    }
}

TEST_F(SequenceImport, FilesOfNoFormatArePassedOverAndAFileListedTwiceComesTwice)
{
    testing::writeText(dir / "notes.txt", "not a picture");
    ImportedSequence imported;
    ASSERT_EQ(ImportSequence({dir / "a.bmp", dir / "notes.txt", dir / "a.bmp"}, {}, {}, imported), ResultCode::Ok);
    EXPECT_EQ(imported.frames.size(), 2u);
    EXPECT_EQ(imported.skipped, std::vector<fs::path>{dir / "notes.txt"});
    // Reusing imported shows that the call replaces what it held: the two frames from before are
    // gone.
    ASSERT_EQ(ImportSequence({dir / "notes.txt"}, {}, {}, imported), ResultCode::Ok);
    EXPECT_TRUE(imported.frames.empty());
}

TEST_F(SequenceImport, LoopModes)
{
    EXPECT_EQ(loopCountFor(LoopMode::None, 5), 0);
    EXPECT_EQ(loopCountFor(LoopMode::Forever, 5), -1);
    EXPECT_EQ(loopCountFor(LoopMode::Count, 3), 3);
}

// The document starts with three frames and frame 1 current. b.gif's three frames and a.bmp go in
// at positions 2 to 5, and the first of them becomes current. Only the inserted frames are
// selected, and a single undo step named "Insert File" covers them.
TEST_F(SequenceImport, InsertFileAddsTheFramesAfterTheCurrentOneAsOneUndoStep)
{
    AnimatedDocument document;
    document.load(DocumentState{10, 10, FrameList(3), 0});
    document.setCurrentFrame(1);
    ASSERT_EQ(insertFileSequence(document, {dir / "b.gif", dir / "a.bmp"}, delay10Background, {}), ResultCode::Ok);
    ASSERT_EQ(document.frameCount(), 7);
    EXPECT_EQ(document.currentFrame(), 2);
    EXPECT_EQ(document.undoName(), "Insert File");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(document.frames()[size_t(i)].selected, i >= 2 && i <= 5) << "frame " << i;
    EXPECT_EQ(document.frames()[5].delay, 10);

    // A failed import changes nothing.
    ASSERT_NE(insertFileSequence(document, {dir / "a.bmp", dir / "missing.bmp"}, {}, {}), ResultCode::Ok);
    EXPECT_EQ(document.frameCount(), 7);
    // One undo takes the count back to 3, so the failed call added no undo step of its own.
    EXPECT_TRUE(document.undoOrRedo());
    EXPECT_EQ(document.frameCount(), 3);
}

} // namespace
} // namespace quill::batch
