// Writing JPEG: the export options decide quality, progression, the icon
// segment and whether indexed images are converted; the library encodes and
// our destination hands its output to the FileStream.
#include <array>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/pixel_access.h"
#include "core/raster_image.h"
#include "formats/export_options.h"
#include "formats/icon_record.h"
#include "formats/jpeg/jpeg_codec.h"
#include "formats/jpeg/jpeg_format.h"
#include "formats/row_stream.h"

namespace quill {
namespace jpeg {
namespace {

// The library's data destination on our stream, in 4096-byte blocks.
struct StreamDestination {
    jpeg_destination_mgr base; // first member: the library holds a pointer to it
    FileStream* stream = nullptr;
    JOCTET buffer[kStreamBlockSize];
};

StreamDestination& destinationOf(j_compress_ptr cinfo) { return *reinterpret_cast<StreamDestination*>(cinfo->dest); }

void initDestination(j_compress_ptr cinfo)
{
    StreamDestination& d = destinationOf(cinfo);
    d.base.next_output_byte = d.buffer;
    d.base.free_in_buffer = kStreamBlockSize;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
    StreamDestination& d = destinationOf(cinfo);
    d.stream->write(d.buffer, kStreamBlockSize);
    d.base.next_output_byte = d.buffer;
    d.base.free_in_buffer = kStreamBlockSize;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    StreamDestination& d = destinationOf(cinfo);
    const size_t used = kStreamBlockSize - d.base.free_in_buffer;
    if (used > 0)
        d.stream->write(d.buffer, used);
}

// One compression; the destructor frees what the library allocated.
struct Compression {
    ErrorManager errors;
    jpeg_compress_struct cinfo{};
    StreamDestination destination;
    bool created = false;

    ~Compression()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
    }
};

// How the image's rows become the library's input rows.
struct InputLayout {
    J_COLOR_SPACE colorSpace = JCS_RGB;
    int components = 3;
    bool converted = false; // indexed rows looked up in the palette into a row buffer
};

// What the file is made from: the picture's size, depth and palette.
struct PictureFacts {
    int width = 0;
    int height = 0;
    int bits = 0;
    const PaletteEntry* palette = nullptr; // 2^bits entries when bits <= 8
};

// 24-bit images go as RGB and gray ramps as gray, unconverted. Other indexed
// images need colour conversion: 1-bit ones go as gray (the luminance of
// each palette colour), 4- and 8-bit ones as RGB. Without it they are
// refused with Format.
ResultCode chooseLayout(const PictureFacts& f, bool colorConversion, InputLayout& layout)
{
    if (f.bits == 24)
        return ResultCode::Ok;
    if (f.bits == 8 && isGrayRampPalette(f.palette)) {
        layout = {JCS_GRAYSCALE, 1, false};
        return ResultCode::Ok;
    }
    if (!colorConversion)
        return ResultCode::Format;
    layout = f.bits == 1 ? InputLayout{JCS_GRAYSCALE, 1, true} : InputLayout{JCS_RGB, 3, true};
    return ResultCode::Ok;
}

std::string refusalCause(int bits)
{
    return "JPEG holds only gray and full-colour pictures: this " + std::to_string(bits) + "-bit " +
           (bits == 1 ? "bitmap" : "indexed picture") + " needs colour conversion.";
}

// Turns indexed rows into gray or RGB rows through the palette.
class RowConverter {
public:
    RowConverter(const PictureFacts& f, const InputLayout& layout)
        : bits_(f.bits), width_(f.width), components_(layout.components),
          row_(size_t(f.width) * size_t(layout.components))
    {
        for (int i = 0; i < (1 << f.bits); ++i) {
            const PaletteEntry& e = f.palette[i];
            colors_[size_t(i)] = components_ == 1 ? std::array<uint8_t, 3>{uint8_t(luminance(e.red, e.green, e.blue))}
                                                  : std::array<uint8_t, 3>{e.red, e.green, e.blue};
        }
    }

