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

struct LogicalScreen {
    int width = 0;
    int height = 0;
    uint8_t packed = 0;
};

struct ImageDescriptor {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    uint8_t packed = 0;
};

// The block grammar of a file, walked the same way by counting and by
// reading, so that the two always agree on what an image is:
//
//   signature, logical screen, global colour table (when flagged)
//   then, until the trailer ";" or the end of the file:
//     "!" label sub-blocks...                              an extension
//     "," descriptor [local table] code-size sub-blocks... an image
//   any other byte between blocks is passed over.
//
// The walker reads each block's head (introducer, label or descriptor and
// local table); the caller reads or skips the rest before asking for the next.
class GifBlocks {
public:
    enum class Block { Extension, Image, End };

    explicit GifBlocks(FileStream& s) : s_(s) {}

    // The signature (false when it is neither "GIF87a" nor "GIF89a"), the
    // logical screen and its colour table.
    bool readHeader(LogicalScreen& screen, ColorTable& global)
    {
        char signature[kSignatureBytes] = {};
        s_.read(signature, sizeof signature);
        if (std::memcmp(signature, kSignature87a, kSignatureBytes) != 0 &&
            std::memcmp(signature, kSignature89a, kSignatureBytes) != 0)
            return false;
        screen.width = s_.read16();
        screen.height = s_.read16();
        screen.packed = s_.readByte();
        s_.readByte(); // background colour index: not used
        s_.readByte(); // pixel aspect ratio: not used
        if (screen.packed & kColorTableFlag)
            readColorTable(s_, screen.packed & kTableSizeBits, global);
        return true;
    }

    Block next()
    {
        for (;;) {
            const uint8_t introducer = s_.readByte();
            if (s_.isAtEnd() || introducer == kTrailer)
                return Block::End;
            if (introducer == kExtensionIntroducer) {
                label_ = s_.readByte();
                return Block::Extension;
            }
            if (introducer == kImageSeparator) {
                descriptor_.left = s_.read16();
                descriptor_.top = s_.read16();
                descriptor_.width = s_.read16();
                descriptor_.height = s_.read16();
                descriptor_.packed = s_.readByte();
                local_.size = 0;
                if (descriptor_.packed & kColorTableFlag)
                    readColorTable(s_, descriptor_.packed & kTableSizeBits, local_);
                return Block::Image;
            }
        }
    }

    // The current block's head.
    uint8_t label() const { return label_; }
    const ImageDescriptor& descriptor() const { return descriptor_; }
    const ColorTable& localTable() const { return local_; }

    // The rest of an image not decoded: code size and data sub-blocks. True
    // when the file goes on after it (an image cut short does not count).
    bool skipImageData()
    {
        s_.readByte(); // minimum code size
        skipSubBlocks(s_);
        return !s_.isAtEnd();
    }

private:
    FileStream& s_;
    uint8_t label_ = 0;
    ImageDescriptor descriptor_;
    ColorTable local_;
};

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
        : job_(job), s_(*job.stream), blocks_(s_), first_(std::max(first, 0)), count_(std::max(count, 0))
    {
    }

    ResultCode run();
    int imagesDecoded() const { return decoded_; }

private:
    void readExtension(uint8_t label);
    void readGraphicControl();
    void readApplicationExtension();
    ResultCode readImage();
    ResultCode decodeImage(const ImageDescriptor& d, const ColorTable& table, int depth, const PendingControl& pending,
                           Frame& frame);

    CodecJob& job_;
    FileStream& s_;
    GifBlocks blocks_;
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
    LogicalScreen screen;
    if (!blocks_.readHeader(screen, global_))
        return ResultCode::Format;
    job_.screenWidth = int16_t(std::min(screen.width, int(RasterImage::kMaxSide)));
    job_.screenHeight = int16_t(std::min(screen.height, int(RasterImage::kMaxSide)));
    job_.loopCount = 0;
    defaultDepth_ = depthForTableSize(screen.packed & kTableSizeBits);

    for (;;) {
        switch (blocks_.next()) {
        case GifBlocks::Block::End: return ResultCode::Ok;
        case GifBlocks::Block::Extension: readExtension(blocks_.label()); break;
        case GifBlocks::Block::Image:
            if (const ResultCode result = readImage(); result != ResultCode::Ok)
                return result;
            break;
        }
    }
}

void GifFileReader::readExtension(uint8_t label)
{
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
    const ImageDescriptor& d = blocks_.descriptor();
    const ColorTable& local = blocks_.localTable();
    const int index = imageIndex_++;
    const PendingControl pending = pending_;
    pending_ = PendingControl{};

    if (index < first_ || index - first_ >= count_) {
        blocks_.skipImageData();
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
    GifBlocks blocks(stream);
    LogicalScreen screen;
    ColorTable global;
    if (!blocks.readHeader(screen, global))
        return 0;
    int count = 0;
    for (;;) {
        switch (blocks.next()) {
        case GifBlocks::Block::End: return count;
        case GifBlocks::Block::Extension: skipSubBlocks(stream); break;
        case GifBlocks::Block::Image:
            if (blocks.skipImageData())
                ++count;
            break;
        }
    }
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
