#include "formats/png/png_decoder.h"

#include <algorithm>
#include <cstring>

#include "core/pixel_access.h"

namespace quill::png {

namespace {

// ---- the library's byte source ----

// Serves the library its small PNG: the prefix (signature, header, palette,
// transparency), then each data chunk of the run as an image data chunk,
// then an end chunk. The CRCs the library sees are zeros: it is told not to
// check them, because the file's own CRCs are checked here as the data
// passes (one pass over the bytes, frame data included).
class DataFeed {
public:
    DataFeed(FileStream& stream, const ImageSource& source, std::vector<uint8_t> prefix)
        : stream_(stream), dataType_(source.dataType), nextSequence_(source.nextSequence), prefix_(std::move(prefix)),
          first_(source.first)
    {
    }

    // The library's read function.
    static void read(png_structp png, png_bytep out, size_t length)
    {
        static_cast<DataFeed*>(png_get_io_ptr(png))->fill(png, out, length);
    }

    // The end chunk has been served: the run of data chunks is over.
    bool finished() const { return ended_ && pendingAt_ == pendingLength_; }
    bool fileEnded() const { return fileEnded_; }
    const ChunkHeader& next() const { return next_; }

private:
    void fill(png_structp png, uint8_t* out, size_t length)
    {
        while (length > 0) {
            size_t n = 0;
            if (prefixAt_ < prefix_.size()) {
                n = std::min(length, prefix_.size() - prefixAt_);
                std::memcpy(out, prefix_.data() + prefixAt_, n);
                prefixAt_ += n;
                if (prefixAt_ == prefix_.size())
                    beginChunk(png, first_);
            } else if (pendingAt_ < pendingLength_) {
                n = std::min(length, pendingLength_ - pendingAt_);
                std::memcpy(out, pending_ + pendingAt_, n);
                pendingAt_ += n;
            } else if (ended_) {
                raise(png, ResultCode::Corrupt, "the library read past the image's end");
            } else if (remaining_ > 0) {
                n = std::min<size_t>(length, remaining_);
                if (stream_.read(out, n) < n)
                    raise(png, ResultCode::Corrupt, "the file ends inside a data chunk");
                crc_ = continueCrc(crc_, out, n);
                remaining_ -= uint32_t(n);
            } else {
                endChunk(png);
            }
            out += n;
            length -= n;
        }
    }

    // Queues bytes for the library after those still pending.
    void queue(const uint8_t* bytes, size_t count)
    {
        if (pendingAt_ == pendingLength_)
            pendingAt_ = pendingLength_ = 0;
        std::memcpy(pending_ + pendingLength_, bytes, count);
        pendingLength_ += count;
    }

    // A data chunk of the file begins: the library is told of an image data
    // chunk holding its pixel data (a frame data chunk's sequence number is
    // checked and left out).
    void beginChunk(png_structp png, const ChunkHeader& header)
    {
        uint32_t length = header.length;
        crc_ = startCrc(header.type);
        if (dataType_ == kFDAT) {
            uint8_t sequence[kSequenceBytes];
            if (length < uint32_t(kSequenceBytes) || stream_.read(sequence, sizeof sequence) < sizeof sequence)
                raise(png, ResultCode::Corrupt, "an fdAT chunk is too short");
            if (getBE32(sequence) != *nextSequence_)
                raise(png, ResultCode::Corrupt, "an fdAT chunk is out of sequence");
            ++*nextSequence_;
            crc_ = continueCrc(crc_, sequence, sizeof sequence);
            length -= uint32_t(kSequenceBytes);
        }
        uint8_t bytes[kChunkHeaderBytes];
        putBE32(bytes, length);
        putBE32(bytes + 4, kIDAT);
        queue(bytes, sizeof bytes);
        remaining_ = length;
    }

