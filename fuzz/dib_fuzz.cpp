// Packed bitmaps (the clipboard's picture): whatever is read survives a
// packed-bitmap round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats/bmp/bmp_codec.h"
#include "fuzz/fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quill;
    const auto image = packedDibToImage(data, size, kFuzzPixelLimit);
    if (!image)
        return 0;
    const std::vector<uint8_t> dib = imageToPackedDib(*image);
    const auto back = packedDibToImage(dib.data(), dib.size(), kFuzzPixelLimit);
    if (!back || !sameFuzzImage(*back, *image))
        __builtin_trap();
    return 0;
}
