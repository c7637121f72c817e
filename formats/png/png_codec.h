// PNG files, still and animated (APNG), through the PNG library.
//
// Reader (png_reader.cpp): a still file gives one frame; an animated one
// gives its frames with positions, delays, disposal and the loop count.
// Writer (png_writer.cpp): one frame gives a still file, several an
// animated one, under the PNG export options.
#pragma once

#include "core/file_stream.h"
#include "formats/codec_job.h"

namespace quill {

// Images the file holds: the frames of an animation, 1 for a still file,
// 0 when the file does not start with the PNG signature and header. Reads
// chunk headers only; leaves the stream wherever it stopped.
int CountPngImages(FileStream& stream);

// Reads the job's stream into job.frames (resized to the frames read), the
// logical screen and the loop count (-1 forever, 0 play once, N
// repetitions). Result codes: 0; 2 too large for the pixel budget or out of
// memory; 3 an unknown critical chunk; 5 a damaged file (bad signature, CRC,
// truncation, invalid data) with no image; 8 aborted. An animation damaged
// after its first complete frame keeps the frames before the damage, posts
// a Note and succeeds. NOTES.md lists every rule.
void ReadPng(CodecJob& job);

// Writes job.image as a still file when it is set (one file per frame) or
// when only one frame has something on the logical screen; otherwise every
// frame into one animated file. The export options come from
// job.pngOptions, else the defaults (level 6, adaptive filtering). Result
// codes: 0; 2 memory; 5 no frame lies on the logical screen; 8 aborted;
// 9 nothing to write; 10 a failure of the library.
void WritePng(CodecJob& job);

} // namespace quill
