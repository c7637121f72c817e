// Reading TIFF: header, first IFD, strips, and a transparency-mask subfile.
//
// Failures are raised as ErrorCode and turned into the job's result code at
// the entry. Every offset and count from the file is checked against the
// file's length before it is used, and every strip reads at most the bytes
// its rows could ever need, so that a hostile file costs time in proportion
// to its pixels.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>
#include <zlib.h>

#include "core/byte_order.h"
#include "core/pixel_access.h"
#include "core/raster_image.h"
#include "formats/gif/tiff_lzw_decoder.h"
#include "formats/packbits.h"
#include "formats/row_stream.h"
#include "formats/stream_buffering.h"
#include "formats/tiff/fax_decoder.h"
#include "formats/tiff/tiff_codec.h"
#include "formats/tiff/tiff_format.h"

namespace quill {
namespace tiff {
namespace {

[[noreturn]] void fail(ResultCode code, std::string cause = {}) { throw ErrorCode{code, std::move(cause)}; }

// The stream with the file's byte order and length.
class TiffInput {
public:
    TiffInput(FileStream& stream, ByteOrder order) : stream(stream), order(order), length(stream.length()) {}

    uint16_t get16(const uint8_t* p) const { return quill::get16(p, order); }
    uint32_t get32(const uint8_t* p) const { return quill::get32(p, order); }
    // Bytes from offset to the end of the file (0 beyond it).
    uint64_t bytesFrom(uint64_t offset) const { return offset < uint64_t(length) ? uint64_t(length) - offset : 0; }

    // Reads exactly count bytes at offset; 5 when they are not all in the file.
    void readAt(uint64_t offset, void* destination, size_t count)
    {
        if (bytesFrom(offset) < count || stream.seek(int64_t(offset), FileStream::Origin::Start) < 0 ||
            stream.read(destination, count) != count)
            fail(ResultCode::Corrupt);
    }
    void seekTo(uint64_t offset)
    {
        if (stream.seek(int64_t(offset), FileStream::Origin::Start) < 0)
            fail(ResultCode::Corrupt);
    }

