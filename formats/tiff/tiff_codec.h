// TIFF: one image per file, read in either byte order, written uncompressed
// little-endian. A mask travels as a fourth (alpha) sample of 24-bit images
// and as a transparency-mask subfile after indexed images.
#pragma once

#include "formats/codec_job.h"

namespace quill {

// Reads the first image of the job's stream into job.image, and a following
// transparency-mask subfile of the same size into its mask. Result codes:
// 0; 2 too large or out of memory; 3 a layout the image cannot hold (16-bit
// samples, planar or tiled data, other sample counts); 4 an unsupported
// compression; 5 corrupt data; 8 aborted.
void ReadTiff(CodecJob& job);

// Writes job.image: uncompressed strips of at most 8000 bytes. Result 0, or
// 8 when aborted.
void WriteTiff(CodecJob& job);

} // namespace quill
