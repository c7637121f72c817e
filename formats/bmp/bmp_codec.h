// Windows bitmap files (".bmp", ".dib") and packed bitmaps in memory (the
// clipboard's bitmap format, which is a file without its 14-byte file header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/image_result.h"
#include "core/image_size.h"
#include "core/raster_image.h"
#include "formats/codec_job.h"
#include "formats/row_stream.h"

namespace quill {

// Reads the job's stream into job.image (1, 4 and 8-bit files stay indexed,
// 16, 24 and 32-bit files become 24-bit). Results: Corrupt (not a bitmap, a
// broken header, pixel data outside the file), ColorMode (a depth other than
// 1, 4, 8, 16, 24, 32), Memory (the size cannot or may not be allocated),
// Format (a compression other than none, RLE8, RLE4 or bit fields), Aborted.
void readBmp(CodecJob& job);

// The same rows, top first, a band at a time (see row_stream.h); null for
// run-length encoded files. Throws ErrorCode as readBmp would fail.
std::unique_ptr<RowReader> openBmpRowReader(CodecJob& job);

// Writes job.image: 1, 4 and 24-bit uncompressed, 8-bit RLE8-compressed.
// Results: ColorMode (no image or an unknown depth), Aborted.
void writeBmp(CodecJob& job);

// The same file written a band at a time (see row_stream.h); null, having
// written nothing, for 8-bit pictures (RLE8).
std::unique_ptr<RowWriter> openBmpRowWriter(CodecJob& job, const RowPicture& picture);

// The image as a packed bitmap: a 40-byte information header, the palette,
// then uncompressed rows bottom row first. Empty when memory runs out.
std::vector<uint8_t> imageToPackedDib(const RasterImage& image);

// A new image from an uncompressed packed bitmap (no compression or bit
// fields), or none with the reader's code when it is compressed, cannot be
// read or decodes to more than pixelLimit pixels (the caller's budget: the
// clipboard's owner passes the host's per-file limit).
ImageResult packedDibToImage(const uint8_t* data, size_t size, uint64_t pixelLimit = kDefaultPixelLimit);

} // namespace quill
