// PCX: run-length encoded pictures of 1, 4 (one nibble plane or four bit
// planes), 8 (with a 256-colour palette after the data) and 24 bits (three
// byte planes). See NOTES.md for a walk through a small file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/file_stream.h"
#include "formats/codec_job.h"
#include "formats/row_stream.h"

namespace quill {

// Reads the job's stream into a new image in job.image; sets job.resultCode.
void ReadPcx(CodecJob& job);
// Writes job.image to the job's stream; sets job.resultCode.
void WritePcx(CodecJob& job);

// The same, row by row (see row_stream.h). Reading: null for an 8-bit file,
// whose palette follows its rows. Both throw ErrorCode as the whole-image
// entries would fail.
std::unique_ptr<RowReader> OpenPcxRowReader(CodecJob& job);
std::unique_ptr<RowWriter> OpenPcxRowWriter(CodecJob& job, const RowPicture& picture);

// A run that did not fit into the previous row. The file's runs may cross row
// ends, so the decoder carries the rest over; a fresh state starts every read.
struct PcxRunState {
    int remaining = 0; // copies of value still owed to the next row
    uint8_t value = 0;
};

// Fills bytes[0 .. length) with decoded data. Past the end of the stream the
// decoder yields zeros and the stream reports isAtEnd().
void DecodePcxRow(FileStream& stream, PcxRunState& run, uint8_t* bytes, size_t length);

// Run-length encodes one row (all its planes together) onto the stream:
// runs of 2 to 63 equal bytes as 0xC0 + count and the byte, a single byte of
// 0xC0 or more as 0xC1 and the byte, any other single byte as itself.
// Returns the number of bytes written.
size_t EncodePcxRow(FileStream& stream, const uint8_t* bytes, size_t length);

} // namespace quill
