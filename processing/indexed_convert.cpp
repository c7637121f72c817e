#include "processing/indexed_convert.h"

#include "processing/adaptive_palette.h"
#include "processing/fixed_palettes.h"
#include "processing/palette_mapping.h"
#include "processing/pattern_dither.h"
#include "processing/pixel_source.h"

namespace quill {

ImageResult ConvertToPaletteKind(const RasterImage& source, const PaletteEntry* palette, int count, DitherKind dither,
                                 const Callbacks& callbacks)
{
    if (count > 256 || count <= 0)
        return ImageResult::none();
    if (dither == DitherKind::Pattern)
        return count <= 16 ? PatternDither8(source, callbacks) : PatternDither216(source, callbacks);
    return MapToPalette(source, count, palette, dither == DitherKind::Diffusion, callbacks);
}

std::optional<PaletteTable> fixedPaletteFor(PaletteKind kind, int count)
{
    const bool small = count <= 16;
    switch (kind) {
    case PaletteKind::ExtendedUniform: return small ? PaletteTable::of(Extended16) : PaletteTable::of(Extended256);
    case PaletteKind::Uniform:
    case PaletteKind::Web: return small ? PaletteTable::of(Corners8) : PaletteTable::of(Cube216);
    case PaletteKind::Adaptive:
    case PaletteKind::FromFile: break;
    }
    return std::nullopt;
}

ImageResult ConvertToIndexedWith(const RasterImage& source, const IndexedOptions& options,
                                 const PaletteTable* filePalette, const Callbacks& callbacks)
{
    int count = options.colorCount;
    if (count > 256 || source.isEmpty())
        return ImageResult::none();
    if (options.dither == DitherKind::Pattern)
        return ConvertToPaletteKind(source, nullptr, count, options.dither, callbacks);

    PaletteTable palette;
    switch (options.palette) {
    case PaletteKind::FromFile:
        if (!filePalette)
            return ImageResult::none();
        palette = *filePalette;
        count = palette.count;
        break;
    case PaletteKind::Adaptive: {
        PixelSource pixels(1);
        pixels.add(source);
        const AdaptivePalette built = BuildAdaptivePalette(pixels, palette.entries.data(), count, 8, callbacks);
        if (built.code != ResultCode::Ok)
            return ImageResult::none(built.code);
        count = built.count;
        break;
    }
    default: palette = *fixedPaletteFor(options.palette, count); break;
    }
    // The palette buffer always holds 256 entries: a stored count larger than
    // a fixed palette reads zeros, never past the table.
    return ConvertToPaletteKind(source, palette.entries.data(), count, options.dither, callbacks);
}

} // namespace quill
