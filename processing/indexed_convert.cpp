#include "processing/indexed_convert.h"

#include "processing/adaptive_palette.h"
#include "processing/fixed_palettes.h"
#include "processing/palette_mapping.h"
#include "processing/pattern_dither.h"
#include "processing/pixel_source.h"

namespace quill {

std::unique_ptr<RasterImage> ConvertToPaletteKind(const RasterImage& source, const PaletteEntry* palette, int count,
                                                  DitherKind dither, ResultCode& code, const Callbacks& callbacks)
{
    code = ResultCode::Ok;
    if (count > 256 || count <= 0)
        return nullptr;
    if (dither == DitherKind::Pattern)
        return count <= 16 ? PatternDither8(source, code, callbacks) : PatternDither216(source, code, callbacks);
    return MapToPalette(source, count, palette, dither == DitherKind::Diffusion, code, callbacks);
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

std::optional<PaletteTable> BuildPaletteByKind(PixelSource& pixels, const IndexedOptions& options,
                                               const PaletteFileLoader& loadPalette, ResultCode& code,
                                               const Callbacks& callbacks)
{
    code = ResultCode::Ok;
    PaletteTable palette;
    int count = options.colorCount;
    if (count > 256)
        return std::nullopt;
    switch (options.palette) {
    case PaletteKind::FromFile:
        if (!loadPalette || !loadPalette(palette))
            return std::nullopt;
        count = palette.count;
        break;
    case PaletteKind::Adaptive:
        count = BuildAdaptivePalette(pixels, palette.entries.data(), count, 8, callbacks);
        if (count == kAdaptivePaletteAborted)
            code = ResultCode::Aborted;
        if (count <= 0)
            return std::nullopt;
        break;
    default: palette = *fixedPaletteFor(options.palette, count); break;
    }
    // The table always holds 256 entries: a stored count larger than a fixed
    // palette reads zeros, never past the table.
    palette.count = count;
    return palette;
}

std::unique_ptr<RasterImage> ConvertToIndexedWith(const RasterImage& source, const IndexedOptions& options,
                                                  const PaletteFileLoader& loadPalette, ResultCode& code,
                                                  const Callbacks& callbacks)
{
    code = ResultCode::Ok;
    if (options.colorCount > 256 || source.isEmpty())
        return nullptr;
    if (options.dither == DitherKind::Pattern)
        return ConvertToPaletteKind(source, nullptr, options.colorCount, options.dither, code, callbacks);
    PixelSource pixels(1);
    pixels.add(source);
    const auto palette = BuildPaletteByKind(pixels, options, loadPalette, code, callbacks);
    if (!palette)
        return nullptr;
    return ConvertToPaletteKind(source, palette->entries.data(), palette->count, options.dither, code, callbacks);
}

std::unique_ptr<RasterImage> ConvertToIndexed(const RasterImage& source, const PaletteFileLoader& loadPalette,
                                              ResultCode& code, const Callbacks& callbacks)
{
    code = ResultCode::Ok;
    const auto options = promptIndexedOptions();
    if (!options)
        return nullptr;
    return ConvertToIndexedWith(source, *options, loadPalette, code, callbacks);
}

} // namespace quill
