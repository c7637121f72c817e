// The table of file formats: code, extensions, reader and writer of each.
#pragma once

#include <array>

#include "formats/codec_job.h"

namespace quill {

// The same numbers select the file-dialog filter and the codec.
enum class FormatCode : int {
    Unknown = 0,
    Bmp = 1,
    Gif = 2,
    Pict = 3,
    Pcx = 4,
    Tiff = 5,
    Jpeg = 6,
    PhotoCd = 7, // in the extension table only: no codec reads or writes it
    Png = 8,
};

// Counts the images a file holds, reading from the stream's start; 0 when
// the file holds none or is not of the format.
using ImageCounter = int (*)(FileStream& stream);

struct FormatInfo {
    FormatCode code;
    std::array<const char*, 2> extensions; // recognised in any letter case; unused slots null
    const char* appendedExtension;         // what appendExtension adds
    CodecFunction reader;                  // null: reading gives result 3
    CodecFunction writer;                  // null: writing gives result 3
    // Null: a file holds exactly one image, which the codec reads into and
    // writes from the job's image. Set: files hold several images; the codec
    // works on the job's frames, screen size and loop count instead.
    ImageCounter counter = nullptr;
};

// The entry of a code; Unknown (and any value outside the table) gives the
// Unknown entry, which has no extensions, reader or writer.
const FormatInfo& formatInfo(FormatCode code);

} // namespace quill