    FileStream& stream;
    ByteOrder order;
    int64_t length;
};

int typeSize(uint16_t fieldType)
{
    switch (fieldType) {
    case type::kByte: return 1;
    case type::kShort: return 2;
    case type::kLong: return 4;
    default: return 0;
    }
}

// The first n values of a field: inside the entry when all its values fit in
// the 4-byte field, else at the offset it holds.
std::vector<uint32_t> readValues(TiffInput& in, const TiffField& field, uint32_t n)
{
    const int size = typeSize(field.type);
    if (size == 0 || n > field.count)
        fail(ResultCode::Corrupt);
    const bool inEntry = uint64_t(field.count) * uint64_t(size) <= 4;
    const uint32_t offset = in.get32(field.raw);
    if (!inEntry && in.bytesFrom(offset) < uint64_t(n) * uint64_t(size))
        fail(ResultCode::Corrupt); // checked before the allocation below
    std::vector<uint8_t> bytes(size_t(n) * size_t(size));
    if (inEntry)
        std::memcpy(bytes.data(), field.raw, bytes.size());
    else
        in.readAt(offset, bytes.data(), bytes.size());
    std::vector<uint32_t> values(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = bytes.data() + size_t(i) * size_t(size);
        values[i] = size == 1 ? *p : size == 2 ? in.get16(p) : in.get32(p);
    }
    return values;
}

uint32_t singleValue(TiffInput& in, const TiffField& field)
{
    if (field.count == 0)
        fail(ResultCode::Corrupt);
    return readValues(in, field, 1)[0];
}

// Reads the entries of the IFD at offset into dir; returns the offset of the
// next IFD (0 when there is none or the file ends before its field).
uint32_t ReadTiffDirectory(TiffInput& in, uint32_t offset, TiffDirectory& dir)
{
    uint8_t countBytes[2];
    in.readAt(offset, countBytes, 2);
    const uint16_t entryCount = in.get16(countBytes);
    std::vector<uint8_t> entries(size_t(entryCount) * kEntrySize);
    in.readAt(uint64_t(offset) + 2, entries.data(), entries.size());

    TiffField bitsPerSample;
    for (uint16_t i = 0; i < entryCount; ++i) {
        const uint8_t* e = entries.data() + size_t(i) * kEntrySize;
        TiffField f;
        f.present = true;
        f.type = in.get16(e + 2);
        f.count = in.get32(e + 4);
        std::memcpy(f.raw, e + 8, 4);
        switch (in.get16(e)) {
        case tag::kImageWidth: dir.width = singleValue(in, f); break;
        case tag::kImageLength: dir.height = singleValue(in, f); break;
        case tag::kBitsPerSample: bitsPerSample = f; break;
        case tag::kCompression: dir.compression = uint16_t(singleValue(in, f)); break;
        case tag::kPhotometric: dir.photometric = uint16_t(singleValue(in, f)); break;
        case tag::kFillOrder: dir.fillOrder = uint16_t(singleValue(in, f)); break;
        case tag::kStripOffsets: dir.stripOffsets = f; break;
        case tag::kSamplesPerPixel: dir.samplesPerPixel = uint16_t(singleValue(in, f)); break;
        case tag::kRowsPerStrip: dir.rowsPerStrip = singleValue(in, f); break;
        case tag::kStripByteCounts: dir.stripByteCounts = f; break;
        case tag::kPlanarConfiguration: dir.planarConfiguration = uint16_t(singleValue(in, f)); break;
        case tag::kT4Options: dir.t4Options = singleValue(in, f); break;
        case tag::kPredictor: dir.predictor = uint16_t(singleValue(in, f)); break;
        case tag::kColorMap: dir.colorMap = f; break;
        case tag::kTileWidth:
        case tag::kTileOffsets: dir.tiled = true; break;
        default: break;
        }
    }
    // Every sample must have the same size; more than 8 samples are refused later anyway.
    if (bitsPerSample.present && bitsPerSample.count > 0) {
        const auto bits = readValues(in, bitsPerSample, std::min<uint32_t>(bitsPerSample.count, 8));
        dir.bitsPerSample = uint16_t(bits[0]);
        dir.unequalBitsPerSample = std::any_of(bits.begin(), bits.end(), [&](uint32_t b) { return b != bits[0]; });
    }

    const uint64_t nextField = uint64_t(offset) + 2 + entries.size();
    if (in.bytesFrom(nextField) < 4)
        return 0;
    uint8_t next[4];
    in.readAt(nextField, next, 4);
    return in.get32(next);
}

// How the rows of a file become the rows of the image.
enum class RowLayout {
    Copy,   // the image row as stored
    Invert, // WhiteIsZero: every bit flipped
    Rgba,   // red, green, blue into the pixel, the fourth byte into the mask
    Cmyk,   // 255 - C - K, 255 - M - K, 255 - Y - K
};

struct ImageShape {
    int depth = 0;      // of the image created: 1, 4, 8 or 24
    bool alpha = false; // 24-bit with a byte mask from the fourth sample
    RowLayout layout = RowLayout::Copy;
    size_t fileRowBytes = 0;
    int sampleBytes = 1; // the predictor's distance
};

bool isDeflate(uint16_t c) { return c == compression::kDeflate || c == compression::kDeflateOld; }

bool isSupportedCompression(uint16_t c)
{
    return c == compression::kNone || c == compression::kCcittHuffman || c == compression::kCcittGroup3 ||
           c == compression::kLzw || c == compression::kPackBits || isDeflate(c);
}

std::string compressionName(uint16_t c)
{
    switch (c) {
    case 4: return "CCITT Group 4 fax";
    case 6: return "old-style JPEG";
    case 7: return "JPEG";
    case 34676: return "SGI LogLuv";
    case 34677: return "SGI LogL";
    case 34712: return "JPEG 2000";
    case 34925: return "LZMA";
    case 50000: return "Zstandard";
    case 50001: return "WebP";
    default: return {};
    }
}

std::string photometricName(uint16_t p)
{
    switch (p) {
    case photometric::kWhiteIsZero: return "gray (white is zero)";
    case photometric::kBlackIsZero: return "gray";
    case photometric::kRgb: return "RGB";
    case photometric::kPalette: return "palette";
    case photometric::kTransparencyMask: return "transparency-mask";
    case photometric::kCmyk: return "CMYK";
    case photometric::kYCbCr: return "YCbCr";
    case photometric::kCieLab: return "CIE L*a*b*";
    default: return "photometric " + std::to_string(p);
    }
}

// A sample layout the image cannot hold, said in the message.
[[noreturn]] void refuseLayout(const TiffDirectory& d)
{
    const int bits = d.bitsPerSample;
    if (bits != 1 && bits != 4 && bits != 8)
        fail(ResultCode::Format, "TIFF files with " + std::to_string(bits) + "-bit samples cannot be read.");
    fail(ResultCode::Format, "TIFF files with " + std::to_string(d.samplesPerPixel) + " samples of " +
                                 std::to_string(bits) + " bits per " + photometricName(d.photometric) +
                                 " pixel cannot be read.");
}

// What image a directory gives; 3 for layouts the image cannot hold, 4 for
// compressions and coding options the reader does not decode.
ImageShape shapeOf(const TiffDirectory& d)
{
    if (!isSupportedCompression(d.compression)) {
        const std::string name = compressionName(d.compression);
        fail(ResultCode::Compression, "TIFF compression " + std::to_string(d.compression) +
                                          (name.empty() ? "" : " (" + name + ")") + " cannot be read.");
    }
    if (d.tiled)
        fail(ResultCode::Format, "Tiled TIFF files cannot be read, only files in strips.");
    if (d.unequalBitsPerSample)
        fail(ResultCode::Format, "TIFF files whose samples differ in size cannot be read.");
    if (d.samplesPerPixel > 1 && d.planarConfiguration != kPlanarChunky)
        fail(ResultCode::Format, "TIFF files with each sample in a plane of its own cannot be read.");
    const int bits = d.bitsPerSample;
    const int samples = d.samplesPerPixel;
    const bool indexedDepth = samples == 1 && (bits == 1 || bits == 4 || bits == 8);
    ImageShape shape;
    switch (d.photometric) {
    case photometric::kWhiteIsZero:
    case photometric::kBlackIsZero:
    case photometric::kPalette:
        if (!indexedDepth)
            refuseLayout(d);
        shape.depth = bits;
        shape.layout = d.photometric == photometric::kWhiteIsZero ? RowLayout::Invert : RowLayout::Copy;
        break;
    case photometric::kTransparencyMask:
        if (samples != 1 || bits != 1)
            refuseLayout(d);
        shape.depth = 1;
        break;
    case photometric::kRgb:
        if (bits != 8 || (samples != 3 && samples != 4))
            refuseLayout(d);
        shape.depth = 24;
        shape.alpha = samples == 4;
        shape.layout = shape.alpha ? RowLayout::Rgba : RowLayout::Copy;
        break;
    case photometric::kCmyk:
        if (bits != 8 || samples != 4)
            refuseLayout(d);
        shape.depth = 24;
        shape.layout = RowLayout::Cmyk;
        break;
    case photometric::kYCbCr:
    case photometric::kCieLab: // taken byte for byte as red, green, blue
        if (bits != 8 || samples != 3)
            refuseLayout(d);
        shape.depth = 24;
        break;
    default: fail(ResultCode::Format, "TIFF files of " + photometricName(d.photometric) + " cannot be read.");
    }
    shape.sampleBytes = shape.depth == 24 ? samples : 1;
    shape.fileRowBytes = size_t((uint64_t(samples) * d.width * uint64_t(bits) + 7) / 8);

    const bool fax = d.compression == compression::kCcittHuffman || d.compression == compression::kCcittGroup3;
    if (fax && shape.depth != 1)
        fail(ResultCode::Format, "CCITT fax coding of pictures other than black and white cannot be read.");
    if (d.compression == compression::kCcittGroup3 && (d.t4Options & kT4TwoDimensional))
        fail(ResultCode::Compression, "CCITT Group 3 fax with 2-D coded rows cannot be read.");
    if (d.compression == compression::kLzw || isDeflate(d.compression)) {
        if (d.predictor != kPredictorNone && (d.predictor != kPredictorHorizontal || bits != 8))
            fail(ResultCode::Format, "TIFF predictor " + std::to_string(d.predictor) + " on " +
                                         std::to_string(bits) + "-bit samples cannot be read.");
        if (d.fillOrder == kFillOrderLeastSignificant)
            fail(ResultCode::Compression, "LZW and Deflate data with the bits of each byte reversed (FillOrder 2) "
                                          "cannot be read.");
    }
    return shape;
}

struct StripTable {
    uint32_t rowsPerStrip = 0;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> byteCounts; // empty when the file gives none
};

StripTable readStripTable(TiffInput& in, const TiffDirectory& d)
{
    if (!d.stripOffsets.present || d.rowsPerStrip == 0)
        fail(ResultCode::Corrupt);
    StripTable table;
    table.rowsPerStrip = std::min(d.rowsPerStrip, d.height);
    const uint32_t strips = (d.height + table.rowsPerStrip - 1) / table.rowsPerStrip;
    if (d.stripOffsets.count < strips)
        fail(ResultCode::Corrupt);
    table.offsets = readValues(in, d.stripOffsets, strips);
    if (d.stripByteCounts.present && d.stripByteCounts.count >= strips)
        table.byteCounts = readValues(in, d.stripByteCounts, strips);
    return table;
}

void reverseBits(uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        bytes[i] = kReversedBits[bytes[i]];
}

// Uncompressed rows; a strip cut short by the end of the file leaves zeros.
struct RawRows {
    FileStream& stream;
    bool reverse;
    bool decodeRow(uint8_t* row, size_t n)
    {
        const size_t got = stream.read(row, n);
        std::memset(row + got, 0, n - got);
        if (reverse)
            reverseBits(row, got);
        return true;
    }
};

// A strip's bytes, read at once (or looked at in place in a mapped file):
// PackBits, LZW and Deflate decode from memory. One buffer serves every strip
// of an image.
class StripBytes {
public:
    // Reads up to `budget` bytes from the stream's position.
    void read(FileStream& stream, uint64_t budget, bool reverse)
    {
        const size_t want = static_cast<size_t>(budget);
        if (stream.readsInPlace() && !reverse) { // decoded where it lies
            const std::span<const uint8_t> inPlace = stream.view(want);
            data_ = inPlace.data();
            size_ = inPlace.size();
            return;
        }
        if (want > capacity_) {
            bytes_.reset(); // the old bytes are not needed: no copy
            bytes_ = std::make_unique_for_overwrite<uint8_t[]>(want);
            capacity_ = want;
        }
        size_ = stream.read(bytes_.get(), want);
        data_ = bytes_.get();
        if (reverse)
            reverseBits(bytes_.get(), size_);
    }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t capacity_ = 0;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// PackBits: a run may continue into the next row of the strip; input that
// ends early leaves zeros.
struct PackBitsRows {
    PackBitsDecoder decoder;
    explicit PackBitsRows(const StripBytes& strip) : decoder(strip.data(), strip.size()) {}

