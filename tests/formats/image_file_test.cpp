#include "formats/image_file.h"

#include <fstream>
#include <gtest/gtest.h>

#include "formats/file_dialog.h"
#include "tests/support/image_helpers.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

class ImageFile : public ::testing::Test {
protected:
    void SetUp() override { fileDialogMemory() = FileDialogMemory{}; }

    ImageFileRequest oneFrame(const fs::path& name)
    {
        ImageFileRequest request;
        request.fileName = name;
        request.frames = makeFrames(1);
        request.frames[0].image = testing::makePatternImage(4, 3, 8);
        request.screenWidth = 4;
        request.screenHeight = 3;
        return request;
    }

    testing::ScriptedHost host;
    ScopedHost scope{host};
    testing::TempDir dir;
};

TEST_F(ImageFile, FormatsWithoutACodecGiveResult3)
{
    for (const char* name : {"a.txt", "disc.pcd", "noext"}) {
        ImageFileRequest read;
        read.fileName = dir / name;
        EXPECT_EQ(readImageFile(read), ResultCode::Format) << name;
        EXPECT_TRUE(read.frames.empty());
        ImageFileRequest write = oneFrame(dir / name);
        EXPECT_EQ(writeImageFile(write, OverwriteMode::Replace), ResultCode::Format) << name;
        EXPECT_EQ(countImagesInFile(dir / name), 0) << name;
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(host.fileChoicesShown.empty()) << "a path handed in is never questioned";
}

TEST_F(ImageFile, WithoutANameTheDialogAsksAndCancelGivesAborted)
{
    ImageFileRequest read;
    EXPECT_EQ(readImageFile(read), ResultCode::Aborted);
    ImageFileRequest write = oneFrame({});
    EXPECT_EQ(writeImageFile(write, OverwriteMode::Replace), ResultCode::Aborted);
    ASSERT_EQ(host.fileChoicesShown.size(), 2u);
    EXPECT_TRUE(host.fileChoicesShown[0].forOpening);
    EXPECT_FALSE(host.fileChoicesShown[1].forOpening);
    EXPECT_EQ(host.fileChoicesShown[1].filterIndex, 1); // BMP preselected
}

TEST_F(ImageFile, RefusalsBeforeAnythingIsWritten)
{
    ImageFileRequest empty;
    empty.fileName = dir / "a.bmp";
    EXPECT_EQ(writeImageFile(empty, OverwriteMode::Replace), ResultCode::Internal);

    ImageFileRequest aborted = oneFrame(dir / "a.bmp");
    aborted.callbacks.abort = [] { return true; };
    EXPECT_EQ(writeImageFile(aborted, OverwriteMode::Replace), ResultCode::Aborted);
    EXPECT_EQ(readImageFile(aborted), ResultCode::Aborted);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

} // namespace
} // namespace quill
