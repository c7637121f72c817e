// JPEG through the JPEG library: one image per file.
#pragma once

#include <memory>

#include "formats/codec_job.h"
#include "formats/row_stream.h"

namespace quill {

// Reads the job's stream into an 8-bit gray-ramp image (grayscale files) or a
// 24-bit image (colour and CMYK files). Result codes: 0 (a truncated file
// keeps the rows the library could decode); 2 too large or out of memory;
// 5 more progressive scans than a file needs; 8 aborted; 10 anything else the
// library refuses, and an unknown colour space.
void ReadJpeg(CodecJob& job);

// The same rows, a band at a time (see row_stream.h). Throws ErrorCode, with
// the library's cause, as ReadJpeg would fail; the last rows also check the
// end of the data.
std::unique_ptr<RowReader> OpenJpegRowReader(CodecJob& job);

// Writes job.image with the JPEG export options (asked through the host
// unless "Use Default" is set). Result codes: 0; 3 an indexed image other
// than a gray ramp while colour conversion is off (nothing written); 8 the
// options were cancelled (nothing written) or the write was aborted; 10 a
// failure of the library.
void WriteJpeg(CodecJob& job);

// The same file row by row (see row_stream.h), where the stored options need
// no whole picture (no icon record) and the picture needs no refusal; null
// otherwise, having written nothing. Throws ErrorCode as WriteJpeg would fail.
std::unique_ptr<RowWriter> OpenJpegRowWriter(CodecJob& job, const RowPicture& picture);

} // namespace quill
