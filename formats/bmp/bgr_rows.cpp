#include "formats/bmp/bmp_format.h"

#include "processing/pixel_math.h"

namespace quill::bmp {

// Written so that the compiler turns it into byte shuffles of whole vectors.
QUILL_VECTOR_CLONES void swapRedBlue(const uint8_t* __restrict in, uint8_t* __restrict out, size_t pixels)
{
    for (size_t x = 0; x < pixels; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
    }
}

} // namespace quill::bmp