    bool decodeRow(uint8_t* row, size_t n)
    {
        const size_t produced = decoder.decode(row, n);
        std::memset(row + produced, 0, n - produced);
        return true;
    }
};

struct FaxRows {
    FaxDecoder decoder;
    bool decodeRow(uint8_t* row, size_t) { return decoder.decodeRow(row); }
};

// LZW decodes from the strip's bytes in memory. A row the data does not fill
// stays zero.
struct LzwRows {
    std::unique_ptr<TiffLzwDecoder> decoder;
    bool decodeRow(uint8_t* row, size_t n)
    {
        const size_t produced = size_t(std::max(0, decoder->decodeRow(row)));
        std::memset(row + produced, 0, n - std::min(n, produced));
        return true;
    }
};

// Old-style LZW (codes least significant bit first, from early libtiff) starts
// with a clear code that reads as a first byte 0 and a second with bit 0 set.
bool isOldStyleLzw(const StripBytes& strip)
{
    return strip.size() >= 2 && strip.data()[0] == 0 && (strip.data()[1] & 1);
}

LzwRows makeLzwRows(const StripBytes& strip, const ImageShape& shape, uint16_t predictor)
{
    if (isOldStyleLzw(strip))
        fail(ResultCode::Compression, "Old-style LZW strips (the bit order of early libtiff) cannot be read.");
    const int distance = predictor == kPredictorHorizontal ? shape.sampleBytes : 0;
    return LzwRows{std::make_unique<TiffLzwDecoder>(strip.data(), strip.size(), int(shape.fileRowBytes), distance)};
}

// Deflate: the strip's bytes inflated by zlib. Data that ends early or turns
// out damaged leaves the rest of the strip zero, as for LZW.
class DeflateRows {
public:
    DeflateRows(const StripBytes& strip, size_t sampleDistance)
        : strip_(strip.data()), stripSize_(strip.size()), sampleDistance_(sampleDistance),
          z_(std::make_unique<z_stream>())
    {
        *z_ = z_stream{};
        if (inflateInit(z_.get()) != Z_OK)
            fail(ResultCode::Memory);
        open_ = true;
    }
    DeflateRows(DeflateRows&&) = default; // the stream stays where it is
    ~DeflateRows()
    {
        if (z_ && open_)
            inflateEnd(z_.get());
    }

