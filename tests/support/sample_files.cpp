/*
 * Writes small pattern pictures and animations through the format layer and reads files back. The
 * helpers assert inside themselves, so a failed write fails the calling test.
 */
#include "tests/support/sample_files.h"

#include <gtest/gtest.h>

#include "tests/support/image_helpers.h"

namespace quill::testing {

void writeStill(const std::filesystem::path& path, int bitsPerPixel, uint32_t seed)
{
    ImageFileRequest request;
    request.fileName = path;
    request.frames = makeFrames(1);
    request.frames[0].image = makePatternImage(6, 4, bitsPerPixel, seed);
    request.screenWidth = 6;
    request.screenHeight = 4;
    ASSERT_EQ(writeImageFile(request, OverwriteMode::Replace), ResultCode::Ok) << path;
}

void writeAnimation(const std::filesystem::path& path, int frames)
{
    ImageFileRequest request;
    request.fileName = path;
    for (int i = 0; i < frames; ++i) {
        Frame f;
        f.image = makePatternImage(5, 3, 8, uint32_t(i + 7));
        f.left = int16_t(i);
        f.top = int16_t(i);
        f.delay = uint16_t(10 * (i + 1));
        // Disposal cycles through 1, 2, 3: frame 3 gets 1 + 3 % 3 = 1.
        f.controlByte = control::withDisposal(0, 1 + i % 3);
        request.frames.push_back(f);
    }
    // Frame i sits at (i, i) and is 5x3, so the last one ends at column frames + 4, inside a
    // screen of 5 + frames.
    request.screenWidth = int16_t(5 + frames);
    request.screenHeight = int16_t(3 + frames);
    request.loopCount = -1;
    ASSERT_EQ(writeImageFile(request, OverwriteMode::Replace), ResultCode::Ok) << path;
}

ImageFileRequest readBackFile(const std::filesystem::path& path)
{
    ImageFileRequest request;
    request.fileName = path;
    // The status readImageFile returns is not kept.
    readImageFile(request);
    return request;
}

} // namespace quill::testing
