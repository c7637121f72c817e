/*
 * Reads, replaces and saves the colour table of the current frame's indexed image. currentPalette
 * copies the table from the frame's image, or from its selection when there is no image.
 * editPaletteCommand is a frame command that writes given entries into every indexed image and
 * selection of each frame in scope. savePalette writes the current table to a palette file.
 */
#include "edit/palette_commands.h"

#include <algorithm>

#include "formats/palette/palette_file.h"

namespace quill::edit {

namespace {

bool hasIndexedPalette(const RasterImage* image)
{
    // Only 4- and 8-bit images have a palette to edit here; a null image has none.
    return image && (image->bitsPerPixel() == 4 || image->bitsPerPixel() == 8);
}

const RasterImage* paletteOwner(const Frame& frame) { return frame.image ? frame.image.get() : frame.floating.get(); }

// A copy of the image with the entries as its palette (as many as it holds).
ImageResult withPalette(const RasterImage& image, const std::vector<PaletteEntry>& entries)
{
    auto copy = image.clone();
    if (!copy)
        return ImageResult::none(ResultCode::Memory);
    ImageLock lock(*copy);
    // Copies only as many entries as both sides hold: 256 entries into a 16-colour palette copy
    // 16, and 16 entries into a 256-colour one leave the other 240 as they were.
    std::copy_n(entries.begin(), std::min<size_t>(entries.size(), size_t(copy->paletteSize())), lock.palette());
    copy->testGrayRamp();
    return copy;
}

} // namespace

std::vector<PaletteEntry> currentPalette(const AnimatedDocument& document)
{
    const Frame* frame = document.currentFrameRecord();
    const RasterImage* owner = frame ? paletteOwner(*frame) : nullptr;
    if (!hasIndexedPalette(owner))
        return {};
    ConstImageLock lock(*owner);
    return std::vector<PaletteEntry>(lock.palette(), lock.palette() + owner->paletteSize());
}

FrameCommand editPaletteCommand(std::vector<PaletteEntry> entries)
{
    FrameCommand c;
    c.undoName = "Edit Color Palette";
    c.parts = DocumentChange::Pixels | DocumentChange::Palette;
    c.refusal = [](const Frame& f) {
        // Only a frame whose palette owner exists and is not 4- or 8-bit is refused; an empty
        // frame passes and then has nothing to change.
        return hasIndexedPalette(paletteOwner(f)) || !paletteOwner(f) ? std::string()
                                                                      : std::string("needs a 4- or 8-bit image");
    };
    c.enabledFor = [](const Frame& f) { return hasIndexedPalette(paletteOwner(f)); };
    c.edit = [entries = std::move(entries)](Frame& frame, const FrameContext&, bool& changed) {
        // Both image and selection are recoloured with the same entries, so a merged selection
        // keeps matching its image.
        for (ImageRef* picture : {&frame.image, &frame.floating}) {
            if (!*picture || !(*picture)->isIndexed())
                continue;
            ImageResult recoloured = withPalette(**picture, entries);
            // A failed copy returns its code to runFrameCommand, which stops without commit; an
            // image already replaced in this frame stays only in the draft.
            if (!recoloured)
                return recoloured.code;
            *picture = recoloured.take();
            changed = true;
        }
        return ResultCode::Ok;
    };
    return c;
}

CommandResult savePalette(const AnimatedDocument& document, const std::filesystem::path& file)
{
    const std::vector<PaletteEntry> entries = currentPalette(document);
    if (entries.empty())
        return CommandResult::refused("needs a 4- or 8-bit image");
    const ResultCode code = writePaletteFile(paletteFileName(file), entries.data(), int(entries.size()));
    // The write result is reported whether it succeeds or fails; on success nothing() is returned,
    // because the document itself is not changed.
    reportResult(code);
    return code == ResultCode::Ok ? CommandResult::nothing() : CommandResult::failed(code);
}

} // namespace quill::edit