    // The data has passed: check the file's CRC, queue the library's
    // (unchecked) CRC bytes, and look at the next chunk of the file: another
    // data chunk of the run begins, anything else (or the file's end) ends
    // the run with an end chunk.
    void endChunk(png_structp png)
    {
        uint8_t crc[kCrcBytes];
        if (stream_.read(crc, sizeof crc) < sizeof crc)
            raise(png, ResultCode::Corrupt, "the file ends inside a data chunk");
        if (getBE32(crc) != crc_)
            raise(png, ResultCode::Corrupt, "a data chunk fails its CRC check");
        static constexpr uint8_t kZeros[kCrcBytes] = {};
        queue(kZeros, sizeof kZeros);

        uint8_t bytes[kChunkHeaderBytes];
        const size_t got = stream_.read(bytes, sizeof bytes);
        if (got > 0 && got < sizeof bytes)
            raise(png, ResultCode::Corrupt, "the file ends inside a chunk header");
        if (got == sizeof bytes) {
            next_ = {getBE32(bytes), getBE32(bytes + 4)};
            if (next_.length > kMaxChunkLength)
                raise(png, ResultCode::Corrupt, "a chunk is longer than the format allows");
            if (next_.type == dataType_) {
                beginChunk(png, next_);
                return;
            }
        } else {
            fileEnded_ = true;
        }
        static constexpr uint8_t kEnd[kChunkHeaderBytes + kCrcBytes] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0, 0, 0, 0};
        queue(kEnd, sizeof kEnd);
        ended_ = true;
    }