    bool decodeRow(uint8_t* row, size_t n)
    {
        size_t produced = 0;
        if (!ended_) {
            z_->next_out = row;
            z_->avail_out = uInt(n);
            while (z_->avail_out > 0) {
                if (z_->avail_in == 0) { // zlib takes at most 4 GB at a time
                    const size_t chunk = std::min<size_t>(stripSize_ - fed_, std::numeric_limits<uInt>::max());
                    if (chunk == 0)
                        break;
                    z_->next_in = const_cast<Bytef*>(strip_ + fed_); // zlib only reads it
                    z_->avail_in = uInt(chunk);
                    fed_ += chunk;
                }
                if (inflate(z_.get(), Z_NO_FLUSH) != Z_OK)
                    break; // the end of the data, or damage
            }
            produced = n - z_->avail_out;
            ended_ = z_->avail_out > 0;
        }
        std::memset(row + produced, 0, n - produced);
        if (sampleDistance_ > 0)
            undoHorizontalDifferencing(row, produced, sampleDistance_);
        return true;
    }

private:
    const uint8_t* strip_;
    size_t stripSize_;
    size_t sampleDistance_;
    size_t fed_ = 0; // strip bytes handed to zlib so far
    std::unique_ptr<z_stream> z_; // zlib's state points back at it: it must not move
    bool open_ = false;
    bool ended_ = false;
};

using StripDecoder = std::variant<RawRows, PackBitsRows, FaxRows, LzwRows, DeflateRows>;

StripDecoder makeDecoder(FileStream& stream, const TiffDirectory& d, const ImageShape& shape, uint64_t budget,
                         bool reverse, StripBytes& strip)
{
    switch (d.compression) {
    case compression::kLzw: strip.read(stream, budget, false); return makeLzwRows(strip, shape, d.predictor);
    case compression::kNone: return RawRows{stream, reverse};
    case compression::kPackBits: strip.read(stream, budget, reverse); return PackBitsRows(strip);
    case compression::kDeflate:
    case compression::kDeflateOld:
        strip.read(stream, budget, false);
        return DeflateRows(strip, d.predictor == kPredictorHorizontal ? size_t(shape.sampleBytes) : 0);
    case compression::kCcittHuffman:
        return FaxRows{FaxDecoder(stream, budget, FaxMode::ModifiedHuffman, int(d.width), reverse)};
    case compression::kCcittGroup3: return FaxRows{FaxDecoder(stream, budget, FaxMode::Group3, int(d.width), reverse)};
    default: fail(ResultCode::Compression);
    }
}

// The most input bytes a strip of valid data could need for its rows: a
// strip's byte count beyond this (or beyond the file) is not read.
uint64_t inputCap(uint16_t compression, uint64_t rows, uint64_t rowBytes, uint64_t width)
{
    switch (compression) {
    case compression::kCcittHuffman:
    case compression::kCcittGroup3: return rows * (2 * width + 64); // codes of at most 13 bits per run
    default: return 2 * rows * rowBytes + 64;                       // literal and LZW codes, with room to spare
    }
}

// Rows of memory, the first of them row `first` of the picture: the whole
// image (or its mask), or a band of rows on their way to a row writer.
struct RowWindow {
    uint8_t* base = nullptr;
    size_t stride = 0;
    int first = 0;

