/*
 * Tests the byte count that an image of a given size and depth would need, and the per-file pixel
 * budget that checkImageSize charges for each image it accepts, together with the refusal text and
 * the overLimit flag it records.
 */
#include "core/image_size.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(ImageSize, ByteCountsAndRefusals)
{
    // Nine 1-bit pixels take 2 bytes per row and two rows make 4; the two-entry palette adds 8
    // bytes, four per entry.
    EXPECT_EQ(imageByteCount(9, 2, 1, false), 2u * 2 + 8);
    // Five 24-bit pixels take 15 bytes, and a mask of one byte per pixel adds 5.
    EXPECT_EQ(imageByteCount(5, 1, 24, true), 15u + 5);
    EXPECT_EQ(imageByteCount(32767, 32767, 24, true), 32767ull * 32767 * 4);
    // Zero marks a refusal: a side outside 1 to 32767, a negative or huge size, or the unsupported
    // depth 16.
    EXPECT_EQ(imageByteCount(0, 5, 8, false), 0u);
    EXPECT_EQ(imageByteCount(32768, 5, 8, false), 0u);
    EXPECT_EQ(imageByteCount(5, -1, 8, false), 0u);
    EXPECT_EQ(imageByteCount(4294967295ll, 4294967295ll, 24, true), 0u);
    EXPECT_EQ(imageByteCount(5, 5, 16, false), 0u);
}

TEST(ImageSize, PixelBudgetCoversAllFramesOfAFile)
{
    PixelBudget budget{1000};
    // Only pixels are charged, not the mask, so two 20 x 20 images use 800 of the 1000.
    EXPECT_EQ(checkImageSize(20, 20, 8, false, budget), ResultCode::Ok);
    EXPECT_EQ(checkImageSize(20, 20, 8, true, budget), ResultCode::Ok);
    EXPECT_EQ(budget.used, 800u);
    // 220 more pixels would bring the total to 1020, which is over 1000.
    EXPECT_EQ(checkImageSize(20, 11, 8, false, budget), ResultCode::Memory);
    EXPECT_EQ(budget.used, 800u); // a refusal charges nothing
    // Reaching the budget exactly, at 1000, is allowed.
    EXPECT_EQ(checkImageSize(20, 10, 8, false, budget), ResultCode::Ok);
    EXPECT_EQ(checkImageSize(0, 1, 8, false, budget), ResultCode::Memory);
}

TEST(ImageSize, RefusalsSayWhichLimitWasHit)
{
    PixelBudget budget{268435456};
    EXPECT_EQ(checkImageSize(40000, 40000, 24, false, budget), ResultCode::Memory);
    EXPECT_EQ(budget.refusal, "The picture is 40000 x 40000 pixels: a side may be 1 to 32767.");
    EXPECT_FALSE(budget.overLimit);
    // 20000 x 15000 is 300 million pixels, above 268435456; overLimit marks budget refusals,
    // unlike the side-length refusal above.
    EXPECT_EQ(checkImageSize(20000, 15000, 8, false, budget), ResultCode::Memory);
    EXPECT_EQ(budget.refusal, "The picture is 20000 x 15000 = 300 megapixels, over the limit of 268.4 megapixels "
                              "per file.");
    EXPECT_TRUE(budget.overLimit);
    EXPECT_EQ(checkImageSize(10000, 20000, 8, false, budget), ResultCode::Ok);
    // 200 million pixels already used plus 80 million gives 280 million, so the message names the
    // file's total.
    EXPECT_EQ(checkImageSize(10000, 8000, 8, false, budget), ResultCode::Memory);
    EXPECT_EQ(budget.refusal, "With this 10000 x 8000 picture the file comes to 280 megapixels, over the limit of "
                              "268.4 megapixels per file.");
    // Megapixels are rounded to one decimal and a zero decimal is dropped: 1.049999 gives 1 and
    // 1.05 gives 1.1.
    EXPECT_EQ(megapixels(1600000000), "1600");
    EXPECT_EQ(megapixels(1049999), "1");
    EXPECT_EQ(megapixels(1050000), "1.1");
}

} // namespace
} // namespace quill
