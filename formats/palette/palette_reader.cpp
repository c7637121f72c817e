/*
 * Reads RIFF palette files. readPalette checks the header tags and fields in file order, fills a
 * local table, and copies it to out only after every check and read has passed. readPaletteFile
 * refuses names without a .pal ending, opens the file, buffers it and then hands the stream to
 * readPalette.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "formats/palette/palette_file.h"
#include "formats/palette/palette_format.h"

namespace quill {

namespace {

bool readTag(FileStream& stream, const char (&tag)[4])
{
    char bytes[4];
    return stream.read(bytes, 4) == 4 && std::memcmp(bytes, tag, 4) == 0;
}

} // namespace

bool readPalette(FileStream& stream, PaletteTable& out)
{
    using namespace palette_format;
    if (!readTag(stream, kRiffTag))
        return false;
    const uint32_t riff = stream.read32();
    if (!readTag(stream, kPaletteTag) || !readTag(stream, kDataTag))
        return false;
    const uint32_t data = stream.read32();
    const uint16_t version = stream.read16();
    const uint16_t count = stream.read16();
    // isAtEnd is tested together with the field checks, so a header cut short is refused. With
    // count 2, data must be 12 and the RIFF size 24.
    if (stream.isAtEnd() || version != kVersion || count > kMaxEntries || data != dataSize(count) || riff != data + 12)
        return false;
    uint8_t bytes[4 * kMaxEntries];
    if (stream.read(bytes, 4 * size_t(count)) != 4 * size_t(count))
        return false;
    PaletteTable table;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = bytes + 4 * i;
        // Each entry is built from the file bytes in the order e[2], e[1], e[0]. The fourth
        // (flags) byte is ignored and 0 is stored in its place.
        table.entries[size_t(i)] = PaletteEntry{e[2], e[1], e[0], 0};
    }
    table.count = count;
    out = table;
    return true;
}

bool hasPaletteExtension(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".pal";
}

bool readPaletteFile(const std::filesystem::path& path, PaletteTable& out)
{
    if (!hasPaletteExtension(path))
        return false;
    FileStream stream;
    if (!stream.open(path, FileStream::Mode::Read))
        return false;
    // 1024 + 24 holds the 24 header bytes and 4 * 256 entry bytes, so the largest valid palette
    // fits one buffer.
    stream.startBuffering(1024 + 24);
    return readPalette(stream, out);
}

} // namespace quill
