// Writing JPEG: the export options decide quality, progression, the icon
// segment and whether indexed images are converted; the library encodes and
// our destination hands its output to the FileStream.
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "core/pixel_access.h"
#include "core/raster_image.h"
#include "formats/export_options.h"
#include "formats/icon_record.h"
#include "formats/jpeg/jpeg_codec.h"
#include "formats/jpeg/jpeg_format.h"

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

// 24-bit images go as RGB and gray ramps as gray, unconverted. Other indexed
// images need colour conversion: 1-bit ones go as gray (the luminance of
// each palette colour), 4- and 8-bit ones as RGB. Without it they are
// refused with Format.
ResultCode chooseLayout(const RasterImage& image, bool colorConversion, InputLayout& layout)
{
    const int bits = image.bitsPerPixel();
    if (bits == 24)
        return ResultCode::Ok;
    if (bits == 8 && image.testGrayRamp()) {
        layout = {JCS_GRAYSCALE, 1, false};
        return ResultCode::Ok;
    }
    if (!colorConversion)
        return ResultCode::Format;
    layout = bits == 1 ? InputLayout{JCS_GRAYSCALE, 1, true} : InputLayout{JCS_RGB, 3, true};
    return ResultCode::Ok;
}

// Turns indexed rows into gray or RGB rows through the palette.
class RowConverter {
public:
    RowConverter(const RasterImage& image, const PaletteEntry* palette, const InputLayout& layout)
        : bits_(image.bitsPerPixel()), width_(image.width()), components_(layout.components),
          row_(size_t(image.width()) * size_t(layout.components))
    {
        for (int i = 0; i < image.paletteSize(); ++i) {
            const PaletteEntry& e = palette[i];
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

ResultCode writeImage(CodecJob& job)
{
    if (!job.image || job.image->isEmpty())
        return ResultCode::Internal;
    const RasterImage& image = *job.image;
    JpegExportOptions options;
    if (!GetJpegExportOptions(&options, false))
        return ResultCode::Aborted;
    InputLayout layout;
    const ResultCode chosen = chooseLayout(image, options.colorConversion != 0, layout);
    if (!succeeded(chosen)) {
        job.resultCause = "JPEG holds only gray and full-colour pictures: this " +
                          std::to_string(image.bitsPerPixel()) + "-bit " +
                          (image.bitsPerPixel() == 1 ? "bitmap" : "indexed picture") + " needs colour conversion.";
        return chosen;
    }

    auto c = std::make_unique<Compression>();
    j_compress_ptr cinfo = &c->cinfo;
    installErrorManager(c->errors);
    cinfo->err = &c->errors.base;
    c->created = true; // destroying a zeroed object is safe, even if creation fails
    if (!runGuarded(c->errors, [&] { jpeg_create_compress(cinfo); }))
        return resultOfFailure(c->errors);
    c->destination.stream = job.stream;
    c->destination.base.init_destination = initDestination;
    c->destination.base.empty_output_buffer = emptyOutputBuffer;
    c->destination.base.term_destination = termDestination;
    cinfo->dest = &c->destination.base;
    cinfo->image_width = JDIMENSION(image.width());
    cinfo->image_height = JDIMENSION(image.height());
    cinfo->in_color_space = layout.colorSpace;
    cinfo->input_components = layout.components;
    const bool started = runGuarded(c->errors, [&] {
        jpeg_set_defaults(cinfo);
        jpeg_set_quality(cinfo, options.quality, TRUE);
        if (options.progressive)
            jpeg_simple_progression(cinfo);
        jpeg_start_compress(cinfo, TRUE);
    });
    if (!started)
        return resultOfFailure(c->errors);

    ConstImageLock lock(image);
    if (options.createIcon) {
        // Right after the JFIF header: the library has written SOI and APP0
        // and writes its tables with the first row. A record too large for
        // one segment is left out.
        const IconRecord icon = BuildIconRecord(image, kStandardIconSide);
        if (!icon.bytes.empty() && icon.bytes.size() <= kMaxMarkerData && !runGuarded(c->errors, [&] {
                jpeg_write_marker(cinfo, kIconMarker, icon.bytes.data(), unsigned(icon.bytes.size()));
            }))
            return resultOfFailure(c->errors);
    }

    std::unique_ptr<RowConverter> converter;
    if (layout.converted)
        converter = std::make_unique<RowConverter>(image, lock.palette(), layout);
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        // The library only reads its input rows; its interface is not const.
        JSAMPROW row = converter ? converter->convert(lock.row(y)) : const_cast<JSAMPROW>(lock.row(y));
        if (!runGuarded(c->errors, [&] { jpeg_write_scanlines(cinfo, &row, 1); }))
            return resultOfFailure(c->errors);
        if (job.callbacks.aborted())
            return ResultCode::Aborted;
        if (y % 4 == 0)
            job.callbacks.report(y + 1, height);
    }
    if (!runGuarded(c->errors, [&] { jpeg_finish_compress(cinfo); }))
        return resultOfFailure(c->errors);
    return ResultCode::Ok;
}

} // namespace
} // namespace jpeg

void WriteJpeg(CodecJob& job)
{
    try {
        job.resultCode = jpeg::writeImage(job);
    } catch (const std::bad_alloc&) {
        job.resultCode = ResultCode::Memory;
    }
}

} // namespace quill
