// CodecJob: what the format-access layer hands a codec's reader or writer.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_stream.h"
#include "core/frame.h"
#include "core/image_size.h"
#include "core/progress.h"
#include "core/result_code.h"

namespace quill {

struct GifExportOptions;
struct PngExportOptions;

struct CodecJob {
    FileStream* stream = nullptr; // opened by the access layer
    Callbacks callbacks;          // abort and progress, either may be absent
    ResultCode resultCode = ResultCode::Ok;
    // Where the codec knows why it failed: sentences that follow the code's
    // message ("TIFF files with 16-bit samples cannot be read.").
    std::string resultCause;

    // Single-image formats: the image read, or the image to write. Also the
    // image of job.onlyFrame (merged and cut to the screen) when a
    // multi-frame format writes one file per frame.
    ImageRef image;

    // Multi-frame formats (GIF, PNG): logical screen, frames and loop count.
    int16_t screenWidth = 0;
    int16_t screenHeight = 0;
    FrameList frames;
    int16_t loopCount = 0; // -1: loop forever
    // Writing GIF or PNG: only this frame (one single-image file per frame), or -1 for all.
    int onlyFrame = -1;
    // Writing GIF or PNG: the export options chosen for this save; null: the stored ones.
    const GifExportOptions* gifOptions = nullptr;
    const PngExportOptions* pngOptions = nullptr;

    // Readers charge every image they are about to create (checkImageSize).
    PixelBudget budget;
};

// A codec entry point: reads or writes the job and sets its resultCode.
using CodecFunction = void (*)(CodecJob& job);

} // namespace quill
