/*
 * Chooses one pixel layout for a set of placed images (RGB, RGBA, 8-bit gray, or a palette they
 * all share, with an optional transparent index) and encodes each image through the PNG library in
 * that layout. encodeImage gets its rows from RowBuilder, and the library's output bytes pass
 * through ChunkSink. The sink splits that byte stream back into chunks and, by its mode, writes
 * them, drops the end chunk of a first frame, or keeps only the image data of a later frame,
 * rewritten as numbered fdAT chunks with new CRCs. Bytes held in before_ go out just ahead of the
 * next image data chunk.
 */
#include "formats/png/png_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "core/pixel_access.h"
#include "formats/png/png_chunks.h"

namespace quill::png {

// ---- the layout ----

namespace {

// Compares only the red, green and blue of a's palette entries against the same indices in b, so b
// must have at least a's palette size; the caller checks for equal depth first.
bool samePalette(const RasterImage& a, const RasterImage& b)
{
    ConstImageLock la(a);
    ConstImageLock lb(b);
    for (int i = 0; i < a.paletteSize(); ++i) {
        const PaletteEntry& x = la.palette()[i];
        const PaletteEntry& y = lb.palette()[i];
        if (x.red != y.red || x.green != y.green || x.blue != y.blue)
            return false;
    }
    return true;
}

// Some pixel of the placed image is not fully opaque.
bool hasTransparency(const Placement& p)
{
    const MaskState state = p.image->maskState();
    return p.padded() || state == MaskState::Mixed || state == MaskState::Transparent;
}

// Adds how often each index occurs among the visible pixels.
void countIndices(const RasterImage& image, std::array<uint64_t, 256>& counts)
{
    // Only pixels whose mask bit is set are counted, so the transparent index can reuse an entry
    // that is used only under the mask.
    const int bpp = image.bitsPerPixel();
    const bool masked = image.hasMask();
    ConstImageLock lock(image);
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = lock.row(y);
        const uint8_t* mask = masked ? lock.maskRow(y) : nullptr;
        for (int x = 0; x < image.width(); ++x)
            if (!mask || getBit(mask, x))
                ++counts[size_t(getIndex(row, x, bpp))];
    }
}

} // namespace

PixelLayout chooseLayout(const std::vector<Placement>& images)
{
    // images must not be empty.
    const RasterImage& first = *images.front().image;
    bool transparency = false;
    bool sharedPalette = first.isIndexed();
    for (const Placement& p : images) {
        transparency = transparency || hasTransparency(p);
        sharedPalette = sharedPalette && p.image->isIndexed() && p.image->bitsPerPixel() == first.bitsPerPixel() &&
                        samePalette(*p.image, first);
    }

    PixelLayout layout;
    layout.colorType = transparency ? kRgba : kRgb;
    if (!sharedPalette)
        return layout;
    const int bpp = first.bitsPerPixel();
    // Gray is chosen only for an opaque 8-bit palette image that is an exact gray ramp.
    if (!transparency && bpp == 8 && first.testGrayRamp()) {
        layout.colorType = kGray;
        return layout;
    }
    int entries = 1 << bpp;
    if (transparency) {
        std::array<uint64_t, 256> counts{};
        for (const Placement& p : images)
            countIndices(*p.image, counts);
        // Takes the first least used index; for example, if no visible pixel uses index 5 or 9,
        // index 5 becomes the transparent one.
        int least = 0;
        for (int i = 1; i < entries; ++i)
            if (counts[size_t(i)] < counts[size_t(least)])
                least = i;
        if (counts[size_t(least)] == 0)
            layout.transparentIndex = least;
        else if (bpp < 8)
            layout.transparentIndex = entries++; // one more entry: the file is one depth up
        else
            return layout; // all 256 colours in use: RGBA keeps them all
        // tRNS lists 255 for every entry before the transparent index and 0 for it; later entries
        // default to opaque, so the chunk stops there.
        layout.transparency.assign(size_t(layout.transparentIndex) + 1, 255);
        layout.transparency.back() = 0;
    }
    layout.colorType = kPalette;
    // Example: a 1-bit image with an added transparent entry has 3 entries and is written at 2
    // bits.
    layout.bitDepth = uint8_t(entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8);
    // Entries the image's palette does not fill, such as an added transparent entry, stay black.
    layout.palette.assign(size_t(3 * entries), 0);
    ConstImageLock lock(first);
    for (int i = 0; i < first.paletteSize(); ++i) {
        const PaletteEntry& e = lock.palette()[i];
        layout.palette[size_t(3 * i)] = e.red;
        layout.palette[size_t(3 * i + 1)] = e.green;
        layout.palette[size_t(3 * i + 2)] = e.blue;
    }
    return layout;
}

