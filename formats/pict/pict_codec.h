// Macintosh PICT: reads the first bitmap of a version 1 or version 2 picture
// and writes one image as a picture holding a single packed bitmap. See
// NOTES.md for a walk through a small file.
#pragma once

#include "formats/codec_job.h"

namespace quill {

// Reads the job's stream into a new image in job.image; sets job.resultCode.
void ReadPict(CodecJob& job);
// Writes job.image to the job's stream; sets job.resultCode.
void WritePict(CodecJob& job);

} // namespace quill
