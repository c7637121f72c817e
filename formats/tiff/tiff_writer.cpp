// Writing TIFF: "II", uncompressed strips, one IFD for the image and, for an
// indexed image with a mask, a second IFD holding the mask as a 1-bit
// transparency-mask subfile.
//
// File order (offsets are worked out before anything is written, so the
// header gets its IFD offset at once):
//
//   header | strips | BitsPerSample values or colour map | strip arrays (2+ strips) | pad to 4 | IFD
//   [ mask strips | mask strip arrays | pad to 4 | mask IFD ]
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/raster_image.h"
#include "formats/row_stream.h"
#include "formats/stream_buffering.h"
#include "formats/tiff/tiff_codec.h"
#include "formats/tiff/tiff_format.h"

namespace quill {
namespace tiff {
namespace {

[[noreturn]] void fail(ResultCode code) { throw ErrorCode{code}; }

// Where a run of equal strips lies: strip i starts at first + i * stripBytes.
struct StripLayout {
    uint32_t rowBytes = 0;
    uint32_t rowsPerStrip = 0;
    uint32_t strips = 0;
    uint32_t height = 0;
    uint64_t first = 0;

    uint64_t stripBytes() const { return uint64_t(rowsPerStrip) * rowBytes; }
    uint64_t byteCount(uint32_t i) const
    {
        return uint64_t(std::min(rowsPerStrip, height - i * rowsPerStrip)) * rowBytes;
    }
    uint64_t dataEnd() const { return first + uint64_t(rowBytes) * height; }
    // The offsets and byte-counts arrays follow the data only with two or more strips.
    uint64_t arraysEnd(uint64_t at) const { return strips > 1 ? at + 8ull * strips : at; }
};

StripLayout layoutStrips(uint32_t rowBytes, uint32_t height, uint64_t first)
{
    StripLayout l;
    l.rowBytes = rowBytes;
    l.rowsPerStrip = std::max<uint32_t>(1, kMaxStripBytes / rowBytes);
    l.strips = (height + l.rowsPerStrip - 1) / l.rowsPerStrip;
    l.height = height;
    l.first = first;
    return l;
}

uint64_t padTo4(uint64_t at) { return (at + 3) & ~uint64_t(3); }

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

uint64_t ifdSize(size_t entries) { return 2 + kEntrySize * uint64_t(entries) + 4; }

// Everything about the file worked out before the first byte is written.
struct FilePlan {
    int bits = 0;
    bool alphaSample = false; // 24-bit with mask: a fourth sample
    bool maskSubfile = false; // indexed with mask: a second IFD
    uint16_t samples = 1;
    uint16_t photometric = photometric::kBlackIsZero;
    bool colorMap = false;
    StripLayout image;
    uint64_t extraValues = 0; // BitsPerSample array or colour map
    uint64_t imageArrays = 0;
    uint64_t imageIfd = 0;
    StripLayout mask;
    uint64_t maskArrays = 0;
    uint64_t maskIfd = 0;
    uint64_t end = 0;
};

bool isBlack(const PaletteEntry& e) { return e.red == 0 && e.green == 0 && e.blue == 0; }
bool isWhite(const PaletteEntry& e) { return e.red == 255 && e.green == 255 && e.blue == 255; }

// What the file is planned from: the image's size and depth, its palette
// and whether it has a mask.
struct PictureFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    int bits = 0;
    const PaletteEntry* palette = nullptr; // 2^bits entries when bits <= 8
    bool hasMask = false;
};

// Gray images are stored as gray levels; every other indexed image with its
// colour map. A 1-bit image is bilevel when its palette is black and white
// in either order, and keeps its colours through a colour map otherwise.
uint16_t photometricOf(const PictureFacts& f)
{
    if (f.bits == 24)
        return photometric::kRgb;
    if (f.bits == 1) {
        if (isBlack(f.palette[0]) && isWhite(f.palette[1]))
            return photometric::kBlackIsZero;
        if (isWhite(f.palette[0]) && isBlack(f.palette[1]))
            return photometric::kWhiteIsZero;
        return photometric::kPalette;
    }
    return f.bits == 8 && isGrayRampPalette(f.palette) ? photometric::kBlackIsZero : photometric::kPalette;
}

FilePlan planFile(const PictureFacts& f)
{
    FilePlan p;
    p.bits = f.bits;
    p.alphaSample = p.bits == 24 && f.hasMask;
    p.maskSubfile = p.bits < 24 && f.hasMask;
    p.samples = p.bits == 24 ? (p.alphaSample ? 4 : 3) : 1;
    p.photometric = photometricOf(f);
    p.colorMap = p.photometric == photometric::kPalette;
    const uint32_t rowBytes = p.alphaSample ? 4 * f.width : uint32_t(RasterImage::rowBytesFor(int(f.width), p.bits));

    p.image = layoutStrips(rowBytes, f.height, kHeaderSize);
    if (p.bits == 24)
        p.extraValues = 2ull * p.samples;
    else if (p.colorMap)
        p.extraValues = 3 * 2 * (1ull << p.bits);
    p.imageArrays = p.image.dataEnd() + p.extraValues;
    p.imageIfd = padTo4(p.image.arraysEnd(p.imageArrays));
    p.end = p.imageIfd + ifdSize(10 + (p.colorMap || p.alphaSample ? 1 : 0));
    if (p.maskSubfile) {
        p.mask = layoutStrips((f.width + 7) / 8, f.height, p.end);
        p.maskArrays = p.mask.dataEnd();
        p.maskIfd = padTo4(p.mask.arraysEnd(p.maskArrays));
        p.end = p.maskIfd + ifdSize(10);
    }
    // Offsets are 32-bit: only a 24-bit masked image near 32767 x 32767 could pass this.
    if (p.end > 0xFFFFFFFFull)
        fail(ResultCode::Format);
    return p;
}

void writeZeros(FileStream& out, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        out.writeByte(0);
}

void writeStripArrays(FileStream& out, const StripLayout& l)
{
    if (l.strips < 2)
        return;
    for (uint32_t i = 0; i < l.strips; ++i)
        out.write32(uint32_t(l.first + uint64_t(i) * l.stripBytes()));
    for (uint32_t i = 0; i < l.strips; ++i)
        out.write32(uint32_t(l.byteCount(i)));
}

// StripOffsets and StripByteCounts: the value itself for one strip, else the arrays' offsets.
// SamplesPerPixel sits between them in tag order.
void addStripEntries(std::vector<Entry>& entries, const StripLayout& l, uint64_t arrays, uint16_t samples)
{
    const bool one = l.strips == 1;
    entries.push_back({tag::kStripOffsets, type::kLong, l.strips, uint32_t(one ? l.first : arrays)});
    entries.push_back({tag::kSamplesPerPixel, type::kShort, 1, samples});
    entries.push_back({tag::kRowsPerStrip, type::kLong, 1, l.rowsPerStrip});
    entries.push_back(
        {tag::kStripByteCounts, type::kLong, l.strips, uint32_t(one ? l.byteCount(0) : arrays + 4ull * l.strips)});
}

void writeIfd(FileStream& out, const std::vector<Entry>& entries, uint32_t next)
{
    out.write16(uint16_t(entries.size()));
    for (const Entry& e : entries) {
        out.write16(e.tag);
        out.write16(e.type);
        out.write32(e.count);
        if (e.type == type::kShort && e.count == 1) { // a single SHORT sits in the first two bytes
            out.write16(uint16_t(e.value));
            out.write16(0);
        } else {
            out.write32(e.value);
        }
    }
    out.write32(next);
}

std::vector<Entry> imageEntries(const FilePlan& p, uint32_t width, uint32_t height)
{
    std::vector<Entry> e;
    e.push_back({tag::kNewSubfileType, type::kLong, 1, 0});
    e.push_back({tag::kImageWidth, type::kLong, 1, width});
    e.push_back({tag::kImageLength, type::kLong, 1, height});
    e.push_back(
        {tag::kBitsPerSample, type::kShort, p.samples, p.samples > 1 ? uint32_t(p.image.dataEnd()) : uint32_t(p.bits)});
    e.push_back({tag::kCompression, type::kShort, 1, compression::kNone});
    e.push_back({tag::kPhotometric, type::kShort, 1, p.photometric});
    addStripEntries(e, p.image, p.imageArrays, p.samples);
    if (p.colorMap)
        e.push_back({tag::kColorMap, type::kShort, uint32_t(3u << p.bits), uint32_t(p.image.dataEnd())});
    if (p.alphaSample)
        e.push_back({tag::kExtraSamples, type::kShort, 1, kExtraSampleUnassociatedAlpha});
    return e;
}

std::vector<Entry> maskEntries(const FilePlan& p, uint32_t width, uint32_t height)
{
    std::vector<Entry> e;
    e.push_back({tag::kNewSubfileType, type::kLong, 1, kSubfileTransparencyMask});
    e.push_back({tag::kImageWidth, type::kLong, 1, width});
    e.push_back({tag::kImageLength, type::kLong, 1, height});
    e.push_back({tag::kBitsPerSample, type::kShort, 1, 1});
    e.push_back({tag::kCompression, type::kShort, 1, compression::kNone});
    e.push_back({tag::kPhotometric, type::kShort, 1, photometric::kTransparencyMask});
    addStripEntries(e, p.mask, p.maskArrays, 1);
    return e;
}

// Abort and progress once per strip.
void stripDone(const Callbacks& callbacks, uint32_t rowsDone, uint32_t height)
{
    if (callbacks.aborted())
        fail(ResultCode::Aborted);
    callbacks.report(int32_t(rowsDone), int32_t(height));
}

// Rows stored as the image holds them: the strips follow one another as the
// rows do, so rows go to the file straight from memory, about a megabyte per
// write. `first` is the picture row `rows` begins with.
void writeRowBlocks(FileStream& out, const uint8_t* rows, uint32_t first, uint32_t count, const StripLayout& l,
                    const Callbacks& callbacks)
{
    constexpr uint64_t kGroupBytes = 1 << 20;
    const uint32_t perGroup = uint32_t(std::max<uint64_t>(1, kGroupBytes / l.rowBytes));
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(perGroup, count - done);
        out.write(rows + uint64_t(done) * l.rowBytes, size_t(uint64_t(n) * l.rowBytes));
        done += n;
        stripDone(callbacks, first + done, l.height);
    }
}

// 24-bit rows with their mask byte after each pixel: red, green, blue, opacity.
void writeRgbaStrips(FileStream& out, const ConstImageLock& lock, int width, const StripLayout& l,
                     const Callbacks& callbacks)
{
    std::vector<uint8_t> strip(size_t(l.stripBytes()));
    for (uint32_t i = 0; i < l.strips; ++i) {
        const uint32_t y0 = i * l.rowsPerStrip;
        const uint32_t rows = std::min(l.rowsPerStrip, l.height - y0);
        uint8_t* p = strip.data();
        for (uint32_t y = y0; y < y0 + rows; ++y) {
            const uint8_t* rgb = lock.row(int(y));
            const uint8_t* opacity = lock.maskRow(int(y));
            for (int x = 0; x < width; ++x, p += 4) {
                std::memcpy(p, rgb + 3 * x, 3);
                p[3] = opacity[x];
            }
        }
        out.write(strip.data(), size_t(p - strip.data()));
        stripDone(callbacks, y0 + rows, l.height);
    }
}

void writeExtraValues(FileStream& out, const FilePlan& p, const PaletteEntry* palette)
{
    if (p.bits == 24) {
        for (int s = 0; s < p.samples; ++s)
            out.write16(8);
        return;
    }
    if (!p.colorMap)
        return;
    // All reds, then greens, then blues. A byte v is stored as v * 257, so
    // that 255 is full intensity (65535) and v is also the value's high byte.
    const int n = 1 << p.bits;
    for (int i = 0; i < n; ++i)
        out.write16(uint16_t(palette[i].red * 257));
    for (int i = 0; i < n; ++i)
        out.write16(uint16_t(palette[i].green * 257));
    for (int i = 0; i < n; ++i)
        out.write16(uint16_t(palette[i].blue * 257));
}

void writeHeader(FileStream& out, const FilePlan& p)
{
    out.write("II", 2);
    out.write16(kMagic);
    out.write32(uint32_t(p.imageIfd));
}

// Everything after the image's strips: its extra values, strip arrays and IFD.
void writeImageTrailer(FileStream& out, const FilePlan& p, const PictureFacts& f)
{
    writeExtraValues(out, p, f.palette);
    writeStripArrays(out, p.image);
    writeZeros(out, p.imageIfd - p.image.arraysEnd(p.imageArrays));
    writeIfd(out, imageEntries(p, f.width, f.height), uint32_t(p.maskSubfile ? p.maskIfd : 0));
}

void writeImage(FileStream& out, const RasterImage& image, const Callbacks& callbacks)
{
    ConstImageLock lock(image);
    const PictureFacts facts{uint32_t(image.width()), uint32_t(image.height()), image.bitsPerPixel(), lock.palette(),
                             image.hasMask()};
    const FilePlan p = planFile(facts);

    writeHeader(out, p);
    if (p.alphaSample)
        writeRgbaStrips(out, lock, image.width(), p.image, callbacks);
    else
        writeRowBlocks(out, lock.pixels(), 0, facts.height, p.image, callbacks);
    writeImageTrailer(out, p, facts);

    if (p.maskSubfile) {
        writeRowBlocks(out, lock.mask(), 0, facts.height, p.mask, callbacks);
        writeStripArrays(out, p.mask);
        writeZeros(out, p.maskIfd - p.mask.arraysEnd(p.maskArrays));
        writeIfd(out, maskEntries(p, facts.width, facts.height), 0);
    }
}

// A picture without a mask, row by row: the same bytes as writeImage.
class TiffRowWriter final : public RowWriter {
public:
    TiffRowWriter(FileStream& out, const RowPicture& picture, const Callbacks& callbacks)
        : out_(out), buffering_(out), callbacks_(callbacks), picture_(picture),
          facts_{uint32_t(picture.width), uint32_t(picture.height), picture.bitsPerPixel, picture_.palette.data(),
                 false},
          plan_(planFile(facts_))
    {
        writeHeader(out_, plan_);
    }