// ---- the sink ----

void ChunkSink::write(const uint8_t* bytes, size_t count)
{
    // The library's bytes are consumed in order: signature, then for each chunk its header, its
    // data and its CRC; a call may end anywhere inside any of these, so partial header and CRC
    // bytes are buffered between calls.
    while (count > 0) {
        size_t n = 0;
        if (signatureLeft_ > 0) {
            n = std::min(count, signatureLeft_);
            // A later frame continues a file that already has its signature.
            if (mode_ != Mode::LaterFrame)
                stream_.write(bytes, n);
            signatureLeft_ -= n;
        } else if (headerFill_ < sizeof header_) {
            n = std::min(count, sizeof header_ - headerFill_);
            std::memcpy(header_ + headerFill_, bytes, n);
            headerFill_ += n;
            if (headerFill_ == sizeof header_)
                startChunk();
        } else if (dataLeft_ > 0) {
            n = std::min<size_t>(count, dataLeft_);
            if (action_ != Action::Drop)
                stream_.write(bytes, n);
            // Only a converted chunk needs its CRC computed here, since its type and contents
            // differ from what the library hashed.
            if (action_ == Action::Convert)
                frameCrc_ = continueCrc(frameCrc_, bytes, n);
            dataLeft_ -= uint32_t(n);
        } else {
            n = std::min(count, sizeof crc_ - crcFill_);
            std::memcpy(crc_ + crcFill_, bytes, n);
            crcFill_ += n;
            if (crcFill_ == sizeof crc_)
                endChunk();
        }
        bytes += n;
        count -= n;
    }
}

void ChunkSink::startChunk()
{
    // The header has just been filled, so its length and type are read here.
    dataLeft_ = getBE32(header_);
    const uint32_t type = getBE32(header_ + 4);
    // Held bytes are written before the image data chunk's header, which keeps them ahead of the
    // data; before_ is cleared so this happens once per fill.
    if (type == kIDAT && !before_.empty()) {
        stream_.write(before_.data(), before_.size());
        before_.clear();
    }
    if (mode_ == Mode::LaterFrame) {
        action_ = type == kIDAT ? Action::Convert : Action::Drop;
        if (action_ == Action::Convert) {
            uint8_t bytes[kChunkHeaderBytes + kSequenceBytes];
            // The fdAT length counts the four sequence bytes ahead of the library's data.
            putBE32(bytes, dataLeft_ + kSequenceBytes);
            putBE32(bytes + 4, kFDAT);
            // The sequence counter is shared with the caller and advanced for each fdAT chunk
            // written.
            putBE32(bytes + 8, (*sequence_)++);
            stream_.write(bytes, sizeof bytes);
            // The CRC covers the fdAT type and the sequence number; the data bytes are added in
            // write as they pass.
            frameCrc_ = continueCrc(startCrc(kFDAT), bytes + 8, kSequenceBytes);
        }
    } else {
        // A first frame drops only the end chunk, so more frames can follow; in the other mode
        // every chunk passes unchanged.
        action_ = mode_ == Mode::FirstFrame && type == kIEND ? Action::Drop : Action::Pass;
        if (action_ == Action::Pass)
            stream_.write(header_, sizeof header_);
    }
}

void ChunkSink::endChunk()
{
    // A passed chunk keeps the library's CRC, a converted one gets the recomputed one, and a
    // dropped chunk's CRC is read and discarded.
    if (action_ == Action::Pass) {
        stream_.write(crc_, sizeof crc_);
    } else if (action_ == Action::Convert) {
        uint8_t bytes[kCrcBytes];
        putBE32(bytes, frameCrc_);
        stream_.write(bytes, sizeof bytes);
    }
    // Resetting both fills makes the next byte start a new chunk header.
    headerFill_ = 0;
    crcFill_ = 0;
}

