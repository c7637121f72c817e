// Encoding one image into PNG chunks through the PNG library: the still
// file, or one frame of an animation, whose library output is rewritten on
// its way to the stream (png_writer.cpp composes the frames).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/file_stream.h"
#include "core/progress.h"
#include "core/raster_image.h"
#include "core/result_code.h"
#include "formats/export_options.h"
#include "formats/png/png_format.h"

namespace quill::png {

// How pixels are stored in the file; one for every image of a file.
struct PixelLayout {
    uint8_t colorType = kRgb;
    uint8_t bitDepth = 8;
    std::vector<uint8_t> palette;      // PLTE: red, green, blue per entry (palette layouts)
    std::vector<uint8_t> transparency; // tRNS: the palette entries' opacities, when some pixel is transparent
    int transparentIndex = -1;         // palette layouts with tRNS: written for invisible pixels
};

// An image placed at (left, top) on a width x height area; pixels outside it
// are transparent (the first frame of an animation covers the whole canvas).
struct Placement {
    const RasterImage* image = nullptr;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool padded() const { return left != 0 || top != 0 || width != image->width() || height != image->height(); }
};

// The layout that stores every placed image without loss: indexed images
// sharing one palette stay indexed (gray ramps become gray) with one
// transparent index chosen like GIF's (the least used index among visible
// pixels, the lowest on ties; when 1- and 4-bit images use every index, the
// index after the palette, one depth up); otherwise RGB, or RGBA when some
// pixel is not opaque (also when 8-bit images use all 256 indices).
PixelLayout chooseLayout(const std::vector<Placement>& images);

// Where the library's bytes go. Still: all of them, as they are. First
// frame: the same, with extra chunks (animation and frame control) before
// the first image data chunk and without the end chunk. Later frame: only
// the image data, as frame data chunks numbered from `sequence` (advanced),
// after a frame control chunk.
class ChunkSink {
public:
    enum class Mode { Still, FirstFrame, LaterFrame };
    ChunkSink(FileStream& stream, Mode mode, std::vector<uint8_t> before = {}, uint32_t* sequence = nullptr)
        : stream_(stream), mode_(mode), before_(std::move(before)), sequence_(sequence)
    {
    }
    void write(const uint8_t* bytes, size_t count);

private:
    enum class Action { Pass, Drop, Convert };
    void startChunk();
    void endChunk();

    FileStream& stream_;
    Mode mode_;
    std::vector<uint8_t> before_; // written before the first image data chunk
    uint32_t* sequence_;
    size_t signatureLeft_ = kSignatureBytes;
    uint8_t header_[kChunkHeaderBytes] = {};
    size_t headerFill_ = 0;
    uint32_t dataLeft_ = 0;
    uint8_t crc_[kCrcBytes] = {};
    size_t crcFill_ = 0;
    Action action_ = Action::Pass;
    uint32_t frameCrc_ = 0;
};

// Encodes the placed image in the layout with the options' compression
// level and filter. Abort is polled after every row; progress, when the
// callbacks carry it, is reported per row. Result codes: Ok, Memory,
// Aborted, Unknown (a failure of the library).
ResultCode encodeImage(const Placement& placed, const PixelLayout& layout, const PngExportOptions& options,
                       ChunkSink& sink, const Callbacks& callbacks);

} // namespace quill::png
