/*
 * Reads TIFF with each buffer size, then checks that the row reader agrees with that image.
 */
#include "formats/tiff/tiff_codec.h"
#include "fuzz/fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const quill::ImageRef image = quill::fuzzReader(quill::ReadTiff, data, size);
    quill::fuzzRows(quill::OpenTiffRowReader, image, data, size);
    return 0;
}
