#include "processing/row_buffers.h"

#include <gtest/gtest.h>

#include "core/pixel_access.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

TEST(RowBuffers, IndexedRowsUnpackThroughThePaletteWithoutWritingPastTheRow)
{
    // Wide 8-bit rows take a path of their own (one 4-byte store per pixel).
    for (int bpp : {1, 4, 8})
        for (int width : {1, 256, 257, 1001}) {
            SCOPED_TRACE(::testing::Message() << bpp << " bits, " << width << " wide");
            auto image = testing::makePatternImage(width, 2, bpp, uint32_t(width));
            ConstImageLock lock(*image);
            for (int y = 0; y < 2; ++y) {
                std::vector<uint8_t> rgb(size_t(width) * 3); // exactly the row: the sanitizer sees any overrun
                unpackRowToRgb(lock.row(y), width, bpp, lock.palette(), rgb.data());
                for (int x = 0; x < width; ++x) {
                    const PaletteEntry& e = lock.palette()[getIndex(lock.row(y), x, bpp)];
                    ASSERT_EQ(rgb[size_t(3 * x)], e.red) << "pixel " << x;
                    ASSERT_EQ(rgb[size_t(3 * x + 1)], e.green) << "pixel " << x;
                    ASSERT_EQ(rgb[size_t(3 * x + 2)], e.blue) << "pixel " << x;
                }
            }
        }
}

} // namespace
} // namespace quill
