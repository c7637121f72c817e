// Building GIF files byte by byte, listing their blocks, and running the
// codec on bytes in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/codec_job.h"
#include "formats/export_options.h"

namespace quill::testing {

// A GIF file assembled block by block. Image data is written as literal
// codes (a clear code every 250 pixels), which every decoder must accept.
class GifBytes {
public:
    std::vector<uint8_t> bytes;

    GifBytes& raw(std::initializer_list<uint8_t> b);
    GifBytes& u16(int v);
    GifBytes& header(const char* signature = "GIF89a");
    GifBytes& screen(int width, int height, uint8_t packed);
    // count entries: entry i is (i*40, 255 - i*40, i) mod 256.
    GifBytes& table(int count);
    GifBytes& graphicControl(uint8_t packed, int delay, int transparentIndex);
    GifBytes& loop(int count);
    GifBytes& comment(const std::string& text);
    // Descriptor and data. localTableSize > 0 writes a local table of that
    // many entries (a power of two).
    GifBytes& image(int left, int top, int width, int height, const std::vector<uint8_t>& pixels, int minCodeSize = 8,
                    int localTableSize = 0, bool interlaced = false);
    GifBytes& trailer();
};

// The sub-blocks (ending with the zero-length block) of literal LZW codes.
std::vector<uint8_t> literalImageData(const std::vector<uint8_t>& pixels, int minCodeSize);

// The blocks of a GIF file in order, one word each: "GIF89a", "screen",
// "global:N" (entries), "app:ID", "loop:N", "gce:PACKED,DELAY,INDEX",
// "image:LEFT,TOP,WxH[,local:N][,interlaced],code:M", "comment", "trailer".
std::vector<std::string> listBlocks(const std::vector<uint8_t>& file);

struct ReadResult {
    ResultCode result = ResultCode::Ok;
    int counted = 0;
    int16_t screenWidth = 0;
    int16_t screenHeight = 0;
    int16_t loopCount = 0;
    FrameList frames;
};

// CountGifImages then ReadGif over all images, as the access layer does,
// through a stream with the given buffer size (0: the codec's default).
ReadResult readGifBytes(const std::vector<uint8_t>& file, int bufferSize = 0, int first = 0, int count = -1);

// WriteGif of frames [first, first + count) (count -1: all) into bytes.
std::vector<uint8_t> writeGifBytes(const FrameList& frames, int screenWidth, int screenHeight, int16_t loopCount,
                                   const GifExportOptions& options, ResultCode* result = nullptr, int first = 0,
                                   int count = -1);

// Plain indexed image of the given depth whose palette entry i is the same
// as GifBytes::table's.
std::unique_ptr<RasterImage> indexedImage(int width, int height, int bitsPerPixel, const std::vector<uint8_t>& pixels);

// The indices of an indexed image, row by row.
std::vector<uint8_t> indicesOf(const RasterImage& image);

} // namespace quill::testing