    uint8_t* row(int y) const { return base + size_t(y - first) * stride; }
};

// Where the strips' rows are decoded to: the pixels' window, and for the
// fourth sample of RGBA rows the mask's.
class RowTarget {
public:
    RowTarget(const ImageShape& shape, int width, bool intoMask, RowWindow pixels, RowWindow mask = {})
        : shape_(shape), width_(width), intoMask_(intoMask), pixels_(pixels), mask_(mask)
    {
        if (!intoMask && (shape.layout == RowLayout::Rgba || shape.layout == RowLayout::Cmyk))
            scratch_.resize(shape.fileRowBytes);
        contiguous_ = scratch_.empty() && pixels_.stride == shape.fileRowBytes;
    }

    // Whether rows y, y + 1, ... are decoded to one block from begin(y) on,
    // so that a strip can be read into it at once.
    bool contiguous() const { return contiguous_; }

    // Where row y of the file is decoded to.
    uint8_t* begin(int y) { return scratch_.empty() ? pixels_.row(y) : scratch_.data(); }

    // Turns the decoded row into image pixels.
    void end(int y, uint8_t* decoded)
    {
        const int bits = intoMask_ ? 1 : shape_.depth;
        uint8_t* row = pixels_.row(y);
        switch (intoMask_ ? RowLayout::Copy : shape_.layout) {
        case RowLayout::Copy: break;
        case RowLayout::Invert:
            for (size_t i = 0; i < shape_.fileRowBytes; ++i)
                row[i] = uint8_t(~row[i]);
            break;
        case RowLayout::Rgba: {
            uint8_t* mask = mask_.row(y);
            for (int x = 0; x < width_; ++x) {
                std::memcpy(row + 3 * x, decoded + 4 * x, 3);
                mask[x] = decoded[4 * x + 3];
            }
            break;
        }
        case RowLayout::Cmyk:
            for (int x = 0; x < width_; ++x) {
                const uint8_t* p = decoded + 4 * x;
                const int k = p[3];
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = uint8_t(std::max(0, 255 - p[c] - k));
            }
            break;
        }
        clearUnusedBits(row, width_, bits);
    }

