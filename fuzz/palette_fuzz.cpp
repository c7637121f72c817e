// Palette files: whatever the reader accepts holds at most 256 entries, with
// zeros past its count, and can be written again.
#include <cstddef>
#include <cstdint>

#include "formats/palette/palette_file.h"
#include "fuzz/fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quill;
    for (int bufferSize : kFuzzBufferSizes) {
        FileStream stream;
        openFuzzInput(stream, data, size, bufferSize);
        PaletteTable table;
        if (!readPalette(stream, table))
            continue;
        if (table.count < 0 || table.count > PaletteTable::kCapacity)
            __builtin_trap();
        for (int i = table.count; i < PaletteTable::kCapacity; ++i)
            if (table.entries[size_t(i)] != PaletteEntry{})
                __builtin_trap();
        FileStream out;
        if (openFuzzSink(out))
            writePalette(out, table.entries.data(), table.count);
    }
    return 0;
}
