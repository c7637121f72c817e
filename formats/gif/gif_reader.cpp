// Reading GIF files: CountGifImages and ReadGif. NOTES.md walks a small
// file byte by byte and lists every leniency taken here.
#include <algorithm>
#include <array>
#include <cstring>

#include "core/byte_order.h"
#include "core/image_size.h"
#include "core/pixel_access.h"
#include "formats/gif/gif_codec.h"
#include "formats/gif/gif_format.h"
#include "formats/gif/gif_lzw_decoder.h"
#include "formats/stream_buffering.h"

namespace quill {

namespace {

using namespace gif;

struct ColorTable {
    int size = 0; // entries read from the file; 0 when there is none
    std::array<PaletteEntry, 256> entries{};
};

// A table of 2^(s+1) entries, red, green, blue each. Missing bytes at the end
// of the file read as 0.
void readColorTable(FileStream& s, int sizeField, ColorTable& table)
{
    table.size = 2 << (sizeField & kTableSizeBits);
    uint8_t rgb[3 * 256] = {};
    s.read(rgb, size_t(3 * table.size));
    for (int i = 0; i < table.size; ++i)
        table.entries[size_t(i)] = PaletteEntry{rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
}

void skipBytes(FileStream& s, size_t count)
{
    uint8_t scratch[256];
    while (count > 0) {
        const size_t n = std::min(count, sizeof scratch);
        if (s.read(scratch, n) < n)
            return;
        count -= n;
    }
}

// One sub-block: its length byte and data. Returns the bytes read; 0 means
// the zero-length block (or the end of the file) was met.
int readSubBlock(FileStream& s, uint8_t (&data)[kMaxSubBlockBytes])
{
    const int length = s.readByte();
    return length ? int(s.read(data, size_t(length))) : 0;
}

// Skips sub-blocks up to and including the zero-length one.
void skipSubBlocks(FileStream& s)
{
    uint8_t scratch[kMaxSubBlockBytes];
    while (readSubBlock(s, scratch) > 0 && !s.isAtEnd()) {
    }
}

bool readSignature(FileStream& s)
{
    char signature[kSignatureBytes] = {};
    s.read(signature, sizeof signature);
    return std::memcmp(signature, kSignature87a, kSignatureBytes) == 0 ||
           std::memcmp(signature, kSignature89a, kSignatureBytes) == 0;
}

struct LogicalScreen {
    int width = 0;
    int height = 0;
    uint8_t packed = 0;
};

LogicalScreen readLogicalScreen(FileStream& s)
{
    LogicalScreen screen;
    screen.width = s.read16();
    screen.height = s.read16();
    screen.packed = s.readByte();
    s.readByte(); // background colour index: not used
    s.readByte(); // pixel aspect ratio: not used
    return screen;
}

struct ImageDescriptor {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    uint8_t packed = 0;
};

ImageDescriptor readImageDescriptor(FileStream& s)
{
    ImageDescriptor d;
    d.left = s.read16();
    d.top = s.read16();
    d.width = s.read16();
    d.height = s.read16();
    d.packed = s.readByte();
    return d;
}

// The graphic control extension seen since the last image.
struct PendingControl {
    uint8_t controlByte = 0;
    uint16_t delay = 0;
    int transparentIndex = -1; // only when the extension's transparency bit was set
};

// The stored loop count 0 means "forever" (-1 here); counts that do not fit
// the signed 16-bit field are held at its largest value.
int16_t loopCountFromFile(int stored) { return stored == 0 ? int16_t(-1) : int16_t(std::min(stored, 32767)); }

// Visible (mask bit 1) exactly where the pixel's index differs from the
// transparent index.
void buildMask(const ImageLock& lock, const RasterImage& image, int transparentIndex)
{
    const int bpp = image.bitsPerPixel();
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = lock.row(y);
        uint8_t* mask = lock.maskRow(y);
        for (int x = 0; x < image.width(); ++x)
            if (getIndex(row, x, bpp) != transparentIndex)
                mask[x >> 3] |= uint8_t(0x80u >> (x & 7));
    }
}

// One ReadGif call: the stream, the requested range and what has been read.
class GifFileReader {
public:
    GifFileReader(CodecJob& job, int first, int count)
        : job_(job), s_(*job.stream), first_(std::max(first, 0)), count_(std::max(count, 0))
    {
    }