    // The next band of rows goes to `pixels`.
    void moveTo(RowWindow pixels) { pixels_ = pixels; }

private:
    const ImageShape& shape_;
    int width_;
    bool intoMask_;
    bool contiguous_ = false;
    RowWindow pixels_;
    RowWindow mask_;
    std::vector<uint8_t> scratch_;
};

// Progress and abort, once per row of the image.
void rowDone(const Callbacks& callbacks, int y, int height)
{
    if (callbacks.aborted())
        fail(ResultCode::Aborted);
    if (y % 4 == 0)
        callbacks.report(y + 1, height);
}

// Decodes an IFD's strips in order, any number of rows at a time: a strip's
// decoder lives on from one call to the next.
class StripReader {
public:
    StripReader(TiffInput& in, const TiffDirectory& d, const ImageShape& shape, const Callbacks& callbacks)
        : in_(in), dir_(d), shape_(shape), callbacks_(callbacks), table_(readStripTable(in, d)),
          reverse_(d.fillOrder == kFillOrderLeastSignificant)
    {
    }
    StripReader(const StripReader&) = delete; // the decoder points into bytes_
    StripReader& operator=(const StripReader&) = delete;

    int nextRow() const { return y_; }

    // Decodes the next `count` rows to the target.
    void decodeRows(RowTarget& target, int count)
    {
        const int height = int(dir_.height);
        const int end = std::min(height, y_ + count);
        while (y_ < end) {
            if (rowsLeft_ == 0)
                startStrip();
            const int rows = std::min(rowsLeft_, end - y_);
            if (dir_.compression == compression::kNone && target.contiguous()) {
                // Uncompressed rows straight from the file into place.
                RawRows{in_.stream, reverse_}.decodeRow(target.begin(y_), size_t(rows) * shape_.fileRowBytes);
                for (int r = 0; r < rows; ++r, ++y_) {
                    target.end(y_, target.begin(y_));
                    rowDone(callbacks_, y_, height);
                }
            } else {
                for (int r = 0; r < rows; ++r, ++y_) {
                    uint8_t* row = target.begin(y_);
                    const bool ok = std::visit(
                        [&](auto& rowDecoder) { return rowDecoder.decodeRow(row, shape_.fileRowBytes); }, *decoder_);
                    if (!ok)
                        fail(ResultCode::Corrupt);
                    target.end(y_, row);
                    rowDone(callbacks_, y_, height);
                }
            }
            rowsLeft_ -= rows;
        }
    }

    // Hands over the next `count` rows where they lie in the file, when that
    // is what decodeRows would give (see RowReader::rowsInPlace).
    bool rowsInPlace(const uint8_t** rows, int count, size_t pictureRowBytes)
    {
        if (!inPlace_)
            inPlace_ = y_ == 0 && in_.stream.readsInPlace() && dir_.compression == compression::kNone && !reverse_ &&
                       shape_.layout == RowLayout::Copy && (shape_.depth == 8 || shape_.depth == 24) &&
                       shape_.fileRowBytes == pictureRowBytes && everyStripWhole();
        if (!*inPlace_)
            return false;
        const int height = int(dir_.height);
        const int end = std::min(height, y_ + count);
        for (int i = 0; y_ < end; ++i, ++y_) {
            if (rowsLeft_ == 0) {
                enterStrip();
                const size_t stripBytes = size_t(rowsLeft_) * shape_.fileRowBytes;
                const std::span<const uint8_t> strip = in_.stream.view(stripBytes);
                if (strip.size() != stripBytes)
                    fail(ResultCode::Corrupt); // everyStripWhole() said otherwise
                nextInPlace_ = strip.data();
            }
            rows[i] = nextInPlace_;
            nextInPlace_ += shape_.fileRowBytes;
            --rowsLeft_;
            rowDone(callbacks_, y_, height);
        }
        return true;
    }

private:
    bool everyStripWhole() const
    {
        const uint64_t height = dir_.height;
        for (size_t i = 0; i < table_.offsets.size(); ++i) {
            const uint64_t first = uint64_t(i) * table_.rowsPerStrip;
            const uint64_t rows = std::min<uint64_t>(table_.rowsPerStrip, height - std::min(height, first));
            if (in_.bytesFrom(table_.offsets[i]) < rows * shape_.fileRowBytes)
                return false;
        }
        return true;
    }

