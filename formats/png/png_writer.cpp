// Writing PNG files: a still image, or the frames of an animation with the
// animation chunks around what the PNG library writes for each frame
// (png_encoder.cpp).
#include <algorithm>
#include <new>

#include "formats/export_options.h"
#include "formats/frame_output.h"
#include "formats/png/png_chunks.h"
#include "formats/png/png_codec.h"
#include "formats/png/png_encoder.h"
#include "formats/stream_buffering.h"

namespace quill {

namespace {

using namespace png;

ResultCode writeStill(FileStream& s, const RasterImage& image, const PngExportOptions& options,
                      const Callbacks& callbacks)
{
    if (image.isEmpty())
        return ResultCode::Internal;
    const Placement placed{&image, 0, 0, image.width(), image.height()};
    const PixelLayout layout = chooseLayout({placed});
    ChunkSink sink(s, ChunkSink::Mode::Still);
    return encodeImage(placed, layout, options, sink, callbacks);
}

struct OutputFrame {
    FrameOutput output; // merged and cut to the logical screen
    const Frame* frame = nullptr;
};

// Our disposals take only the frame itself away and leave what earlier
// frames show, which is what "previous" does; "background" would clear the
// earlier frames' pixels under the frame too.
uint8_t disposeOpOf(uint8_t controlByte)
{
    const int disposal = control::disposal(controlByte);
    return disposal == control::kRestoreBackground || disposal == control::kRestorePrevious ? kDisposePrevious
                                                                                            : kDisposeNone;
}

// Loop count -1 (forever) is 0 plays; N repetitions are N + 1 plays.
uint32_t playsOf(int16_t loopCount) { return loopCount < 0 ? 0 : uint32_t(loopCount) + 1; }

FrameControl frameControl(uint32_t sequence, const OutputFrame& f, int width, int height, bool first)
{
    FrameControl c;
    c.sequence = sequence;
    c.width = uint32_t(width);
    c.height = uint32_t(height);
    c.left = first ? 0 : uint32_t(f.output.left);
    c.top = first ? 0 : uint32_t(f.output.top);
    c.delayNumerator = f.frame->delay;
    c.delayDenominator = 100;
    c.disposeOp = disposeOpOf(f.frame->controlByte);
    c.blendOp = first ? kBlendSource : kBlendOver;
    return c;
}

// The first frame is the file's image: it covers the whole logical screen,
// transparent where the frame does not reach. The others are frame data
// chunks at their positions, drawn over what shows.
ResultCode writeAnimation(CodecJob& job, const std::vector<OutputFrame>& frames, const PngExportOptions& options)
{
    FileStream& s = *job.stream;
    const int width = job.screenWidth;
    const int height = job.screenHeight;
    std::vector<Placement> placements;
    for (const OutputFrame& f : frames) {
        const RasterImage& image = *f.output.image;
        if (placements.empty())
            placements.push_back({&image, f.output.left, f.output.top, width, height});
        else
            placements.push_back({&image, 0, 0, image.width(), image.height()});
    }
    const PixelLayout layout = chooseLayout(placements);
    const Callbacks inner{job.callbacks.abort, nullptr};
    const int count = int(frames.size());
    uint32_t sequence = 0;
    for (int i = 0; i < count; ++i) {
        const bool first = i == 0;
        std::vector<uint8_t> before;
        if (first)
            before = animationControlChunk({uint32_t(count), playsOf(job.loopCount)});
        const auto control = frameControlChunk(frameControl(sequence++, frames[size_t(i)], placements[size_t(i)].width,
                                                            placements[size_t(i)].height, first));
        before.insert(before.end(), control.begin(), control.end());
        ChunkSink sink(s, first ? ChunkSink::Mode::FirstFrame : ChunkSink::Mode::LaterFrame, std::move(before),
                       &sequence);
        if (const ResultCode r = encodeImage(placements[size_t(i)], layout, options, sink, inner); !succeeded(r))
            return r;
        job.callbacks.report(i + 1, count);
    }
    const auto end = chunkBytes(kIEND, nullptr, 0);
    s.write(end.data(), end.size());
    return ResultCode::Ok;
}

ResultCode writeFile(CodecJob& job)
{
    // The access layer hands the options it asked for; a job without them
    // writes with the defaults (the writer reads no settings).
    const PngExportOptions defaults;
    const PngExportOptions& options = job.pngOptions ? *job.pngOptions : defaults;
    StreamBuffering buffering(*job.stream);
    if (job.image)
        return writeStill(*job.stream, *job.image, options, job.callbacks);
    if (job.frames.empty())
        return ResultCode::Internal;

    std::vector<OutputFrame> frames;
    for (const Frame& frame : job.frames) {
        OutputFrame f;
        f.frame = &frame;
        if (const ResultCode r = prepareFrameOutput(frame, job.screenWidth, job.screenHeight, f.output); !succeeded(r))
            return r;
        if (f.output.image)
            frames.push_back(std::move(f));
    }
    if (frames.empty())
        return ResultCode::Corrupt; // nothing lies on the logical screen
    if (frames.size() == 1)
        return writeStill(*job.stream, *frames[0].output.image, options, job.callbacks);
    return writeAnimation(job, frames, options);
}

} // namespace

void WritePng(CodecJob& job)
{
    try {
        job.resultCode = writeFile(job);
    } catch (const std::bad_alloc&) {
        job.resultCode = ResultCode::Memory;
    }
}

} // namespace quill