    FileStream& stream_;
    uint32_t dataType_;
    uint32_t* nextSequence_;
    std::vector<uint8_t> prefix_;
    size_t prefixAt_ = 0;
    ChunkHeader first_;
    uint8_t pending_[32] = {};
    size_t pendingLength_ = 0;
    size_t pendingAt_ = 0;
    uint32_t remaining_ = 0; // data bytes of the current chunk not yet served
    uint32_t crc_ = 0;       // of the current chunk as the file holds it
    bool ended_ = false;     // the end chunk is queued
    bool fileEnded_ = false;
    ChunkHeader next_;
};

// ---- from the library's rows to the image ----

// How the library's output rows become the image's.
enum class RowKind {
    Direct,     // the library writes the image's own rows: palette 1/4/8, gray 1 and 8, RGB
    Palette2,   // 2-bit indices, widened to 4-bit nibbles
    GrayMasked, // gray + alpha made from a tRNS gray (0 or 255): 8-bit gray and a bit mask
    GrayAlpha,  // gray + alpha: 24-bit and a byte mask
    Rgba,       // RGB + alpha (palette with partial tRNS, RGB with tRNS, RGBA): 24-bit and a byte mask
};

struct Plan {
    RowKind kind = RowKind::Direct;
    int depth = 24;               // of the image
    bool mask = false;            // the image has a mask from the start (scratch kinds)
    bool maskFromIndices = false; // palette or 1-bit gray with tRNS: the mask follows the indices
    size_t scratchBytes = 0;      // the library's row, for the kinds that convert it
};

bool partialEntry(const std::vector<uint8_t>& trns)
{
    return std::any_of(trns.begin(), trns.end(), [](uint8_t a) { return a != 0 && a != 255; });
}

Plan planFor(const Header& h, const std::vector<uint8_t>& trns)
{
    Plan p;
    const bool hasTrns = !trns.empty();
    const size_t w = h.width;
    switch (h.colorType) {
    case kPalette:
        if (hasTrns && partialEntry(trns)) {
            p = {RowKind::Rgba, 24, true, false, 4 * w};
        } else {
            const bool anyClear = std::find(trns.begin(), trns.end(), uint8_t(0)) != trns.end();
            p.kind = h.bitDepth == 2 ? RowKind::Palette2 : RowKind::Direct;
            p.depth = h.bitDepth == 1 ? 1 : h.bitDepth <= 4 ? 4 : 8;
            p.maskFromIndices = anyClear;
            p.scratchBytes = h.bitDepth == 2 ? (2 * w + 7) / 8 : 0;
        }
        break;
    case kGray:
        if (h.bitDepth == 1) {
            p.depth = 1;
            p.maskFromIndices = hasTrns;
        } else {
            p.depth = 8;
            if (hasTrns)
                p = {RowKind::GrayMasked, 8, true, false, 2 * w};
        }
        break;
    case kGrayAlpha: p = {RowKind::GrayAlpha, 24, true, false, 2 * w}; break;
    case kRgb:
        if (hasTrns)
            p = {RowKind::Rgba, 24, true, false, 4 * w};
        break;
    default: p = {RowKind::Rgba, 24, true, false, 4 * w}; break;
    }
    return p;
}

// The library's transformations for a plan: 16-bit samples scaled to 8 bits
// with rounding, gray below 8 bits widened, tRNS and palettes expanded
// where the plan converts.
void setTransforms(png_structp png, const Header& h, const Plan& plan)
{
    if (h.bitDepth == 16)
        png_set_scale_16(png);
    if (h.colorType == kGray && h.bitDepth > 1 && h.bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (h.colorType == kPalette && plan.kind == RowKind::Rgba)
        png_set_palette_to_rgb(png);
    if ((plan.kind == RowKind::Rgba && h.colorType != kRgba) || plan.kind == RowKind::GrayMasked)
        png_set_tRNS_to_alpha(png);
}

// Bytes per row the library writes for a plan.
size_t libraryRowBytes(const RasterImage& image, const Plan& plan)
{
    return plan.kind == RowKind::Direct ? size_t(image.rowBytes()) : plan.scratchBytes;
}

// Adam7: the pixels pass p holds are x = xStart + k * xStep of the rows
// y = yStart + k * yStep.
constexpr int kPassXStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassXStep[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr int kPassYStart[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr int kPassYStep[7] = {8, 8, 8, 4, 4, 2, 2};

// Converts the pixels x = from, from + step, ... of a library row into
// image row y.
void storePixels(const Plan& plan, const uint8_t* src, const ImageLock& lock, int y, int width, int from, int step)
{
    uint8_t* row = lock.row(y);
    uint8_t* mask = lock.maskRow(y);
    switch (plan.kind) {
    case RowKind::Direct: break;
    case RowKind::Palette2:
        for (int x = from; x < width; x += step)
            setNibble(row, x, (src[x >> 2] >> (6 - 2 * (x & 3))) & 3);
        break;
    case RowKind::GrayMasked:
        for (int x = from; x < width; x += step) {
            row[x] = src[2 * x];
            if (src[2 * x + 1])
                mask[x >> 3] |= uint8_t(0x80u >> (x & 7));
        }
        break;
    case RowKind::GrayAlpha:
        for (int x = from; x < width; x += step) {
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = src[2 * x];
            mask[x] = src[2 * x + 1];
        }
        break;
    case RowKind::Rgba:
        if (step == 1) {
            for (int x = 0; x < width; ++x, src += 4, row += 3) {
                row[0] = src[0];
                row[1] = src[1];
                row[2] = src[2];
                mask[x] = src[3];
            }
        } else {
            for (int x = from; x < width; x += step) {
                std::memcpy(row + 3 * x, src + 4 * x, 3);
                mask[x] = src[4 * x + 3];
            }
        }
        break;
    }
}

// The palette of the image: the file's for palette images (entries it does
// not give stay black), black and white for 1-bit gray, the ramp for 8-bit gray.
void fillPalette(RasterImage& image, const ImageLock& lock, const Header& h, const std::vector<uint8_t>& plte)
{
    PaletteEntry* palette = lock.palette();
    if (!palette)
        return;
    if (h.colorType == kPalette) {
        const int entries = std::min(int(plte.size() / 3), image.paletteSize());
        for (int i = 0; i < entries; ++i)
            palette[i] = PaletteEntry{plte[size_t(3 * i + 2)], plte[size_t(3 * i + 1)], plte[size_t(3 * i)], 0};
    } else if (image.bitsPerPixel() == 1) {
        palette[1] = PaletteEntry{255, 255, 255, 0};
    } else {
        for (int i = 0; i < 256; ++i)
            palette[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
}

// The bit mask of a palette image with a tRNS of 0s and 255s, or of a 1-bit
// gray image with a tRNS gray: visible unless the pixel's index is clear.
void buildIndexMask(const RasterImage& image, const ImageLock& lock, const Header& h, const std::vector<uint8_t>& trns)
{
    bool clear[256] = {};
    if (h.colorType == kPalette) {
        for (size_t i = 0; i < trns.size() && i < 256; ++i)
            clear[i] = trns[i] == 0;
    } else {
        clear[getBE16(trns.data()) & 1] = true; // the library compares 1-bit gray this way too
    }
    const int bpp = image.bitsPerPixel();
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = lock.row(y);
        uint8_t* mask = lock.maskRow(y);
        for (int x = 0; x < image.width(); ++x)
            if (!clear[getIndex(row, x, bpp)])
                mask[x >> 3] |= uint8_t(0x80u >> (x & 7));
    }
}

// The first bytes of the library's PNG: signature, header, palette, tRNS.
std::vector<uint8_t> prefixFor(const ImageSource& source)
{
    std::vector<uint8_t> prefix(kSignature, kSignature + kSignatureBytes);
    auto append = [&](const std::vector<uint8_t>& chunk) { prefix.insert(prefix.end(), chunk.begin(), chunk.end()); };
    append(headerChunk(source.header));
    if (!source.palette->empty())
        append(chunkBytes(kPLTE, source.palette->data(), source.palette->size()));
    if (!source.transparency->empty())
        append(chunkBytes(kTRNS, source.transparency->data(), source.transparency->size()));
    return prefix;
}

// One decompression: the library's structures and the byte source. The
// destructor frees what the library allocated, on every path.
struct Decompression {
    ErrorState errors;
    png_structp png = nullptr;
    png_infop info = nullptr;
    DataFeed feed;

    Decompression(FileStream& stream, const ImageSource& source) : feed(stream, source, prefixFor(source)) {}
    ~Decompression()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;
};

ResultCode decode(FileStream& stream, const ImageSource& source, const Callbacks& callbacks, PixelBudget& budget,
                  DecodedImage& out)
{
    const Header& h = source.header;
    const Plan plan = planFor(h, *source.transparency);
    const bool mask = plan.mask || plan.maskFromIndices;
    if (const ResultCode sized = checkImageSize(h.width, h.height, plan.depth, mask, budget); !succeeded(sized))
        return sized;

    auto d = std::make_unique<Decompression>(stream, source);
    png_structp png = nullptr;
    if (!runGuarded(d->errors, [&] {
            png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d->errors, onError, onWarning);
            d->png = png;
        }))
        return ResultCode::Memory;
    if (!png || !(d->info = png_create_info_struct(png)))
        return ResultCode::Memory;
    png_infop info = d->info;
    int passes = 1;
    size_t rowBytes = 0;
    const bool started = runGuarded(d->errors, [&] {
        png_set_read_fn(png, &d->feed, DataFeed::read);
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE); // checked as the data passes
        png_set_benign_errors(png, 1);
        png_read_info(png, info);
        setTransforms(png, h, plan);
        passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        rowBytes = png_get_rowbytes(png, info);
    });
    const auto failed = [&] {
        out.cause = causeOf(d->errors);
        return d->errors.failure;
    };
    if (!started)
        return failed();

    auto image = RasterImage::make(int(h.width), int(h.height), plan.depth);
    if (!image || (mask && !image->createMask()))
        return ResultCode::Memory;
    ImageLock lock(*image);
    if (rowBytes != libraryRowBytes(*image, plan))
        return ResultCode::Internal;
    fillPalette(*image, lock, h, *source.palette);
    std::vector<uint8_t> scratch(plan.kind == RowKind::Direct ? 0 : rowBytes);

    const int width = image->width();
    const int height = image->height();
    const bool interlaced = passes > 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int xFrom = interlaced ? kPassXStart[pass] : 0;
        const int xStep = interlaced ? kPassXStep[pass] : 1;
        for (int y = 0; y < height; ++y) {
            const bool inPass = !interlaced || (y >= kPassYStart[pass] &&
                                                (y - kPassYStart[pass]) % kPassYStep[pass] == 0 && width > xFrom);
            png_bytep row = scratch.empty() ? lock.row(y) : scratch.data();
            if (!runGuarded(d->errors, [&] { png_read_row(png, row, nullptr); }))
                return failed();
            if (!inPass)
                continue;
            if (!scratch.empty())
                storePixels(plan, scratch.data(), lock, y, width, xFrom, xStep);
            if (callbacks.aborted())
                return ResultCode::Aborted;
            if (!interlaced)
                callbacks.report(y + 1, height);
        }
        if (interlaced)
            callbacks.report(pass + 1, passes);
    }
    if (!runGuarded(d->errors, [&] { png_read_end(png, nullptr); }))
        return failed();
    if (!d->feed.finished())
        return ResultCode::Corrupt;

    if (plan.maskFromIndices)
        buildIndexMask(*image, lock, h, *source.transparency);
    if (mask && image->maskState() == MaskState::Opaque)
        image->releaseMask();
    image->testGrayRamp();
    out.fileEnded = d->feed.fileEnded();
    out.next = d->feed.next();
    out.image = std::move(image);
    return ResultCode::Ok;
}

} // namespace

bool usableTransparency(const Header& h, size_t paletteEntries, size_t length)
{
    switch (h.colorType) {
    case kPalette: return length > 0 && length <= paletteEntries;
    case kGray: return length == 2;
    case kRgb: return length == 6;
    default: return false; // the colour type has an alpha channel
    }
}

DecodedImage decodeImage(FileStream& stream, const ImageSource& source, const Callbacks& callbacks, PixelBudget& budget)
{
    DecodedImage out;
    out.result = decode(stream, source, callbacks, budget, out);
    if (!succeeded(out.result))
        out.image.reset();
    return out;
}

} // namespace quill::png
