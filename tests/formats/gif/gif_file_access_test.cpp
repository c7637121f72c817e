// GIF through the format-access layer: the export options decide between one
// file and one file per frame, and a cancelled options prompt cancels the save.
#include <gtest/gtest.h>

#include "formats/image_file.h"
#include "tests/support/image_helpers.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

class GifFileAccess : public ::testing::Test {
protected:
    // Three 6x5 8-bit frames with different pattern seeds, delays 10 to 12 and left offsets 0 to
    // 2. On the 8x5 screen the last frame ends exactly at the right edge (2 + 6 = 8). loopCount -1
    // asks for endless looping and must read back unchanged.
    ImageFileRequest animation(const fs::path& name)
    {
        ImageFileRequest request;
        request.fileName = name;
        for (int i = 0; i < 3; ++i) {
            Frame f;
            f.image = testing::makePatternImage(6, 5, 8, uint32_t(i + 1));
            f.delay = uint16_t(10 + i);
            f.left = int16_t(i);
            request.frames.push_back(f);
        }
        request.screenWidth = 8;
        request.screenHeight = 5;
        request.loopCount = -1;
        return request;
    }

    testing::ScriptedHost host;
    ScopedHost scope{host};
    testing::TempDir dir;
};

TEST_F(GifFileAccess, OneFileWithEveryFrameReadsBack)
{
    ImageFileRequest out = animation(dir / "a.gif");
    // Nothing is stored in settings, so the GIF options prompt appears once and saveSingleImage is
    // off, which puts all three frames into one file.
    ASSERT_EQ(writeImageFile(out, OverwriteMode::Refuse), ResultCode::Ok);
    EXPECT_EQ(host.optionPromptsShown, (std::vector<std::string>{"GIF Export Options"}));
    EXPECT_EQ(countImagesInFile(dir / "a.gif"), 3);

    ImageFileRequest in;
    in.fileName = dir / "a.gif";
    ASSERT_EQ(readImageFile(in), ResultCode::Ok);
    ASSERT_EQ(in.frames.size(), 3u);
    EXPECT_EQ(in.loopCount, -1);
    EXPECT_EQ(in.screenWidth, 8);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(in.frames[i].delay, out.frames[i].delay);
        EXPECT_EQ(in.frames[i].left, out.frames[i].left);
        EXPECT_TRUE(testing::sameColors(*in.frames[i].image, *out.frames[i].image)) << i;
    }
}

TEST_F(GifFileAccess, SingleImageOptionWritesOneFilePerFrame)
{
    // Use Default is needed as well, because otherwise the prompt would appear and supply its own
    // saveSingleImage value.
    host.settings().write(settings::kGifSaveSingleImage, 1);
    host.settings().write(settings::kGifUseDefault, 1);
    ImageFileRequest out = animation(dir / "b.gif");
    ASSERT_EQ(writeImageFile(out, OverwriteMode::Refuse), ResultCode::Ok);
    EXPECT_TRUE(host.optionPromptsShown.empty()) << "\"Use Default\" saves without asking";
    // The first frame keeps the given name and the others get numbered names, each file holding
    // exactly one image.
    for (const char* name : {"b.gif", "b   1.gif", "b   2.gif"})
        EXPECT_EQ(countImagesInFile(dir / name), 1) << name;
}

TEST_F(GifFileAccess, CancellingTheOptionsCancelsTheSave)
{
    host.optionAnswers = {false};
    ImageFileRequest out = animation(dir / "c.gif");
    // The single prompt is cancelled, and the empty folder shows that nothing is written before
    // the options are settled.
    EXPECT_EQ(writeImageFile(out, OverwriteMode::Refuse), ResultCode::Aborted);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

} // namespace
} // namespace quill
