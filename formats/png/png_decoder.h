// Decoding one image of a PNG file (the still image, or one frame of an
// animation) through the PNG library into a RasterImage.
//
// The library sees a small PNG of its own: the signature, a header with the
// image's size, the palette and transparency chunks, the image's data
// chunks as they come from the file (frame data turned into image data on
// the way), and an end chunk. The file is read once, in order: the data
// chunks stream from it, their CRCs are checked here as they pass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "core/image_size.h"
#include "core/progress.h"
#include "core/raster_image.h"
#include "formats/png/png_chunks.h"

namespace quill::png {

struct ImageSource {
    Header header;                            // the file's, with the image's width and height
    const std::vector<uint8_t>* palette;      // PLTE data; may be empty
    const std::vector<uint8_t>* transparency; // tRNS data, already checked against the header; may be empty
    uint32_t dataType = kIDAT;                // kIDAT, or kFDAT for a frame after the first
    ChunkHeader first;                        // the run's first data chunk (header already read)
    uint32_t* nextSequence = nullptr;         // kFDAT: the number the next chunk must carry; advanced
};

struct DecodedImage {
    ResultCode result = ResultCode::Ok;
    std::string cause; // why it failed, when known
    std::unique_ptr<RasterImage> image;
    // The chunk after the run of data chunks (its header has been read),
    // unless the file ended there.
    bool fileEnded = false;
    ChunkHeader next;
};

// Whether a tRNS chunk of that length fits the header and palette; the
// library ignores one that does not, and so does this codec.
bool usableTransparency(const Header& header, size_t paletteEntries, size_t length);

// Decodes the image. The pixel budget is charged before anything is
// allocated. Abort is polled after every row; progress, when the callbacks
// carry it, is reported per row (per pass for interlaced images). Result
// codes: Ok, Memory, Corrupt, Aborted; the stream position is then
// undefined unless the result is Ok.
DecodedImage decodeImage(FileStream& stream, const ImageSource& source, const Callbacks& callbacks,
                         PixelBudget& budget);

} // namespace quill::png
