// Reading PNG files: the chunks around the image data (header, palette,
// transparency, animation and frame control) are read here, each image's
// data goes through the PNG library (png_decoder.cpp). NOTES.md walks a
// small file byte by byte and lists every leniency taken here.
#include <algorithm>
#include <optional>
#include <string>

#include "core/frame_picture.h"
#include "core/layer_stack.h"
#include "core/pixel_access.h"
#include "formats/png/png_codec.h"
#include "formats/png/png_decoder.h"
#include "formats/stream_buffering.h"

namespace quill {

namespace {

using namespace png;

[[noreturn]] void fail(ResultCode code, std::string cause = {}) { throw ErrorCode{code, std::move(cause)}; }

[[noreturn]] void unknownCriticalChunk(uint32_t type)
{
    fail(ResultCode::Format, "The file holds a chunk of type " + chunkName(type) +
                                 ", which readers must understand and this one does not.");
}

// Hundredths of a second, to the nearest; a zero denominator means 1/100.
uint16_t delayFrom(const FrameControl& f)
{
    const uint64_t den = f.delayDenominator ? f.delayDenominator : 100;
    const uint64_t hundredths = (uint64_t(f.delayNumerator) * 200 + den) / (2 * den);
    return uint16_t(std::min<uint64_t>(hundredths, 0xFFFF));
}

// Plays 0 is "forever" (-1 here); P plays are P - 1 repetitions.
int16_t loopCountFrom(uint32_t plays)
{
    return plays == 0 ? int16_t(-1) : int16_t(std::min<uint32_t>(plays - 1, 32767));
}

// Whether some pixel of the frame that is not opaque has earlier frames
// showing beneath it.
bool seesEarlierContent(const RasterImage& image, int left, int top, const LayerStack& beneath)
{
    ConstImageLock lock(image);
    const bool byteMask = image.bitsPerPixel() == 24;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* mask = lock.maskRow(y);
        for (int x = 0; x < image.width(); ++x) {
            const int opacity = byteMask ? mask[x] : getBit(mask, x) * 255;
            LayerSample under;
            if (opacity < 255 && beneath.composite(left + x, top + y, under) && under.opacity > 0)
                return true;
        }
    }
    return false;
}

// The frame's picture as 24-bit with a byte mask, its pixels that are not
// opaque but lie over earlier content composed against white.
std::shared_ptr<RasterImage> composeAgainstWhite(const RasterImage& image, int left, int top, const LayerStack& beneath)
{
    auto out = RasterImage::make(image.width(), image.height(), 24);
    if (!out || !out->createMask())
        fail(ResultCode::Memory);
    {
        LayerStack alone(image.width(), image.height());
        alone.addImage(image, 0, 0);
        ImageLock lock(*out);
        alone.render(Rect{0, 0, image.width() - 1, image.height() - 1}, lock.pixels(), out->rowBytes(), lock.mask(),
                     out->maskRowBytes());
        for (int y = 0; y < out->height(); ++y) {
            uint8_t* rgb = lock.row(y);
            uint8_t* mask = lock.maskRow(y);
            for (int x = 0; x < out->width(); ++x) {
                LayerSample under;
                if (mask[x] == 255 || !beneath.composite(left + x, top + y, under) || under.opacity == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    rgb[3 * x + c] = blendByte(rgb[3 * x + c], 255, mask[x]);
                mask[x] = 255;
            }
        }
    }
    if (out->maskState() == MaskState::Opaque)
        out->releaseMask();
    return out;
}

bool liesWithin(const Frame& inner, const Frame& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.image->width() <= outer.left + outer.image->width() &&
           inner.top + inner.image->height() <= outer.top + outer.image->height();
}

// A frame with blend op "source" and pixels that are not opaque replaces
// what lies beneath it, transparency included, which our frames (always
// drawn over what shows) cannot express. A previous frame lying wholly
// within it is wholly replaced: it leaves when its time is over, which is
// exact. Pixels through which earlier frames would still show are composed
// against white instead.
void replaceWhatLiesBeneath(FrameList& earlier, Frame& frame, int screenWidth, int screenHeight)
{
    Frame& previous = earlier.back();
    if (previous.image && staysVisible(previous.controlByte) && liesWithin(previous, frame))
        previous.controlByte = control::withDisposal(previous.controlByte, control::kRestoreBackground);
    LayerStack beneath(screenWidth, screenHeight);
    for (const Frame& f : earlier)
        if (f.image && staysVisible(f.controlByte))
            beneath.addImage(*f.image, f.left, f.top);
    if (beneath.count() == 0 || !beneath.beginAll())
        return;
    if (seesEarlierContent(*frame.image, frame.left, frame.top, beneath))
        frame.image = composeAgainstWhite(*frame.image, frame.left, frame.top, beneath);
    beneath.endAll();
}

// One ReadPng call.
class PngFileReader {
public:
    explicit PngFileReader(CodecJob& job) : job_(job), s_(*job.stream) {}

    // The frames read; throws ErrorCode.
    FrameList run();

private:
    void readUpToImageData();
    DecodedImage decode(uint32_t dataType, const ChunkHeader& first, const Callbacks& callbacks, uint32_t width,
                        uint32_t height);
    void readStill(FrameList& frames);
    void readAnimation(FrameList& frames);
    void readFrames(FrameList& frames);
    void addFrame(FrameList& frames, const FrameControl& control, std::unique_ptr<RasterImage> image);
    void expectEnd();
    bool nextHeader(); // the following chunk into next_; false at the end of the file

    CodecJob& job_;
    FileStream& s_;
    Header header_;
    std::vector<uint8_t> palette_;
    std::vector<uint8_t> transparency_;
    std::optional<AnimationControl> animation_;
    std::optional<FrameControl> firstControl_; // before the image data: the image is frame 0
    uint32_t nextSequence_ = 0;
    ChunkHeader next_;   // the chunk whose header was read last
    bool ended_ = false; // the file ended where next_ would be
};

bool PngFileReader::nextHeader()
{
    ended_ = !readChunkHeader(s_, next_);
    return !ended_;
}

FrameList PngFileReader::run()
{
    if (!readSignature(s_) || !nextHeader() || next_.type != kIHDR)
        fail(ResultCode::Corrupt, "The file does not begin with the PNG signature and header.");
    header_ = parseHeader(readChunkData(s_, next_, kHeaderBytes));
    if (header_.width > uint32_t(RasterImage::kMaxSide) || header_.height > uint32_t(RasterImage::kMaxSide))
        fail(ResultCode::Memory, "The picture is " + std::to_string(header_.width) + " x " +
                                     std::to_string(header_.height) + " pixels: a side may be 1 to " +
                                     std::to_string(RasterImage::kMaxSide) + ".");
    job_.screenWidth = int16_t(header_.width);
    job_.screenHeight = int16_t(header_.height);
    job_.loopCount = 0;
    readUpToImageData();

    FrameList frames;
    if (animation_)
        readAnimation(frames);
    else
        readStill(frames);
    return frames;
}

// Header chunks up to the first image data chunk (left in next_).
void PngFileReader::readUpToImageData()
{
    for (;;) {
        if (!nextHeader())
            fail(ResultCode::Corrupt, "The file ends before its image data.");
        switch (next_.type) {
        case kIDAT:
            if (header_.colorType == kPalette && palette_.empty())
                fail(ResultCode::Corrupt, "The palette image has no PLTE chunk before its image data.");
            if (!usableTransparency(header_, palette_.size() / 3, transparency_.size()))
                transparency_.clear();
            return;
        case kPLTE:
            if (header_.colorType != kPalette) {
                skipChunkData(s_, next_); // a suggestion for viewers, not needed
                break;
            }
            if (!palette_.empty() || next_.length == 0 || next_.length % 3 != 0)
                fail(ResultCode::Corrupt, "The PLTE chunk is repeated or its length is not a whole number of entries.");
            palette_ = readChunkData(s_, next_, 3 * 256);
            break;
        case kTRNS:
            if (next_.length > 256)
                skipChunkData(s_, next_); // too long for any colour type: ignored, as the library would
            else
                transparency_ = readChunkData(s_, next_, 256);
            break;
        case kACTL: {
            const AnimationControl control = parseAnimationControl(readChunkData(s_, next_, kAnimationControlBytes));
            if (!animation_ && control.frameCount > 0)
                animation_ = control;
            break;
        }
        case kFCTL:
            if (firstControl_)
                fail(ResultCode::Corrupt, "Two fcTL chunks come before the image data.");
            firstControl_ = parseFrameControl(readChunkData(s_, next_, kFrameControlBytes));
            break;
        case kIEND: fail(ResultCode::Corrupt, "The file ends before its image data.");
        default:
            if (isCritical(next_.type))
                unknownCriticalChunk(next_.type);
            skipChunkData(s_, next_);
            break;
        }
    }
}

DecodedImage PngFileReader::decode(uint32_t dataType, const ChunkHeader& first, const Callbacks& callbacks,
                                   uint32_t width, uint32_t height)
{
    ImageSource source;
    source.header = header_;
    source.header.width = width;
    source.header.height = height;
    source.palette = &palette_;
    source.transparency = &transparency_;
    source.dataType = dataType;
    source.first = first;
    source.nextSequence = &nextSequence_;
    DecodedImage decoded = decodeImage(s_, source, callbacks, job_.budget);
    if (!succeeded(decoded.result))
        fail(decoded.result, decoded.cause);
    next_ = decoded.next;
    ended_ = decoded.fileEnded;
    return decoded;
}

void PngFileReader::readStill(FrameList& frames)
{
    DecodedImage decoded = decode(kIDAT, next_, job_.callbacks, header_.width, header_.height);
    Frame frame;
    if (decoded.image->hasMask())
        frame.controlByte = control::kTransparent;
    frame.image = std::move(decoded.image);
    expectEnd();
    frames.push_back(std::move(frame));
}

// After the image: chunks up to the end chunk, which must be there.
void PngFileReader::expectEnd()
{
    for (; !ended_; nextHeader()) {
        if (next_.type == kIEND) {
            readChunkData(s_, next_, 0); // empty, with its CRC
            return;
        }
        if (isCritical(next_.type) && next_.type != kIDAT)
            unknownCriticalChunk(next_.type);
        skipChunkData(s_, next_); // ancillary chunks, and image data after the image
    }
    fail(ResultCode::Corrupt, "The file ends without its IEND chunk.");
}

void PngFileReader::readAnimation(FrameList& frames)
{
    job_.loopCount = loopCountFrom(animation_->plays);
    try {
        readFrames(frames);
    } catch (const ErrorCode& damage) {
        if (damage.code != ResultCode::Corrupt || frames.empty())
            throw;
        postMessage(Severity::Note, "The animation is damaged after frame " + std::to_string(frames.size() - 1) +
                                        ": the frames up to it were kept.");
    }
}

void PngFileReader::readFrames(FrameList& frames)
{
    const uint32_t wanted = animation_->frameCount;
    // With several frames, progress counts frames; inside a frame only abort is polled.
    const Callbacks frameCallbacks{job_.callbacks.abort, nullptr};
    // The access layer has counted the frames (job.frames holds that many
    // empty ones); otherwise the announced count stands.
    const size_t counted = job_.frames.empty() ? wanted : std::min<size_t>(job_.frames.size(), wanted);
    const auto total = int32_t(std::min<size_t>(counted, 0x7FFFFFFF));
    auto frameDone = [&] { job_.callbacks.report(int32_t(frames.size()), total); };

    if (firstControl_) {
        const FrameControl& f = *firstControl_;
        if (f.sequence != nextSequence_++ || f.width != header_.width || f.height != header_.height || f.left != 0 ||
            f.top != 0)
            fail(ResultCode::Corrupt, "The first frame's fcTL chunk does not match the image it comes with.");
        addFrame(frames, f, decode(kIDAT, next_, frameCallbacks, header_.width, header_.height).image);
        frameDone();
    } else {
        // The image data is a default image for viewers without animation: not a frame.
        do
            skipChunkData(s_, next_);
        while (nextHeader() && next_.type == kIDAT);
    }

    while (!ended_ && next_.type != kIEND) {
        switch (next_.type) {
        case kFCTL: {
            const FrameControl f = parseFrameControl(readChunkData(s_, next_, kFrameControlBytes));
            if (f.sequence != nextSequence_++ || uint64_t(f.left) + f.width > header_.width ||
                uint64_t(f.top) + f.height > header_.height)
                fail(ResultCode::Corrupt, "An fcTL chunk is out of sequence or places its frame outside the canvas.");
            if (!nextHeader() || next_.type != kFDAT)
                fail(ResultCode::Corrupt, "A frame has no fdAT chunk.");
            if (frames.size() >= wanted) {
                // Frames beyond the count the file announced are not shown.
                while (!ended_ && next_.type == kFDAT) {
                    skipChunkData(s_, next_);
                    nextHeader();
                }
                break;
            }
            addFrame(frames, f, decode(kFDAT, next_, frameCallbacks, f.width, f.height).image);
            frameDone();
            break;
        }
        case kFDAT: fail(ResultCode::Corrupt, "An fdAT chunk comes without its fcTL chunk.");
        default:
            if (isCritical(next_.type) && next_.type != kIDAT)
                unknownCriticalChunk(next_.type);
            skipChunkData(s_, next_);
            nextHeader();
            break;
        }
    }
    if (ended_)
        fail(ResultCode::Corrupt, "The file ends without its IEND chunk.");
    if (frames.size() < wanted)
        fail(ResultCode::Corrupt, "The file holds fewer frames than its acTL chunk announces.");
    readChunkData(s_, next_, 0); // the end chunk: empty, with its CRC
}

// A frame from its control record and image.
void PngFileReader::addFrame(FrameList& frames, const FrameControl& f, std::unique_ptr<RasterImage> image)
{
    Frame frame;
    frame.left = int16_t(f.left);
    frame.top = int16_t(f.top);
    frame.delay = delayFrom(f);
    int disposal = control::kDoNotDispose;
    if (f.disposeOp == kDisposeBackground || (f.disposeOp == kDisposePrevious && frames.empty()))
        disposal = control::kRestoreBackground; // "previous" on the first frame means "background"
    else if (f.disposeOp == kDisposePrevious)
        disposal = control::kRestorePrevious;
    frame.controlByte = control::withDisposal(0, disposal);
    frame.image = std::move(image);
    if (f.blendOp == kBlendSource && !frames.empty() && frame.image->hasMask())
        replaceWhatLiesBeneath(frames, frame, int(header_.width), int(header_.height));
    if (frame.image->hasMask())
        frame.controlByte |= control::kTransparent;
    frames.push_back(std::move(frame));
}

} // namespace

int CountPngImages(FileStream& stream)
{
    StreamBuffering buffering(stream);
    ChunkHeader h;
    uint32_t announced = 0;
    uint32_t controls = 0;
    bool imageData = false;
    try {
        if (!readSignature(stream) || !readChunkHeader(stream, h) || h.type != kIHDR)
            return 0;
        skipChunkData(stream, h);
        while (readChunkHeader(stream, h) && h.type != kIEND) {
            imageData = imageData || h.type == kIDAT;
            // As the reader: only an acTL before the image data makes an animation.
            if (h.type == kACTL && h.length == uint32_t(kAnimationControlBytes) && announced == 0 && !imageData) {
                uint8_t data[kAnimationControlBytes];
                if (stream.read(data, sizeof data) < sizeof data)
                    break;
                announced = getBE32(data);
                stream.read(data, kCrcBytes);
                continue;
            }
            if (h.type == kFCTL)
                ++controls;
            skipChunkData(stream, h);
        }
    } catch (const ErrorCode&) {
        // a damaged chunk header: count what came before it
    }
    if (announced > 0 && controls > 0)
        return int(std::min<uint32_t>({announced, controls, 0x7FFFFFFF}));
    return 1;
}

void ReadPng(CodecJob& job)
{
    job.image.reset();
    try {
        StreamBuffering buffering(*job.stream);
        PngFileReader reader(job);
        job.frames = reader.run();
        job.resultCode = ResultCode::Ok;
    } catch (const ErrorCode& e) {
        job.resultCode = e.code;
        job.resultCause = e.cause;
    } catch (const std::bad_alloc&) {
        job.resultCode = ResultCode::Memory;
    }
    if (!succeeded(job.resultCode))
        job.frames.clear();
}

} // namespace quill