    // Moves to the next strip: its rows, and the stream at its first byte.
    // Returns the strip's number.
    size_t enterStrip()
    {
        rowsLeft_ = std::min<int>(int(table_.rowsPerStrip), int(dir_.height) - y_);
        const uint32_t offset = table_.offsets[strip_];
        if (offset >= uint64_t(in_.length))
            fail(ResultCode::Corrupt);
        in_.seekTo(offset);
        return strip_++;
    }

    void startStrip()
    {
        const size_t strip = enterStrip();
        uint64_t budget = in_.bytesFrom(table_.offsets[strip]);
        if (!table_.byteCounts.empty())
            budget = std::min<uint64_t>(budget, table_.byteCounts[strip]);
        budget = std::min(budget, inputCap(dir_.compression, uint64_t(rowsLeft_), shape_.fileRowBytes,
                                           uint64_t(dir_.width)));
        decoder_.reset();
        decoder_.emplace(makeDecoder(in_.stream, dir_, shape_, budget, reverse_, bytes_));
    }

    TiffInput& in_;
    const TiffDirectory& dir_;
    const ImageShape& shape_;
    const Callbacks& callbacks_;
    const StripTable table_;
    const bool reverse_;
    size_t strip_ = 0;  // the next strip to start
    int rowsLeft_ = 0;  // rows of the current strip not yet decoded
    int y_ = 0;         // the next row
    StripBytes bytes_;  // the current strip's bytes, for decoders that read from memory
    std::optional<StripDecoder> decoder_;
    std::optional<bool> inPlace_;            // settled by the first rowsInPlace call
    const uint8_t* nextInPlace_ = nullptr; // the next row in the current strip
};

void fillPalette(TiffInput& in, const TiffDirectory& d, const ImageShape& shape, PaletteEntry* palette)
{
    if (shape.depth > 8)
        return;
    const int entries = 1 << shape.depth;
    if (d.photometric == photometric::kWhiteIsZero || d.photometric == photometric::kBlackIsZero) {
        const int step = 255 / (entries - 1);
        for (int i = 0; i < entries; ++i)
            palette[i] = PaletteEntry{uint8_t(i * step), uint8_t(i * step), uint8_t(i * step), 0};
        return;
    }
    if (d.photometric != photometric::kPalette || !d.colorMap.present)
        return;
    // All reds, then all greens, then all blues, 16 bits each; the high byte is the colour.
    const uint32_t mapEntries = d.colorMap.count / 3;
    const uint32_t n = std::min<uint32_t>(mapEntries, uint32_t(entries));
    if (n == 0)
        return;
    if (d.colorMap.type != type::kShort || in.bytesFrom(in.get32(d.colorMap.raw)) < uint64_t(mapEntries) * 6)
        fail(ResultCode::Corrupt);
    uint8_t channels[3][2 * 256];
    for (int c = 0; c < 3; ++c)
        in.readAt(in.get32(d.colorMap.raw) + uint64_t(c) * mapEntries * 2, channels[c], 2 * n);
    for (uint32_t i = 0; i < n; ++i)
        palette[i] =
            PaletteEntry{uint8_t(in.get16(channels[2] + 2 * i) >> 8), uint8_t(in.get16(channels[1] + 2 * i) >> 8),
                         uint8_t(in.get16(channels[0] + 2 * i) >> 8), 0};
}

// The IFD after the image, when it is a transparency mask for it; a chain
// that cannot be read is taken as no mask.
std::optional<TiffDirectory> maskDirectory(TiffInput& in, uint32_t offset, const TiffDirectory& image, int depth)
{
    if (offset == 0 || depth == 24)
        return std::nullopt;
    TiffDirectory d;
    try {
        ReadTiffDirectory(in, offset, d);
    } catch (const ErrorCode&) {
        return std::nullopt;
    }
    if (d.width != image.width || d.height != image.height || d.bitsPerSample != 1 || d.samplesPerPixel != 1 ||
        d.photometric != photometric::kTransparencyMask)
        return std::nullopt;
    return d;
}

// The first image of a file: its directory, read and checked, and the mask
// subfile after it, if any.
struct OpenedTiff {
    TiffInput in;
    TiffDirectory dir;
    ImageShape shape;
    std::optional<TiffDirectory> maskDir;
    std::optional<ImageShape> maskShape;