    uint8_t* convert(const uint8_t* indexed)
    {
        uint8_t* out = row_.data();
        for (int x = 0; x < width_; ++x, out += components_) {
            const auto& c = colors_[size_t(getIndex(indexed, x, bits_))];
            for (int k = 0; k < components_; ++k)
                out[k] = c[size_t(k)];
        }
        return row_.data();
    }

private:
    int bits_;
    int width_;
    int components_;
    std::array<std::array<uint8_t, 3>, 256> colors_{};
    std::vector<uint8_t> row_;
};

// One file: started with the options and, when wanted, the icon record;
// then fed the rows top first.
class JpegFileWriter {
public:
    JpegFileWriter(FileStream& stream, const PictureFacts& facts, const InputLayout& layout, const Callbacks& callbacks)
        : stream_(stream), facts_(facts), layout_(layout), callbacks_(callbacks)
    {
    }

    // 24-bit rows come blue, green, red (before start only).
    void takeBgrRows() { layout_.colorSpace = JCS_EXT_BGR; }

    ResultCode start(const JpegExportOptions& options, const IconRecord* icon)
    {
        c_ = std::make_unique<Compression>();
        j_compress_ptr cinfo = &c_->cinfo;
        installErrorManager(c_->errors);
        cinfo->err = &c_->errors.base;
        c_->created = true; // destroying a zeroed object is safe, even if creation fails
        if (!runGuarded(c_->errors, [&] { jpeg_create_compress(cinfo); }))
            return resultOfFailure(c_->errors);
        c_->destination.stream = &stream_;
        c_->destination.base.init_destination = initDestination;
        c_->destination.base.empty_output_buffer = emptyOutputBuffer;
        c_->destination.base.term_destination = termDestination;
        cinfo->dest = &c_->destination.base;
        cinfo->image_width = JDIMENSION(facts_.width);
        cinfo->image_height = JDIMENSION(facts_.height);
        cinfo->in_color_space = layout_.colorSpace;
        cinfo->input_components = layout_.components;
        const bool started = runGuarded(c_->errors, [&] {
            jpeg_set_defaults(cinfo);
            jpeg_set_quality(cinfo, options.quality, TRUE);
            if (options.progressive)
                jpeg_simple_progression(cinfo);
            jpeg_start_compress(cinfo, TRUE);
        });
        if (!started)
            return resultOfFailure(c_->errors);
        // Right after the JFIF header: the library has written SOI and APP0
        // and writes its tables with the first row. A record too large for
        // one segment is left out.
        if (icon && !icon->bytes.empty() && icon->bytes.size() <= kMaxMarkerData && !runGuarded(c_->errors, [&] {
                jpeg_write_marker(cinfo, kIconMarker, icon->bytes.data(), unsigned(icon->bytes.size()));
            }))
            return resultOfFailure(c_->errors);
        if (layout_.converted)
            converter_ = std::make_unique<RowConverter>(facts_, layout_);
        return ResultCode::Ok;
    }

    ResultCode writeRow(const uint8_t* pixels)
    {
        // The library only reads its input rows; its interface is not const.
        JSAMPROW row = converter_ ? converter_->convert(pixels) : const_cast<JSAMPROW>(pixels);
        if (!runGuarded(c_->errors, [&] { jpeg_write_scanlines(&c_->cinfo, &row, 1); }))
            return resultOfFailure(c_->errors);
        if (callbacks_.aborted())
            return ResultCode::Aborted;
        if (y_ % 4 == 0)
            callbacks_.report(y_ + 1, facts_.height);
        ++y_;
        return ResultCode::Ok;
    }