    void writeRows(const uint8_t* rows, int count) override
    {
        const uint32_t n = std::min(uint32_t(count), facts_.height - written_);
        writeRowBlocks(out_, rows, written_, n, plan_.image, callbacks_);
        written_ += n;
    }

    void finish() override
    {
        if (written_ != facts_.height)
            fail(ResultCode::Internal);
        writeImageTrailer(out_, plan_, facts_);
    }

private:
    FileStream& out_;
    StreamBuffering buffering_;
    const Callbacks& callbacks_;
    const RowPicture picture_;
    const PictureFacts facts_;
    const FilePlan plan_;
    uint32_t written_ = 0;
};

} // namespace
} // namespace tiff

std::unique_ptr<RowWriter> OpenTiffRowWriter(CodecJob& job, const RowPicture& picture)
{
    return std::make_unique<tiff::TiffRowWriter>(*job.stream, picture, job.callbacks);
}

void WriteTiff(CodecJob& job)
{
    if (!job.image || job.image->isEmpty()) {
        job.resultCode = ResultCode::Internal;
        return;
    }
    StreamBuffering buffering(*job.stream);
    try {
        tiff::writeImage(*job.stream, *job.image, job.callbacks);
        job.resultCode = ResultCode::Ok;
    } catch (const ErrorCode& e) {
        job.resultCode = e.code;
    } catch (const std::bad_alloc&) {
        job.resultCode = ResultCode::Memory;
    }
}

} // namespace quill
