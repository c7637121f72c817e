// Building PNG files chunk by chunk, and running the codec on bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/image_size.h"
#include "core/progress.h"
#include "formats/codec_job.h"
#include "formats/export_options.h"

namespace quill::testing {

// A PNG file assembled chunk by chunk, each with its CRC. Image data is the
// rows (packed, without filter bytes) each behind filter 0, deflated.
class PngBytes {
public:
    std::vector<uint8_t> bytes;
    std::vector<size_t> chunkStarts; // offset of every chunk

    PngBytes& signature();
    PngBytes& chunk(const char* type, const std::vector<uint8_t>& data);
    PngBytes& header(uint32_t width, uint32_t height, int depth, int colorType, int interlace = 0);
    PngBytes& palette(const std::vector<uint8_t>& rgb); // red, green, blue per entry
    PngBytes& transparency(const std::vector<uint8_t>& data);
    PngBytes& imageData(const std::vector<std::vector<uint8_t>>& rows);
    PngBytes& animation(uint32_t frames, uint32_t plays);
    PngBytes& frameControl(uint32_t sequence, uint32_t width, uint32_t height, uint32_t left, uint32_t top,
                           int delayNum, int delayDen, int dispose, int blend);
    PngBytes& frameData(uint32_t sequence, const std::vector<std::vector<uint8_t>>& rows);
    PngBytes& end();
};

// Zlib data of rows behind filter byte 0.
std::vector<uint8_t> deflateRows(const std::vector<std::vector<uint8_t>>& rows);
// One row of 8-bit samples repeated.
std::vector<std::vector<uint8_t>> rowsOf(std::initializer_list<std::vector<uint8_t>> rows);

struct PngRead {
    ResultCode result = ResultCode::Ok;
    std::string cause; // the job's resultCause
    int counted = 0;
    int16_t screenWidth = 0;
    int16_t screenHeight = 0;
    int16_t loopCount = 0;
    FrameList frames;
};

// CountPngImages then ReadPng, as the access layer does.
PngRead readPngBytes(const std::vector<uint8_t>& file, int bufferSize = 0, Callbacks callbacks = {},
                     PixelBudget budget = {});

// WritePng of frames (or of `image` alone when given) into bytes.
std::vector<uint8_t> writePngBytes(const FrameList& frames, int screenWidth, int screenHeight, int16_t loopCount,
                                   const PngExportOptions& options = {}, ResultCode* result = nullptr,
                                   Callbacks callbacks = {});
std::vector<uint8_t> writePngBytes(const RasterImage& image, const PngExportOptions& options = {},
                                   ResultCode* result = nullptr);

// The chunks of a file in order: "IHDR 8x8 d8 c3 i0", "PLTE 16", "tRNS 3",
// "acTL 3 0", "fcTL 0 8x8+0+0 10/100 d0 b1", "fdAT 2", "IDAT", "IEND",
// other types by name. Several IDAT or fdAT chunks in a row give one entry.
std::vector<std::string> listChunks(const std::vector<uint8_t>& file);

} // namespace quill::testing