    ResultCode run();
    int imagesDecoded() const { return decoded_; }

private:
    void readExtension();
    void readGraphicControl();
    void readApplicationExtension();
    ResultCode readImage();
    ResultCode decodeImage(const ImageDescriptor& d, const ColorTable& table, int depth, const PendingControl& pending,
                           Frame& frame);

    CodecJob& job_;
    FileStream& s_;
    int first_;
    int count_;
    ColorTable global_;
    int defaultDepth_ = 1;
    PendingControl pending_;
    int imageIndex_ = 0; // images met so far, in file order
    int decoded_ = 0;
};

ResultCode GifFileReader::run()
{
    if (!readSignature(s_))
        return ResultCode::Format;
    const LogicalScreen screen = readLogicalScreen(s_);
    job_.screenWidth = int16_t(std::min(screen.width, int(RasterImage::kMaxSide)));
    job_.screenHeight = int16_t(std::min(screen.height, int(RasterImage::kMaxSide)));
    job_.loopCount = 0;
    defaultDepth_ = depthForTableSize(screen.packed & kTableSizeBits);
    if (screen.packed & kColorTableFlag)
        readColorTable(s_, screen.packed & kTableSizeBits, global_);

    for (;;) {
        const uint8_t introducer = s_.readByte();
        if (s_.isAtEnd() || introducer == kTrailer)
            return ResultCode::Ok;
        if (introducer == kExtensionIntroducer) {
            readExtension();
        } else if (introducer == kImageSeparator) {
            const ResultCode result = readImage();
            if (result != ResultCode::Ok)
                return result;
        }
        // Any other byte between blocks is passed over.
    }
}

void GifFileReader::readExtension()
{
    const uint8_t label = s_.readByte();
    if (label == kGraphicControlLabel)
        readGraphicControl();
    else if (label == kApplicationLabel)
        readApplicationExtension();
    else
        skipSubBlocks(s_); // comment, plain text and unknown extensions
}

void GifFileReader::readGraphicControl()
{
    uint8_t data[kMaxSubBlockBytes] = {};
    const int length = readSubBlock(s_, data);
    if (length == 0)
        return; // the zero-length block has been read
    if (length >= kGraphicControlBytes) {
        pending_.controlByte = data[0];
        pending_.delay = getLE16(data + 1);
        if (data[0] & control::kTransparent)
            pending_.transparentIndex = data[3];
    }
    skipSubBlocks(s_);
}

void GifFileReader::readApplicationExtension()
{
    uint8_t data[kMaxSubBlockBytes] = {};
    const int idLength = readSubBlock(s_, data);
    if (idLength == 0)
        return;
    const bool isLoop =
        idLength >= kApplicationIdBytes && std::memcmp(data, kLoopApplicationId, size_t(kApplicationIdBytes)) == 0;
    const int length = readSubBlock(s_, data);
    if (length == 0)
        return;
    if (isLoop && length >= 3 && data[0] == kLoopSubBlockId)
        job_.loopCount = loopCountFromFile(getLE16(data + 1));
    skipSubBlocks(s_);
}

ResultCode GifFileReader::readImage()
{
    const ImageDescriptor d = readImageDescriptor(s_);
    ColorTable local;
    if (d.packed & kColorTableFlag)
        readColorTable(s_, d.packed & kTableSizeBits, local);
    const int index = imageIndex_++;
    const PendingControl pending = pending_;
    pending_ = PendingControl{};

    if (index < first_ || index - first_ >= count_) {
        s_.readByte(); // minimum code size
        skipSubBlocks(s_);
        return ResultCode::Ok;
    }
    const int depth = local.size ? depthForTableSize(d.packed & kTableSizeBits) : defaultDepth_;
    const ResultCode result =
        decodeImage(d, local.size ? local : global_, depth, pending, job_.frames[size_t(index - first_)]);
    if (result != ResultCode::Ok)
        return result;
    job_.screenWidth = int16_t(std::max(int(job_.screenWidth), d.left + d.width));
    job_.screenHeight = int16_t(std::max(int(job_.screenHeight), d.top + d.height));
    ++decoded_;
    if (count_ > 1)
        job_.callbacks.report(decoded_, count_);
    return ResultCode::Ok;
}

ResultCode GifFileReader::decodeImage(const ImageDescriptor& d, const ColorTable& table, int depth,
                                      const PendingControl& pending, Frame& frame)
{
    const int minCodeSize = s_.readByte();
    if (minCodeSize > LzwDecoder::kMaxMinimumCodeSize)
        return ResultCode::Corrupt;
    const bool masked = pending.controlByte & control::kTransparent;
    const ResultCode sized = checkImageSize(d.width, d.height, depth, masked, job_.budget);
    if (sized != ResultCode::Ok)
        return sized;
    // Positions are signed 16-bit: a frame must end within 32767 pixels.
    if (d.left + d.width > RasterImage::kMaxSide || d.top + d.height > RasterImage::kMaxSide)
        return ResultCode::Corrupt;

    auto image = RasterImage::make(d.width, d.height, depth);
    if (!image || (masked && !image->createMask()))
        return ResultCode::Memory;
    {
        ImageLock lock(*image);
        std::copy_n(table.entries.begin(), std::min(table.size, image->paletteSize()), lock.palette());

        GifLzwDecoder decoder(s_, minCodeSize, d.width, depth);
        gif::RowOrder order(d.height, d.packed & kInterlaceFlag);
        const bool oneImage = count_ == 1;
        for (int i = 0; i < d.height; ++i) {
            decoder.decodeRow(lock.row(order.next()));
            if (job_.callbacks.aborted())
                return ResultCode::Aborted;
            if (oneImage && i % 4 == 0)
                job_.callbacks.report(i, d.height);
        }
        decoder.skipRemainingData();
        if (masked)
            buildMask(lock, *image, pending.transparentIndex);
    }
    frame.image = std::move(image);
    frame.left = int16_t(d.left);
    frame.top = int16_t(d.top);
    frame.delay = pending.delay;
    frame.controlByte = pending.controlByte;
    return ResultCode::Ok;
}

} // namespace

int CountGifImages(FileStream& stream)
{
    StreamBuffering buffering(stream);
    int count = 0;
    if (readSignature(stream)) {
        const LogicalScreen screen = readLogicalScreen(stream);
        if (screen.packed & kColorTableFlag)
            skipBytes(stream, size_t(3 * (2 << (screen.packed & kTableSizeBits))));
        for (;;) {
            const uint8_t introducer = stream.readByte();
            if (stream.isAtEnd() || introducer == kTrailer)
                break;
            if (introducer == kExtensionIntroducer) {
                stream.readByte(); // label
                skipSubBlocks(stream);
            } else if (introducer == kImageSeparator) {
                const ImageDescriptor d = readImageDescriptor(stream);
                if (d.packed & kColorTableFlag)
                    skipBytes(stream, size_t(3 * (2 << (d.packed & kTableSizeBits))));
                stream.readByte(); // minimum code size
                skipSubBlocks(stream);
                if (!stream.isAtEnd())
                    ++count;
            }
        }
    }
    return count;
}

void ReadGif(CodecJob& job, int first, int count)
{
    if (count > 0 && job.frames.size() < size_t(count))
        job.frames.resize(size_t(count));
    GifFileReader reader(job, first, count);
    {
        StreamBuffering buffering(*job.stream);
        job.resultCode = reader.run();
    }
    if (job.resultCode != ResultCode::Ok) {
        // The frames this call decoded are dropped with it.
        for (int i = 0; i < count && size_t(i) < job.frames.size(); ++i)
            job.frames[size_t(i)] = Frame{};
        return;
    }
    if (reader.imagesDecoded() < count)
        job.frames.resize(size_t(reader.imagesDecoded()));
}

void readGifFile(CodecJob& job)
{
    int count = int(job.frames.size());
    if (count == 0) {
        count = CountGifImages(*job.stream);
        job.stream->seek(0, FileStream::Origin::Start);
        job.stream->clearEnd();
        if (count == 0) {
            job.resultCode = ResultCode::Corrupt;
            return;
        }
    }
    ReadGif(job, 0, count);
}

} // namespace quill
