// The row loop the colour conversions share: a new image of the source's
// size, filled row by row, ending with the source's mask.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/image_result.h"
#include "core/progress.h"
#include "core/raster_image.h"
#include "core/result_code.h"
#include "processing/color_convert.h"
#include "processing/row_buffers.h"

namespace quill {

// Makes an image of the source's size at the given depth, lets
// writePalette(resultPalette, sourcePalette) fill its palette, then fills every
// row with writeRow(sourceRow, sourcePalette, y, resultRow), polling abort and
// reporting progress once per row, and copies the source's mask
// (CopyMaskInto). The image, or none with Memory or Aborted.
template <class PaletteWriter, class RowWriter>
ImageResult convertRows(const RasterImage& source, int bitsPerPixel, const Callbacks& callbacks,
                        PaletteWriter writePalette, RowWriter writeRow)
{
    const int height = source.height();
    auto result = RasterImage::make(source.width(), height, bitsPerPixel);
    if (!result)
        return ImageResult::none(ResultCode::Memory);
    {
        ConstImageLock src(source);
        ImageLock dst(*result);
        writePalette(dst.palette(), src.palette());
        for (int y = 0; y < height; ++y) {
            writeRow(src.row(y), src.palette(), y, dst.row(y));
            if (!finishRow(callbacks, y, height))
                return ImageResult::none(ResultCode::Aborted);
        }
    }
    const ResultCode code = CopyMaskInto(source, *result, callbacks);
    return ImageResult(std::move(result), code);
}

// convertRows for a 1-, 4- or 8-bit result whose rows are made as one index
// byte per pixel: writeIndices(sourceRow, sourcePalette, y, indices[width]).
template <class PaletteWriter, class IndexWriter>
ImageResult convertIndexRows(const RasterImage& source, int bitsPerPixel, const Callbacks& callbacks,
                             PaletteWriter writePalette, IndexWriter writeIndices)
{
    const int width = source.width();
    std::vector<uint8_t> indices(static_cast<size_t>(width));
    return convertRows(source, bitsPerPixel, callbacks, writePalette,
                       [&](const uint8_t* row, const PaletteEntry* palette, int y, uint8_t* out) {
                           writeIndices(row, palette, y, indices.data());
                           packIndexRow(indices.data(), width, bitsPerPixel, out);
                       });
}

} // namespace quill
