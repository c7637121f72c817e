/*
 * Reads PICT with each buffer size; an image must come exactly on success.
 */
#include "formats/pict/pict_codec.h"
#include "fuzz/fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quill::fuzzReader(quill::ReadPict, data, size);
    return 0;
}
