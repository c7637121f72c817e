// Macintosh PICT: reads the first bitmap of a version 1 or version 2 picture
// and writes one image as a picture holding a single packed bitmap. See
// NOTES.md for a walk through a small file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/codec_job.h"

namespace quill {

// Reads the job's stream into a new image in job.image; sets job.resultCode.
void ReadPict(CodecJob& job);
// Writes job.image to the job's stream; sets job.resultCode.
void WritePict(CodecJob& job);

// Largest packed size of a row of `length` bytes: one control byte for every
// 128 literal bytes.
constexpr size_t packBitsBound(size_t length) { return length + (length + 127) / 128; }

// PackBits-encodes one row into packed (at least packBitsBound(length) bytes)
// and returns the packed length. Each piece is a repeat when the next three
// bytes are equal (up to 128 bytes, control 1 - length), otherwise a literal
// (up to 128 bytes, ending just before three equal bytes; control length - 1).
// Two bytes left: a repeat of 2 when equal, else a literal of 2.
size_t EncodePackBitsRow(const uint8_t* bytes, uint8_t* packed, size_t length);

} // namespace quill
