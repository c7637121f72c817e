// The table of file formats: code, extensions, reader, writer and the
// signature of each. A new format is one more row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/codec_job.h"
#include "formats/row_stream.h"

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

// How a file of the format begins: `matches` sees the file's bytes from
// `offset` on (`size` of them, at most what kSignatureBytes leaves); a file
// shorter than the offset does not match. See formatFromContent.
struct ContentSignature {
    size_t offset = 0;
    bool (*matches)(const uint8_t* bytes, size_t size) = nullptr;
};

// The bytes from a file's start that every signature fits in.
inline constexpr size_t kSignatureBytes = 1024;

struct FormatInfo {
    FormatCode code;
    std::array<const char*, 4> extensions; // recognised in any letter case; unused slots null
    const char* appendedExtension;         // what appendExtension adds
    CodecFunction reader;                  // null: reading gives result 3
    CodecFunction writer;                  // null: writing gives result 3
    // Null: a file holds exactly one image, which the codec reads into and
    // writes from the job's image. Set: files hold several images; the codec
    // works on the job's frames, screen size and loop count instead.
    ImageCounter counter = nullptr;
    ContentSignature signature = {}; // none: the format is never recognised by content
    const char* name = nullptr;      // as messages and `quill info` name it ("TIFF"); null: the extension
    // Single-image formats that read or write row by row (row_stream.h); null: whole images only.
    RowReaderOpener rowReader = nullptr;
    RowWriterOpener rowWriter = nullptr;
};

// The entry of a code; Unknown (and any value outside the table) gives the
// Unknown entry, which has no extensions, reader or writer.
const FormatInfo& formatInfo(FormatCode code);

// The format's name for messages: its name, else its extension in capitals.
std::string formatName(FormatCode code);

// The format whose signature the bytes at a file's start match (the first
// kSignatureBytes, or fewer for a shorter file): signatures at the file's
// start are tried before those further in, each group in code order.
// Unknown when none matches.
FormatCode formatFromContent(const uint8_t* head, size_t size);

} // namespace quill
