// Bitmap files: whatever the reader reads must survive a packed-bitmap round
// trip unchanged (packed bitmaps on their own: dib_fuzz).
#include <cstddef>
#include <cstdint>

#include "formats/bmp/bmp_codec.h"
#include "fuzz/fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quill;
    const ImageRef image = fuzzReader(readBmp, data, size);
    fuzzRows(openBmpRowReader, image, data, size);
    if (image) {
        const std::vector<uint8_t> dib = imageToPackedDib(*image);
        const auto back = packedDibToImage(dib.data(), dib.size(), kFuzzPixelLimit);
        if (!back || !sameFuzzImage(*back, *image))
            __builtin_trap();
    }
    return 0;
}