// ---- encoding ----

namespace {

void writeToSink(png_structp png, png_bytep bytes, size_t count)
{
    static_cast<ChunkSink*>(png_get_io_ptr(png))->write(bytes, count);
}

// Bytes go straight to the stream as they are written, so there is nothing to flush.
void flushNothing(png_structp) {}

int filterMask(int16_t filter)
{
    switch (PngFilter(filter)) {
    case PngFilter::None: return PNG_FILTER_NONE;
    case PngFilter::Sub: return PNG_FILTER_SUB;
    case PngFilter::Up: return PNG_FILTER_UP;
    case PngFilter::Average: return PNG_FILTER_AVG;
    case PngFilter::Paeth: return PNG_FILTER_PAETH;
    // Returning 0 makes encodeImage skip png_set_filter and leave filtering to the library.
    default: return 0; // the library's own choice
    }
}

// Builds the rows of a placed image in the layout. Rows the image already
// holds in the file's form are handed over as they are.
class RowBuilder {
public:
    RowBuilder(const Placement& placed, const PixelLayout& layout)
        : placed_(placed), layout_(layout), lock_(*placed.image), bpp_(placed.image->bitsPerPixel())
    {
        const bool sameIndexDepth = layout.colorType == kPalette && layout.bitDepth == bpp_;
        // Rows are handed over unconverted only when nothing is masked or padded and the image's
        // bytes already match the file's form: 24-bit RGB, the 8-bit gray ramp, or indices at the
        // file's depth.
        direct_ = !placed.padded() && !placed.image->hasMask() &&
                  ((layout.colorType == kRgb && bpp_ == 24) || layout.colorType == kGray || sameIndexDepth);
        // Four bytes per pixel holds the widest output (RGBA).
        if (!direct_)
            row_.resize(size_t(placed.width) * 4 + 8);
        if (bpp_ <= 8) {
            for (int i = 0; i < placed.image->paletteSize(); ++i) {
                const PaletteEntry& e = lock_.palette()[i];
                colors_[size_t(i)] = {e.red, e.green, e.blue};
            }
        }
    }

    const uint8_t* row(int y)
    {
        // Rows above or below the image get iy -1, which produces a row with no visible pixels.
        const int iy = y - placed_.top;
        const bool inside = iy >= 0 && iy < placed_.image->height();
        if (direct_)
            return lock_.row(iy);
        if (layout_.colorType == kPalette)
            indexRow(inside ? iy : -1);
        else
            colorRow(inside ? iy : -1, layout_.colorType == kRgba);
        return row_.data();
    }

private:
    // Visible pixels of image row iy (-1: none) at their columns.
    template <class Put> void forEachPixel(int iy, Put&& put)
    {
        if (iy < 0)
            return;
        const uint8_t* src = lock_.row(iy);
        const uint8_t* mask = lock_.maskRow(iy);
        const int width = placed_.image->width();
        for (int x = 0; x < width; ++x) {
            // A 24-bit image has a byte mask, an indexed image a bit mask; a pixel with no mask is
            // fully opaque.
            const int opacity = !mask ? 255 : bpp_ == 24 ? mask[x] : getBit(mask, x) * 255;
            put(placed_.left + x, src, x, opacity);
        }
    }

    void indexRow(int iy)
    {
        // With no transparent index, uncovered and masked pixels get index 0.
        const int t = std::max(layout_.transparentIndex, 0);
        std::fill(row_.begin(), row_.end(), uint8_t(0));
        if (t > 0)
            for (int x = 0; x < placed_.width; ++x)
                putIndex(x, t);
        forEachPixel(iy, [&](int x, const uint8_t* src, int ix, int opacity) {
            // Any nonzero opacity keeps the pixel's own index, so only fully clear pixels become
            // the transparent index.
            putIndex(x, opacity ? getIndex(src, ix, bpp_) : t);
        });
    }