    bool hasMask() const { return shape.alpha || maskDir; }
};

// Reads the header and the first IFD and charges the picture to the budget.
OpenedTiff openTiff(FileStream& stream, PixelBudget& budget)
{
    uint8_t header[kHeaderSize];
    if (stream.read(header, kHeaderSize) != kHeaderSize)
        fail(ResultCode::Corrupt);
    if (header[0] != header[1] || (header[0] != 'I' && header[0] != 'M'))
        fail(ResultCode::Corrupt);
    OpenedTiff t{TiffInput(stream, header[0] == 'M' ? ByteOrder::BigEndian : ByteOrder::LittleEndian), {}, {}, {}, {}};
    if (t.in.get16(header + 2) != kMagic)
        fail(ResultCode::Corrupt);

    const uint32_t next = ReadTiffDirectory(t.in, t.in.get32(header + 4), t.dir);
    t.shape = shapeOf(t.dir);
    if (t.dir.width == 0 || t.dir.height == 0)
        fail(ResultCode::Corrupt);
    t.maskDir = maskDirectory(t.in, next, t.dir, t.shape.depth);
    if (t.maskDir)
        t.maskShape = shapeOf(*t.maskDir);

    const ResultCode sized = checkImageSize(t.dir.width, t.dir.height, t.shape.depth, t.hasMask(), budget);
    if (!succeeded(sized))
        fail(sized);
    return t;
}

std::shared_ptr<RasterImage> readImage(FileStream& stream, const Callbacks& callbacks, PixelBudget& budget)
{
    StreamBuffering buffering(stream);
    OpenedTiff t = openTiff(stream, budget);
    const int width = int(t.dir.width);
    const int height = int(t.dir.height);
    auto image = std::make_shared<RasterImage>();
    if (!image->create(width, height, t.shape.depth) || (t.hasMask() && !image->createMask()))
        fail(ResultCode::Memory);

    ImageLock lock(*image);
    fillPalette(t.in, t.dir, t.shape, lock.palette());
    const RowWindow maskRows{lock.mask(), size_t(image->maskRowBytes()), 0};
    RowTarget pixels(t.shape, width, false, {lock.pixels(), size_t(image->rowBytes()), 0}, maskRows);
    StripReader(t.in, t.dir, t.shape, callbacks).decodeRows(pixels, height);
    if (t.maskDir) {
        RowTarget mask(*t.maskShape, width, true, maskRows);
        StripReader(t.in, *t.maskDir, *t.maskShape, callbacks).decodeRows(mask, height);
    }
    return image;
}

// The image's rows, a band at a time, for pictures without a mask.
class TiffRowReader final : public RowReader {
public:
    TiffRowReader(FileStream& stream, const Callbacks& callbacks, PixelBudget& budget)
        : buffering_(stream), tiff_(openTiff(stream, budget))
    {
        picture_.width = int(tiff_.dir.width);
        picture_.height = int(tiff_.dir.height);
        picture_.bitsPerPixel = tiff_.shape.depth;
        if (hasMask())
            return;
        fillPalette(tiff_.in, tiff_.dir, tiff_.shape, picture_.palette.data());
        strips_.emplace(tiff_.in, tiff_.dir, tiff_.shape, callbacks);
        target_.emplace(tiff_.shape, picture_.width, false, RowWindow{nullptr, size_t(picture_.rowBytes()), 0});
    }

    bool hasMask() const { return tiff_.hasMask(); }
    const RowPicture& picture() const override { return picture_; }

    void readRows(uint8_t* rows, int count) override
    {
        target_->moveTo({rows, size_t(picture_.rowBytes()), strips_->nextRow()});
        strips_->decodeRows(*target_, count);
    }
    bool rowsInPlace(const uint8_t** rows, int count) override
    {
        return strips_->rowsInPlace(rows, count, size_t(picture_.rowBytes()));
    }

private:
    StreamBuffering buffering_;
    OpenedTiff tiff_;
    RowPicture picture_;
    std::optional<StripReader> strips_;
    std::optional<RowTarget> target_;
};

} // namespace
} // namespace tiff

std::unique_ptr<RowReader> OpenTiffRowReader(CodecJob& job)
{
    auto reader = std::make_unique<tiff::TiffRowReader>(*job.stream, job.callbacks, job.budget);
    if (reader->hasMask())
        return nullptr;
    return reader;
}

void ReadTiff(CodecJob& job)
{
    job.image.reset();
    try {
        job.image = tiff::readImage(*job.stream, job.callbacks, job.budget);
        job.resultCode = ResultCode::Ok;
    } catch (const ErrorCode& e) {
        job.resultCode = e.code;
        job.resultCause = e.cause;
    } catch (const std::bad_alloc&) {
        job.resultCode = ResultCode::Memory;
    } catch (...) {
        job.resultCode = ResultCode::Unknown;
    }
}

} // namespace quill
