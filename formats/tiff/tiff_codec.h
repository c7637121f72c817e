// TIFF: one image per file, read in either byte order, written uncompressed
// little-endian. A mask travels as a fourth (alpha) sample of 24-bit images
// and as a transparency-mask subfile after indexed images.
#pragma once

#include <memory>

#include "formats/codec_job.h"
#include "formats/row_stream.h"

namespace quill {

// Reads the first image of the job's stream into job.image, and a following
// transparency-mask subfile of the same size into its mask. Result codes:
// 0; 2 too large or out of memory; 3 a layout the image cannot hold (16-bit
// samples, planar or tiled data, other sample counts); 4 an unsupported
// compression; 5 corrupt data; 8 aborted.
void ReadTiff(CodecJob& job);

// The same image row by row (see row_stream.h); null for an image with a
// mask. Throws ErrorCode as ReadTiff would fail.
std::unique_ptr<RowReader> OpenTiffRowReader(CodecJob& job);

// Writes job.image: uncompressed strips of at most 8000 bytes. Result 0, or
// 8 when aborted.
void WriteTiff(CodecJob& job);

// Begins the same file for a picture without a mask, written row by row.
std::unique_ptr<RowWriter> OpenTiffRowWriter(CodecJob& job, const RowPicture& picture);

} // namespace quill
