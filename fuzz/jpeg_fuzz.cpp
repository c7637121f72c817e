/*
 * Reads JPEG with each buffer size, then checks that the row reader agrees with that image.
 */
#include "formats/jpeg/jpeg_codec.h"
#include "fuzz/fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const quill::ImageRef image = quill::fuzzReader(quill::ReadJpeg, data, size);
    quill::fuzzRows(quill::OpenJpegRowReader, image, data, size);
    return 0;
}
