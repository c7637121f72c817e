// Reading JPEG: the library decodes, we supply the data from the FileStream,
// choose the output colour space, check the size before anything is
// allocated and store the rows in a RasterImage.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "core/raster_image.h"
#include "formats/jpeg/jpeg_codec.h"
#include "formats/jpeg/jpeg_format.h"

namespace quill {
namespace jpeg {
namespace {

// The library's data source on our stream: 4096-byte blocks, and an
// end-of-image marker whenever the data has run out, so that a truncated or
// empty file ends the decoding instead of stalling it.
struct StreamSource {
    jpeg_source_mgr base; // first member: the library holds a pointer to it
    FileStream* stream = nullptr;
    bool startOfFile = false;
    JOCTET buffer[kStreamBlockSize];
};

StreamSource& sourceOf(j_decompress_ptr cinfo) { return *reinterpret_cast<StreamSource*>(cinfo->src); }

void initSource(j_decompress_ptr cinfo) { sourceOf(cinfo).startOfFile = true; }

boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    StreamSource& source = sourceOf(cinfo);
    size_t got = source.stream->read(source.buffer, kStreamBlockSize);
    if (got == 0) {
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        got = 2;
    }
    source.base.next_input_byte = source.buffer;
    source.base.bytes_in_buffer = got;
    source.startOfFile = false;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& base = sourceOf(cinfo).base;
    size_t n = size_t(count);
    while (n > base.bytes_in_buffer) {
        n -= base.bytes_in_buffer;
        fillInputBuffer(cinfo);
    }
    base.next_input_byte += n;
    base.bytes_in_buffer -= n;
}

void termSource(j_decompress_ptr) {}

// Called by the library before each chunk of work. It stops a file with too
// many scans, and while the library takes in a multi-scan file (which it does
// all at once, inside jpeg_start_decompress) it also polls the abort callback.
struct ProgressMonitor {
    jpeg_progress_mgr base; // first member
    const Callbacks* callbacks = nullptr;
    bool pollAbort = false;
};

void monitorProgress(j_common_ptr cinfo)
{
    const auto* monitor = reinterpret_cast<const ProgressMonitor*>(cinfo->progress);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        raise(cinfo, kMessageTooManyScans);
    if (monitor->pollAbort && monitor->callbacks->aborted())
        raise(cinfo, kMessageAborted);
}

// One decompression: the library object and everything it points to. The
// destructor frees what the library allocated, on every path.
struct Decompression {
    ErrorManager errors;
    jpeg_decompress_struct cinfo{};
    StreamSource source;
    ProgressMonitor monitor;
    bool created = false;

    ~Decompression()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

// Adobe files store CMYK inverted (0 is full ink), so with c and k as stored
// red = c + k - 255: (255, 255, 255, 255) is white, k = 0 is black.
void cmykRowToRgb(const uint8_t* cmyk, uint8_t* rgb, int width)
{
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3)
        for (int c = 0; c < 3; ++c)
            rgb[c] = uint8_t(std::clamp(cmyk[c] + cmyk[3] - 255, 0, 255));
}

ResultCode readImage(CodecJob& job)
{
    auto d = std::make_unique<Decompression>();
    j_decompress_ptr cinfo = &d->cinfo;
    const auto failed = [&] {
        job.resultCause = causeOfFailure(d->errors);
        return resultOfFailure(d->errors);
    };
    installErrorManager(d->errors);
    cinfo->err = &d->errors.base;
    d->created = true; // destroying a zeroed object is safe, even if creation fails
    if (!runGuarded(d->errors, [&] { jpeg_create_decompress(cinfo); }))
        return failed();

    d->source.stream = job.stream;
    d->source.base.init_source = initSource;
    d->source.base.fill_input_buffer = fillInputBuffer;
    d->source.base.skip_input_data = skipInputData;
    d->source.base.resync_to_restart = jpeg_resync_to_restart;
    d->source.base.term_source = termSource;
    cinfo->src = &d->source.base;
    d->monitor.base.progress_monitor = monitorProgress;
    d->monitor.callbacks = &job.callbacks;
    cinfo->progress = &d->monitor.base;

    if (!runGuarded(d->errors, [&] { jpeg_read_header(cinfo, TRUE); }))
        return failed();
    switch (cinfo->jpeg_color_space) {
    case JCS_UNKNOWN: return ResultCode::Unknown;
    case JCS_GRAYSCALE: cinfo->out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo->out_color_space = JCS_CMYK; break;
    default: cinfo->out_color_space = JCS_RGB; break;
    }
    const bool gray = cinfo->out_color_space == JCS_GRAYSCALE;
    const int depth = gray ? 8 : 24;
    const ResultCode sized = checkImageSize(cinfo->image_width, cinfo->image_height, depth, false, job.budget);
    if (!succeeded(sized))
        return sized;

    d->monitor.pollAbort = true;
    const bool started = runGuarded(d->errors, [&] { jpeg_start_decompress(cinfo); });
    d->monitor.pollAbort = false;
    if (!started)
        return failed();
    auto image = std::make_shared<RasterImage>();
    if (!image->create(int(cinfo->output_width), int(cinfo->output_height), depth))
        return ResultCode::Memory;

    ImageLock lock(*image);
    if (gray)
        for (int i = 0; i < 256; ++i)
            lock.palette()[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    std::vector<uint8_t> cmykRow(cinfo->out_color_space == JCS_CMYK ? size_t(image->width()) * 4 : 0);
    const int height = image->height();
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = cmykRow.empty() ? lock.row(y) : cmykRow.data();
        if (!runGuarded(d->errors, [&] { jpeg_read_scanlines(cinfo, &row, 1); }))
            return failed();
        if (!cmykRow.empty())
            cmykRowToRgb(cmykRow.data(), lock.row(y), image->width());
        if (job.callbacks.aborted())
            return ResultCode::Aborted;
        if (y % 4 == 0)
            job.callbacks.report(y + 1, height);
    }
    if (!runGuarded(d->errors, [&] { jpeg_finish_decompress(cinfo); }))
        return failed();
    job.image = std::move(image);
    return ResultCode::Ok;
}

} // namespace
} // namespace jpeg

void ReadJpeg(CodecJob& job)
{
    job.image.reset();
    try {
        job.resultCode = jpeg::readImage(job);
    } catch (const std::bad_alloc&) {
        job.resultCode = ResultCode::Memory;
    }
    if (!succeeded(job.resultCode))
        job.image.reset();
}

} // namespace quill