    // Packs an index at the file's depth, most significant bits first.
    void putIndex(int x, int index)
    {
        const int depth = layout_.bitDepth;
        // Example: depth 2 and x 5 give byte 1 and shift 4, so the index fills bits 5 and 4 of
        // that byte.
        const int shift = 8 - depth - (x * depth) % 8;
        uint8_t& byte = row_[size_t(x * depth / 8)];
        byte = uint8_t((byte & ~(((1 << depth) - 1) << shift)) | (index << shift));
    }

    void colorRow(int iy, bool alpha)
    {
        const int channels = alpha ? 4 : 3;
        // Uncovered columns and rows stay black, and with alpha they are fully transparent.
        std::fill(row_.begin(), row_.begin() + long(placed_.width) * channels, uint8_t(0));
        forEachPixel(iy, [&](int x, const uint8_t* src, int ix, int opacity) {
            uint8_t* out = row_.data() + size_t(x) * size_t(channels);
            if (bpp_ == 24)
                std::memcpy(out, src + 3 * ix, 3);
            else
                std::memcpy(out, colors_[size_t(getIndex(src, ix, bpp_))].data(), 3);
            if (alpha)
                out[3] = uint8_t(opacity);
        });
    }

    const Placement& placed_;
    const PixelLayout& layout_;
    ConstImageLock lock_;
    int bpp_;
    bool direct_ = false;
    std::vector<uint8_t> row_;
    std::array<std::array<uint8_t, 3>, 256> colors_{};
};

// One compression; the destructor frees what the library allocated.
struct Compression {
    ErrorState errors;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Compression()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

ResultCode failureOf(const ErrorState& errors)
{
    // Every failure of the library other than running out of memory is reported as Unknown.
    return errors.failure == ResultCode::Memory ? ResultCode::Memory : ResultCode::Unknown;
}

} // namespace

ResultCode encodeImage(const Placement& placed, const PixelLayout& layout, const PngExportOptions& options,
                       ChunkSink& sink, const Callbacks& callbacks)
{
    // Held by a unique_ptr so the library's structures are freed on every return below.
    auto c = std::make_unique<Compression>();
    png_structp png = nullptr;
    if (!runGuarded(c->errors, [&] {
            png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &c->errors, onError, onWarning);
            c->png = png;
        }))
        return ResultCode::Memory;
    if (!png || !(c->info = png_create_info_struct(png)))
        return ResultCode::Memory;
    png_infop info = c->info;

    std::vector<png_color> colors(layout.palette.size() / 3);
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = png_color{layout.palette[3 * i], layout.palette[3 * i + 1], layout.palette[3 * i + 2]};
    const bool started = runGuarded(c->errors, [&] {
        png_set_write_fn(png, &sink, writeToSink, flushNothing);
        // Every image is written non-interlaced, at the placement's size rather than the image's.
        png_set_IHDR(png, info, png_uint_32(placed.width), png_uint_32(placed.height), layout.bitDepth,
                     layout.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!colors.empty())
            png_set_PLTE(png, info, colors.data(), int(colors.size()));
        if (!layout.transparency.empty())
            png_set_tRNS(png, info, layout.transparency.data(), int(layout.transparency.size()), nullptr);
        // Out-of-range levels are clamped into 0 to 9 rather than rejected.
        png_set_compression_level(png, std::clamp<int>(options.compressionLevel, 0, 9));
        if (const int mask = filterMask(options.filter))
            png_set_filter(png, PNG_FILTER_TYPE_BASE, mask);
        png_write_info(png, info);
    });
    if (!started)
        return failureOf(c->errors);

    RowBuilder rows(placed, layout);
    for (int y = 0; y < placed.height; ++y) {
        const uint8_t* row = rows.row(y);
        if (!runGuarded(c->errors, [&] { png_write_row(png, row); }))
            return failureOf(c->errors);
        // Abort is checked after each row is written; returning here leaves the sink with a
        // partial image.
        if (callbacks.aborted())
            return ResultCode::Aborted;
        callbacks.report(y + 1, placed.height);
    }
    if (!runGuarded(c->errors, [&] { png_write_end(png, nullptr); }))
        return failureOf(c->errors);
    return ResultCode::Ok;
}

} // namespace quill::png
