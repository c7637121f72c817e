/*
 * Turns an image into indexed colour from options naming a palette kind and a dither.
 * ConvertToIndexedWith is the entry point: pattern dither goes straight to ConvertToPaletteKind
 * with no palette, and any other dither first gets its table from BuildPaletteByKind, which picks
 * a fixed table via fixedPaletteFor, the caller's file palette, or an adaptive palette of the
 * image. ConvertToPaletteKind then sends the work either to a pattern dither or to MapToPalette.
 */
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
    // Pattern dither ignores the palette; the count only picks the pattern: 16 or fewer colours
    // use the eight-colour dither.
    if (dither == DitherKind::Pattern)
        return count <= 16 ? PatternDither8(source, callbacks) : PatternDither216(source, callbacks);
    return MapToPalette(source, count, palette, dither == DitherKind::Diffusion, callbacks);
}

std::optional<PaletteTable> fixedPaletteFor(PaletteKind kind, int count)
{
    // Example: 16 colours pick Extended16 or Corners8; 17 pick Extended256 or Cube216.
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

std::optional<PaletteTable> BuildPaletteByKind(PixelSource& pixels, const IndexedOptions& options,
                                               const PaletteTable* filePalette, ResultCode& code,
                                               const Callbacks& callbacks)
{
    code = ResultCode::Ok;
    PaletteTable palette;
    int count = options.colorCount;
    if (count > 256)
        return std::nullopt;
    switch (options.palette) {
    case PaletteKind::FromFile:
        if (!filePalette)
            return std::nullopt;
        palette = *filePalette;
        count = palette.count;
        break;
    case PaletteKind::Adaptive: {
        // The adaptive palette is written into this table's own entries. Its returned count, not
        // the one asked for, is stored below.
        const AdaptivePalette built = BuildAdaptivePalette(pixels, palette.entries.data(), count, 8, callbacks);
        code = built.code;
        if (built.code != ResultCode::Ok || built.count <= 0)
            return std::nullopt;
        count = built.count;
        break;
    }
    // Only the fixed kinds reach here, so fixedPaletteFor has a value to dereference.
    default: palette = *fixedPaletteFor(options.palette, count); break;
    }
    // The table always holds 256 entries: a stored count larger than a fixed
    // palette reads zeros, never past the table.
    palette.count = count;
    return palette;
}

ImageResult ConvertToIndexedWith(const RasterImage& source, const IndexedOptions& options,
                                 const PaletteTable* filePalette, const Callbacks& callbacks)
{
    if (options.colorCount > 256 || source.isEmpty())
        return ImageResult::none();
    // Pattern dither needs no palette, so the pixel source and any adaptive pass are skipped.
    if (options.dither == DitherKind::Pattern)
        return ConvertToPaletteKind(source, nullptr, options.colorCount, options.dither, callbacks);
    // The source holds only this image, so an adaptive palette reflects it alone.
    PixelSource pixels(1);
    pixels.add(source);
    ResultCode code = ResultCode::Ok;
    const auto palette = BuildPaletteByKind(pixels, options, filePalette, code, callbacks);
    // code tells an aborted or failed adaptive build apart from the Ok cases.
    if (!palette)
        return ImageResult::none(code);
    // For FromFile this count is the file palette's own, not options.colorCount.
    return ConvertToPaletteKind(source, palette->entries.data(), palette->count, options.dither, callbacks);
}

} // namespace quill