    ResultCode finish()
    {
        if (y_ != facts_.height)
            return ResultCode::Internal;
        if (!runGuarded(c_->errors, [&] { jpeg_finish_compress(&c_->cinfo); }))
            return resultOfFailure(c_->errors);
        return ResultCode::Ok;
    }

private:
    FileStream& stream_;
    PictureFacts facts_;
    InputLayout layout_;
    const Callbacks& callbacks_;
    std::unique_ptr<Compression> c_;
    std::unique_ptr<RowConverter> converter_;
    int y_ = 0; // the next row
};

ResultCode writeImage(CodecJob& job)
{
    if (!job.image || job.image->isEmpty())
        return ResultCode::Internal;
    const RasterImage& image = *job.image;
    JpegExportOptions options;
    if (!GetJpegExportOptions(&options, false))
        return ResultCode::Aborted;
    ConstImageLock lock(image);
    const PictureFacts facts{image.width(), image.height(), image.bitsPerPixel(), lock.palette()};
    InputLayout layout;
    if (const ResultCode chosen = chooseLayout(facts, options.colorConversion != 0, layout); !succeeded(chosen)) {
        job.resultCause = refusalCause(facts.bits);
        return chosen;
    }
    const IconRecord icon = options.createIcon ? BuildIconRecord(image, kStandardIconSide) : IconRecord{};
    JpegFileWriter file(*job.stream, facts, layout, job.callbacks);
    if (const ResultCode started = file.start(options, &icon); !succeeded(started))
        return started;
    for (int y = 0; y < image.height(); ++y)
        if (const ResultCode written = file.writeRow(lock.row(y)); !succeeded(written))
            return written;
    return file.finish();
}

// Pictures the options let go without the whole picture at hand (no icon
// record), row by row.
class JpegRowWriter final : public RowWriter {
public:
    JpegRowWriter(CodecJob& job, const RowPicture& picture, const InputLayout& layout, const JpegExportOptions& options)
        : picture_(picture), options_(options), file_(*job.stream, factsOf(picture_), layout, job.callbacks)
    {
    }

    static PictureFacts factsOf(const RowPicture& p)
    {
        return {p.width, p.height, p.bitsPerPixel, p.palette.data()};
    }

    // The library takes blue, green, red rows as they are.
    bool takeBgrRows() override
    {
        if (started_ || picture_.bitsPerPixel != 24)
            return false;
        file_.takeBgrRows();
        return true;
    }

    void writeRows(const uint8_t* rows, int count) override
    {
        startOnce();
        const size_t rowBytes = size_t(picture_.rowBytes());
        for (int i = 0; i < count; ++i)
            check(file_.writeRow(rows + size_t(i) * rowBytes));
    }

    // The library takes its rows one by one from anywhere.
    void writeRowList(const uint8_t* const* rows, int count, size_t) override
    {
        startOnce();
        for (int i = 0; i < count; ++i)
            check(file_.writeRow(rows[i]));
    }

    void finish() override { check(file_.finish()); }

private:
    void startOnce()
    {
        if (!started_) { // the input order is settled by the first row
            check(file_.start(options_, nullptr));
            started_ = true;
        }
    }

    static void check(ResultCode rc)
    {
        if (!succeeded(rc))
            throw ErrorCode{rc};
    }

    const RowPicture picture_;
    const JpegExportOptions options_;
    JpegFileWriter file_;
    bool started_ = false;
};

} // namespace
} // namespace jpeg

std::unique_ptr<RowWriter> OpenJpegRowWriter(CodecJob& job, const RowPicture& picture)
{
    JpegExportOptions options;
    if (!GetJpegExportOptions(&options, false) || options.createIcon)
        return nullptr; // the whole-image writer says why, or builds the icon from the whole picture
    jpeg::InputLayout layout;
    if (!succeeded(jpeg::chooseLayout(jpeg::JpegRowWriter::factsOf(picture), options.colorConversion != 0, layout)))
        return nullptr;
    return std::make_unique<jpeg::JpegRowWriter>(job, picture, layout, options);
}

void WriteJpeg(CodecJob& job)
{
    try {
        job.resultCode = jpeg::writeImage(job);
    } catch (const std::bad_alloc&) {
        job.resultCode = ResultCode::Memory;
    }
}

} // namespace quill
