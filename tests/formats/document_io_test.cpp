/*
 * Exercises saving and opening an animated document through saveDocument and openDocument, against
 * a scripted host and a temporary folder. The fixture builds a fresh ScriptedHost for each test
 * and installs it through ScopedHost, so the progress events and file choices it records can be
 * checked after each call. The first test saves three frames and checks that frames are busy
 * during the save and that the extra frames go to numbered files. It then opens one of those files
 * into a document that already holds other frames and undo history. The second test checks that
 * refused or failed operations return their codes and leave the document as it was.
 */
#include "formats/document_io.h"

#include <fstream>
#include <gtest/gtest.h>

#include "tests/support/image_helpers.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

class DocumentIo : public ::testing::Test {
protected:
    testing::ScriptedHost host;
    // Members are built in declaration order, so host exists before the scope installs it; the
    // checks on host after each call rely on this.
    ScopedHost scope{host};
    testing::TempDir dir;
};

TEST_F(DocumentIo, SaveAndOpenWithTheirCaptions)
{
    DocumentState state;
    state.screenWidth = 6;
    state.screenHeight = 5;
    state.frames = makeFrames(3);
    for (Frame& f : state.frames)
        f.image = testing::makePatternImage(6, 5, 24);
    AnimatedDocument doc;
    doc.load(state);
    doc.setModified();

    bool busyWhileSaving = false;
    Callbacks callbacks;
    // The progress callback runs in the middle of the save, so sampling anyFrameBusy here records
    // whether the frames are held busy while writing; the check after the save shows they are
    // released.
    callbacks.progress = [&](int32_t, int32_t) { busyWhileSaving = doc.anyFrameBusy(); };
    fs::path path = dir / "a.bmp";
    ASSERT_EQ(saveDocument(doc, path, SaveKind::Save, callbacks), ResultCode::Ok);
    EXPECT_TRUE(busyWhileSaving);
    EXPECT_FALSE(doc.anyFrameBusy());
    EXPECT_FALSE(doc.isModified());
    // The first frame keeps the given name. The second and third get their frame number
    // right-aligned in four characters before the extension.
    EXPECT_TRUE(fs::exists(dir / "a   1.bmp"));
    EXPECT_TRUE(fs::exists(dir / "a   2.bmp"));
    EXPECT_EQ(host.progressEvents.front(), "show:Saving a.bmp");

    AnimatedDocument opened;
    // The target starts with four frames and an undo step, so the checks below show that opening
    // replaces both.
    opened.frames() = makeFrames(4);
    opened.recordUndo("Crop");
    path = dir / "a   2.bmp";
    host.progressEvents.clear();
    ASSERT_EQ(openDocument(opened, path), ResultCode::Ok);
    EXPECT_EQ(host.progressEvents.front(), "show:Reading a   2.bmp");
    EXPECT_EQ(opened.frameCount(), 1);
    EXPECT_EQ(opened.currentFrame(), 0);
    EXPECT_EQ(opened.screenWidth(), 6);
    // The opened file held the third frame, so its image must match frame index 2 of the saved
    // document.
    EXPECT_TRUE(testing::sameImage(*opened.frames()[0].image, *doc.frames()[2].image));
    EXPECT_EQ(opened.undoName(), "") << "a file just opened has nothing to undo";
}

TEST_F(DocumentIo, RefusalsLeaveEverythingAsItWas)
{
    AnimatedDocument doc;
    // The fields in order are screen width, screen height, frames and current frame. Neither of
    // the two frames has an image yet, which is why the first save is refused.
    doc.load(DocumentState{4, 4, makeFrames(2), 0});
    doc.setModified();
    fs::path path = dir / "a.bmp";
    EXPECT_EQ(saveDocument(doc, path), ResultCode::Internal) << "every frame is empty";
    doc.frames()[0].image = testing::makePatternImage(4, 4, 8);
    // Now that there is an image, the busy flag is the only reason left to refuse the save.
    doc.frames()[0].busy = true;
    EXPECT_EQ(saveDocument(doc, path), ResultCode::Internal) << "a frame is busy";
    doc.frames()[0].busy = false;
    ASSERT_EQ(saveDocument(doc, path, SaveKind::Copy), ResultCode::Ok);
    EXPECT_TRUE(doc.isModified()) << "a copy does not bring the document up to date";

    // An empty path makes saveDocument show a Save As choice. No answer is scripted, so nothing is
    // chosen and the call returns Aborted.
    fs::path none;
    EXPECT_EQ(saveDocument(doc, none), ResultCode::Aborted);
    EXPECT_EQ(host.fileChoicesShown.back().title, "Save As");
    EXPECT_EQ(openDocument(doc, none), ResultCode::Aborted);
    fs::path broken = dir / "broken.bmp";
    // The file exists but holds text, so opening it reports Corrupt rather than a missing file.
    std::ofstream(broken) << "not a bitmap";
    EXPECT_EQ(openDocument(doc, broken), ResultCode::Corrupt);
    EXPECT_EQ(doc.frameCount(), 2) << "a failed open leaves the document";
}

} // namespace
} // namespace quill
