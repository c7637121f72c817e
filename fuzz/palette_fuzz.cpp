// Palette files: whatever the reader accepts holds at most 256 entries, with
// zeros past its count, and can be written again.
#include <cstddef>
#include <cstdint>

#include "core/file_stream.h"
#include "formats/palette/palette_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quill;
    for (int bufferSize : {0, 3}) {
        FileStream stream;
        stream.openMemory(data, size);
        if (bufferSize)
            stream.startBuffering(bufferSize);
        PaletteTable table;
        if (!readPalette(stream, table))
            continue;
        if (table.count < 0 || table.count > PaletteTable::kCapacity)
            __builtin_trap();
        for (int i = table.count; i < PaletteTable::kCapacity; ++i)
            if (table.entries[size_t(i)] != PaletteEntry{})
                __builtin_trap();
        FileStream out;
        if (out.open("/dev/null", FileStream::Mode::Write))
            writePalette(out, table.entries.data(), table.count);
    }
    return 0;
}
