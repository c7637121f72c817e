// Writing GIF files: one function per block, composed in file order by
// WriteGif (header, logical screen, global colour table, icon and loop
// extensions, then per frame a graphic control extension and the image, then
// the trailer).
#include <algorithm>
#include <array>
#include <vector>

#include "core/pixel_access.h"
#include "formats/gif/gif_codec.h"
#include "formats/gif/gif_format.h"
#include "formats/gif/gif_frame_prep.h"
#include "formats/gif/lzw_encoder.h"
#include "formats/icon_record.h"
#include "formats/stream_buffering.h"

namespace quill {

namespace {

using namespace gif;

// A colour table of 2^b entries: the image's palette, and black past its end
// (only when transparency took the index after the palette).
using ColorTable = std::array<PaletteEntry, 256>;

ColorTable paddedPalette(const RasterImage& image)
{
    ColorTable table{};
    ConstImageLock lock(image);
    std::copy_n(lock.palette(), image.paletteSize(), table.begin());
    return table;
}

// ---- blocks, in file order ----

void writeHeader(FileStream& s, bool is89a) { s.write(is89a ? kSignature89a : kSignature87a, kSignatureBytes); }

// The colour resolution and table size fields both say b bits.
void writeLogicalScreen(FileStream& s, int width, int height, int tableBits)
{
    s.write16(uint16_t(width));
    s.write16(uint16_t(height));
    s.writeByte(uint8_t(kColorTableFlag | ((tableBits - 1) << 4) | (tableBits - 1)));
    s.writeByte(0); // background colour index
    s.writeByte(0); // pixel aspect ratio
}

void writeColorTable(FileStream& s, const ColorTable& table, int entries)
{
    uint8_t rgb[3 * 256];
    for (int i = 0; i < entries; ++i) {
        rgb[3 * i] = table[size_t(i)].red;
        rgb[3 * i + 1] = table[size_t(i)].green;
        rgb[3 * i + 2] = table[size_t(i)].blue;
    }
    s.write(rgb, size_t(3 * entries));
}

void writeApplicationHeader(FileStream& s, const char* id)
{
    s.writeByte(kExtensionIntroducer);
    s.writeByte(kApplicationLabel);
    s.writeByte(uint8_t(kApplicationIdBytes));
    s.write(id, size_t(kApplicationIdBytes));
}

// "Quillonaire", then a sub-block with id 2 and the record's length, then
// the record in sub-blocks of up to 255 bytes.
void writeIconExtension(FileStream& s, const IconRecord& record)
{
    writeApplicationHeader(s, kIconApplicationId);
    s.writeByte(3);
    s.writeByte(kIconSubBlockId);
    s.write16(uint16_t(record.bytes.size()));
    for (size_t i = 0; i < record.bytes.size(); i += kMaxSubBlockBytes) {
        const size_t n = std::min(record.bytes.size() - i, size_t(kMaxSubBlockBytes));
        s.writeByte(uint8_t(n));
        s.write(record.bytes.data() + i, n);
    }
    s.writeByte(0);
}

// Loop count -1 (forever) is stored as 0.
void writeLoopExtension(FileStream& s, int16_t loopCount)
{
    writeApplicationHeader(s, kLoopApplicationId);
    s.writeByte(3);
    s.writeByte(kLoopSubBlockId);
    s.write16(loopCount == -1 ? uint16_t(0) : uint16_t(loopCount));
    s.writeByte(0);
}

void writeGraphicControl(FileStream& s, uint8_t controlByte, uint16_t delay, int transparentIndex)
{
    s.writeByte(kExtensionIntroducer);
    s.writeByte(kGraphicControlLabel);
    s.writeByte(uint8_t(kGraphicControlBytes));
    s.writeByte(controlByte);
    s.write16(delay);
    s.writeByte(uint8_t(transparentIndex));
    s.writeByte(0);
}

void writeImageDescriptor(FileStream& s, int left, int top, int width, int height, uint8_t packed)
{
    s.writeByte(kImageSeparator);
    s.write16(uint16_t(left));
    s.write16(uint16_t(top));
    s.write16(uint16_t(width));
    s.write16(uint16_t(height));
    s.writeByte(packed);
}

// The LZW data: rows in file order, invisible pixels as the transparent
// index, visible pixels of that index as their replacement when remapped.
ResultCode writeImageData(FileStream& s, const RasterImage& image, int tableBits,
                          const std::optional<TransparentChoice>& transparency, bool interlace,
                          const Callbacks& callbacks)
{
    s.writeByte(uint8_t(std::max(tableBits, 2)));
    LzwEncoder encoder(s, tableBits);
    if (!encoder.ready())
        return ResultCode::Memory;
    const int width = image.width();
    const int height = image.height();
    const int bpp = image.bitsPerPixel();
    const bool direct = bpp == 8 && !transparency; // rows go to the encoder as they are
    std::vector<uint8_t> row(direct ? 0 : size_t(width));
    ConstImageLock lock(image);
    RowOrder order(height, interlace);
    for (int i = 0; i < height; ++i) {
        const int y = order.next();
        const uint8_t* pixels = lock.row(y);
        if (!direct) {
            for (int x = 0; x < width; ++x)
                row[size_t(x)] = uint8_t(getIndex(pixels, x, bpp));
            if (transparency) {
                const uint8_t* mask = lock.maskRow(y);
                const auto t = uint8_t(transparency->index);
                for (int x = 0; x < width; ++x) {
                    if (!getBit(mask, x))
                        row[size_t(x)] = t;
                    else if (transparency->remap && row[size_t(x)] == t)
                        row[size_t(x)] = uint8_t(transparency->replacement);
                }
            }
            pixels = row.data();
        }
        encoder.encode(pixels, width);
        if (callbacks.aborted())
            return ResultCode::Aborted;
        callbacks.report(i + 1, height);
    }
    encoder.finish();
    s.writeByte(0);
    return ResultCode::Ok;
}

void writeTrailer(FileStream& s) { s.writeByte(kTrailer); }

// ---- composition ----

// One image with its graphic control extension, given its census.
ResultCode writeImage(FileStream& s, const RasterImage& image, const IndexCensus& census, int left, int top,
                      const ColorTable& global, int globalSize, bool interlace, bool is89a, uint16_t delay,
                      uint8_t controlByte, const Callbacks& callbacks)
{
    if (!image.isIndexed())
        return ResultCode::ColorMode;
    const auto transparency = transparentChoiceFor(image, census);
    controlByte =
        transparency ? uint8_t(controlByte | control::kTransparent) : uint8_t(controlByte & ~control::kTransparent);
    if (is89a)
        writeGraphicControl(s, controlByte, delay, transparency ? transparency->index : 0);

    const int highest = std::max(census.highestUsed, transparency ? transparency->index : 0);
    const int bits = tableBitsFor(highest);
    const int entries = 1 << bits;
    const ColorTable table = paddedPalette(image);
    const bool useGlobal = globalSize >= entries && std::equal(table.begin(), table.begin() + entries, global.begin());
    uint8_t packed = useGlobal ? 0 : uint8_t(kColorTableFlag | (bits - 1));
    if (interlace)
        packed |= kInterlaceFlag;
    writeImageDescriptor(s, left, top, image.width(), image.height(), packed);
    if (!useGlobal)
        writeColorTable(s, table, entries);
    return writeImageData(s, image, bits, transparency, interlace, callbacks);
}

// A frame with nothing on the screen still has its time on it: it becomes
// one transparent pixel at (0, 0) that keeps its delay. Restoring that pixel
// to the background would erase what lies under it, so such a frame is left
// in place instead; the pixel's two colours are the global table's, which
// spares a local table.
ResultCode writeEmptyFrame(FileStream& s, const ColorTable& global, int globalSize, const Frame& frame,
                           const Callbacks& callbacks)
{
    RasterImage pixel;
    if (!pixel.create(1, 1, 1) || !pixel.createMask())
        return ResultCode::Memory;
    {
        ImageLock lock(pixel);
        std::copy_n(global.begin(), 2, lock.palette());
    }
    uint8_t controlByte = frame.controlByte;
    if (control::disposal(controlByte) == control::kRestoreBackground)
        controlByte = control::withDisposal(controlByte, control::kDoNotDispose);
    return writeImage(s, pixel, takeIndexCensus(pixel), 0, 0, global, globalSize, false, true, frame.delay, controlByte,
                      callbacks);
}

} // namespace

ResultCode WriteGifImage(FileStream& stream, const RasterImage& image, int left, int top,
                         const PaletteEntry* globalPalette, int globalPaletteSize, bool interlace, bool is89a,
                         uint16_t delay, uint8_t controlByte, const Callbacks& callbacks)
{
    if (!image.isIndexed())
        return image.isEmpty() ? ResultCode::Memory : ResultCode::ColorMode;
    ColorTable global{};
    const int globalSize = globalPalette ? std::clamp(globalPaletteSize, 0, 256) : 0;
    std::copy_n(globalPalette, globalSize, global.begin());
    return writeImage(stream, image, takeIndexCensus(image), left, top, global, globalSize, interlace, is89a, delay,
                      controlByte, callbacks);
}

void WriteGif(CodecJob& job, int first, int count, const GifExportOptions& options)
{
    FileStream& s = *job.stream;
    const FrameList& frames = job.frames;
    int begin = std::max(first, 0);
    const int end = int(std::min(size_t(std::max(first, 0)) + size_t(std::max(count, 0)), frames.size()));
    while (begin < end && !frames[size_t(begin)].image && !frames[size_t(begin)].floating)
        ++begin;
    const int rangeSize = end - begin;

    if (!options.colorConversion) {
        for (int i = begin; i < end; ++i) {
            const ImageRef& image = frames[size_t(i)].image ? frames[size_t(i)].image : frames[size_t(i)].floating;
            if (image && image->bitsPerPixel() == 24) {
                job.resultCode = ResultCode::ColorMode;
                return;
            }
        }
    }

    // With several frames, progress counts frames: the work inside one
    // frame (colour reduction, rows) only polls abort.
    const Callbacks frameCallbacks = rangeSize > 1 ? Callbacks{job.callbacks.abort, nullptr} : job.callbacks;
    auto prepare = [&](int i, ResultCode& result) {
        const Frame& f = frames[size_t(i)];
        return PrepareGifFrame(f.image, f.floating, f.left, f.top, f.floatRect.left, f.floatRect.top, job.screenWidth,
                               job.screenHeight, frameCallbacks, result);
    };

    // The first frame on the logical screen gives the global colour table.
    ResultCode result = ResultCode::Ok;
    std::optional<PreparedGifFrame> prepared;
    int index = begin;
    for (; index < end && !prepared; ++index) {
        prepared = prepare(index, result);
        if (result != ResultCode::Ok) {
            job.resultCode = result;
            return;
        }
    }
    if (!prepared) {
        job.resultCode = ResultCode::Corrupt; // nothing of the range lies on the screen
        return;
    }
    --index;

    const bool is89a = options.subType == 1;
    StreamBuffering buffering(s);
    writeHeader(s, is89a);
    IndexCensus census = takeIndexCensus(*prepared->image);
    const int globalBits = tableBitsFor(census.highestUsed);
    const int globalSize = 1 << globalBits;
    const ColorTable global = paddedPalette(*prepared->image);
    writeLogicalScreen(s, job.screenWidth, job.screenHeight, globalBits);
    writeColorTable(s, global, globalSize);
    if (is89a && options.createIcon) {
        const IconRecord icon = BuildIconRecord(*prepared->image, kStandardIconSide);
        if (icon.bytes.empty() || icon.bytes.size() > 0xFFFF) {
            job.resultCode = ResultCode::Memory;
            return;
        }
        writeIconExtension(s, icon);
    }
    if (is89a && job.loopCount != 0 && rangeSize > 1)
        writeLoopExtension(s, job.loopCount);

    for (; index < end; ++index) {
        if (!prepared) {
            prepared = prepare(index, result);
            if (result != ResultCode::Ok)
                break;
            if (prepared)
                census = takeIndexCensus(*prepared->image);
        }
        if (prepared) {
            const Frame& f = frames[size_t(index)];
            result = writeImage(s, *prepared->image, census, prepared->left, prepared->top, global, globalSize,
                                options.interlace != 0, is89a, f.delay, f.controlByte, frameCallbacks);
            prepared.reset();
            if (result != ResultCode::Ok)
                break;
        } else if (is89a) {
            result = writeEmptyFrame(s, global, globalSize, frames[size_t(index)], frameCallbacks);
            if (result != ResultCode::Ok)
                break;
        }
        if (rangeSize > 1)
            job.callbacks.report(index - begin + 1, rangeSize);
    }
    if (result == ResultCode::Ok)
        writeTrailer(s);
    job.resultCode = result;
}

void writeGifFile(CodecJob& job)
{
    // The access layer hands the options it asked for; a job without them
    // writes with the defaults (the writer reads no settings).
    const GifExportOptions defaults;
    const GifExportOptions& options = job.gifOptions ? *job.gifOptions : defaults;
    if (job.onlyFrame >= 0)
        WriteGif(job, job.onlyFrame, 1, options);
    else
        WriteGif(job, 0, int(job.frames.size()), options);
}

} // namespace quill
