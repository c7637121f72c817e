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
#include "formats/row_stream.h"

namespace quill {
namespace jpeg {
namespace {

// The library's data source on our stream: blocks of kStreamBlockSize (in
// place where the stream can), and an end-of-image marker whenever the data
// has run out, so that a truncated or empty file ends the decoding instead of
// stalling it.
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
    if (source.stream->readsInPlace()) { // the library reads the file's bytes where they lie
        if (const std::span<const uint8_t> block = source.stream->view(kStreamBlockSize); !block.empty()) {
            source.base.next_input_byte = block.data();
            source.base.bytes_in_buffer = block.size();
            source.startOfFile = false;
            return TRUE;
        }
    }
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

// One file's decoding, a row at a time: the header read, the colour space
// chosen and the size checked before the library allocates anything.
class JpegRows {
public:
    explicit JpegRows(CodecJob& job) : job_(job), d_(std::make_unique<Decompression>()) {}

    ResultCode open()
    {
        j_decompress_ptr cinfo = &d_->cinfo;
        installErrorManager(d_->errors);
        cinfo->err = &d_->errors.base;
        d_->created = true; // destroying a zeroed object is safe, even if creation fails
        if (!runGuarded(d_->errors, [&] { jpeg_create_decompress(cinfo); }))
            return failed();

        d_->source.stream = job_.stream;
        d_->source.base.init_source = initSource;
        d_->source.base.fill_input_buffer = fillInputBuffer;
        d_->source.base.skip_input_data = skipInputData;
        d_->source.base.resync_to_restart = jpeg_resync_to_restart;
        d_->source.base.term_source = termSource;
        cinfo->src = &d_->source.base;
        d_->monitor.base.progress_monitor = monitorProgress;
        d_->monitor.callbacks = &job_.callbacks;
        cinfo->progress = &d_->monitor.base;

        if (!runGuarded(d_->errors, [&] { jpeg_read_header(cinfo, TRUE); }))
            return failed();
        switch (cinfo->jpeg_color_space) {
        case JCS_UNKNOWN: return ResultCode::Unknown;
        case JCS_GRAYSCALE: cinfo->out_color_space = JCS_GRAYSCALE; break;
        case JCS_CMYK:
        case JCS_YCCK: cinfo->out_color_space = JCS_CMYK; break;
        default: cinfo->out_color_space = JCS_RGB; break;
        }
        depth_ = cinfo->out_color_space == JCS_GRAYSCALE ? 8 : 24;
        const ResultCode sized = checkImageSize(cinfo->image_width, cinfo->image_height, depth_, false, job_.budget);
        if (!succeeded(sized))
            return sized;
        if (!runGuarded(d_->errors, [&] { jpeg_calc_output_dimensions(cinfo); }))
            return failed();
        return ResultCode::Ok;
    }

    // 24-bit rows blue, green, red, as the library gives them too (before
    // the first row only).
    bool canGiveBgr() const { return y_ == 0 && !started_ && d_->cinfo.out_color_space == JCS_RGB; }
    void giveBgr() { d_->cinfo.out_color_space = JCS_EXT_BGR; }

    // Starts decoding (the first row does it too).
    ResultCode start()
    {
        if (started_)
            return ResultCode::Ok;
        started_ = true;
        j_decompress_ptr cinfo = &d_->cinfo;
        d_->monitor.pollAbort = true;
        const bool started = runGuarded(d_->errors, [&] { jpeg_start_decompress(cinfo); });
        d_->monitor.pollAbort = false;
        if (!started)
            return failed();
        if (cinfo->out_color_space == JCS_CMYK)
            cmykRow_.resize(size_t(width()) * 4);
        return ResultCode::Ok;
    }

    int width() const { return int(d_->cinfo.output_width); }
    int height() const { return int(d_->cinfo.output_height); }
    int depth() const { return depth_; } // 8: a gray ramp
    static void fillGrayRamp(PaletteEntry* palette)
    {
        for (int i = 0; i < 256; ++i)
            palette[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }

    // Decodes the next row; after the last one the library checks the end of the data.
    ResultCode readRow(uint8_t* out)
    {
        if (const ResultCode started = start(); !succeeded(started))
            return started;
        JSAMPROW row = cmykRow_.empty() ? out : cmykRow_.data();
        if (!runGuarded(d_->errors, [&] { jpeg_read_scanlines(&d_->cinfo, &row, 1); }))
            return failed();
        if (!cmykRow_.empty())
            cmykRowToRgb(cmykRow_.data(), out, width());
        if (job_.callbacks.aborted())
            return ResultCode::Aborted;
        if (y_ % 4 == 0)
            job_.callbacks.report(y_ + 1, height());
        if (++y_ == height() && !runGuarded(d_->errors, [&] { jpeg_finish_decompress(&d_->cinfo); }))
            return failed();
        return ResultCode::Ok;
    }

private:
    ResultCode failed()
    {
        job_.resultCause = causeOfFailure(d_->errors);
        return resultOfFailure(d_->errors);
    }

    CodecJob& job_;
    std::unique_ptr<Decompression> d_;
    int depth_ = 0;
    std::vector<uint8_t> cmykRow_;
    bool started_ = false;
    int y_ = 0; // the next row
};

ResultCode readImage(CodecJob& job)
{
    JpegRows rows(job);
    if (const ResultCode opened = rows.open(); !succeeded(opened))
        return opened;
    if (const ResultCode started = rows.start(); !succeeded(started))
        return started;
    auto image = std::make_shared<RasterImage>();
    if (!image->create(rows.width(), rows.height(), rows.depth()))
        return ResultCode::Memory;
    ImageLock lock(*image);
    if (rows.depth() == 8)
        JpegRows::fillGrayRamp(lock.palette());
    for (int y = 0; y < rows.height(); ++y)
        if (const ResultCode read = rows.readRow(lock.row(y)); !succeeded(read))
            return read;
    job.image = std::move(image);
    return ResultCode::Ok;
}

class JpegRowReader final : public RowReader {
public:
    explicit JpegRowReader(CodecJob& job) : job_(job), rows_(job)
    {
        check(rows_.open());
        picture_.width = rows_.width();
        picture_.height = rows_.height();
        picture_.bitsPerPixel = rows_.depth();
        if (rows_.depth() == 8)
            JpegRows::fillGrayRamp(picture_.palette.data());
    }

    const RowPicture& picture() const override { return picture_; }
    bool bgrRowsAvailable() const override { return rows_.canGiveBgr(); }
    void giveBgrRows() override
    {
        if (rows_.canGiveBgr())
            rows_.giveBgr();
    }

    void readRows(uint8_t* rows, int count) override
    {
        const size_t rowBytes = size_t(picture_.rowBytes());
        for (int i = 0; i < count; ++i)
            check(rows_.readRow(rows + size_t(i) * rowBytes));
    }

private:
    void check(ResultCode rc)
    {
        if (!succeeded(rc))
            throw ErrorCode{rc, job_.resultCause};
    }

    CodecJob& job_;
    JpegRows rows_;
    RowPicture picture_;
};

} // namespace
} // namespace jpeg

std::unique_ptr<RowReader> OpenJpegRowReader(CodecJob& job)
{
    return std::make_unique<jpeg::JpegRowReader>(job);
}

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
