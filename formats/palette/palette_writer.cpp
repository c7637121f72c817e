/*
 * Writes palette files. writePalette emits the header and four bytes per entry. paletteFileName
 * gives a chosen name the .pal ending. writePaletteFile checks its arguments and writes through
 * AtomicFileWriter, returning the open result or the commit result.
 */
#include "formats/atomic_file.h"
#include "formats/palette/palette_file.h"
#include "formats/palette/palette_format.h"

namespace quill {

void writePalette(FileStream& stream, const PaletteEntry* entries, int count)
{
    using namespace palette_format;
    const auto n = uint32_t(count);
    stream.write(kRiffTag, 4);
    stream.write32(riffSize(n));
    stream.write(kPaletteTag, 4);
    stream.write(kDataTag, 4);
    stream.write32(dataSize(n));
    stream.write16(kVersion);
    stream.write16(uint16_t(n));
    for (int i = 0; i < count; ++i) {
        // The flags byte is always written as 0.
        const uint8_t quad[4] = {entries[i].red, entries[i].green, entries[i].blue, 0};
        stream.write(quad, 4);
    }
}

std::filesystem::path paletteFileName(const std::filesystem::path& chosen)
{
    if (hasPaletteExtension(chosen))
        return chosen;
    std::string name = chosen.string();
    // A name that already ends in a dot gets only "pal", so "sky." becomes "sky.pal" and not
    // "sky..pal".
    if (name.empty() || name.back() != '.')
        name += '.';
    return name + "pal";
}

ResultCode writePaletteFile(const std::filesystem::path& path, const PaletteEntry* entries, int count)
{
    // Null entries are accepted only with count 0, where writePalette reads no entry.
    if (count < 0 || count > palette_format::kMaxEntries || (count > 0 && !entries))
        return ResultCode::Internal;
    AtomicFileWriter file;
    const ResultCode opened = file.open(path);
    if (opened != ResultCode::Ok)
        return opened;
    writePalette(file.stream(), entries, count);
    return file.commit();
}

} // namespace quill
