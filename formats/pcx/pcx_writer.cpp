// PCX writer: version 5 header, each row's planes run-length encoded together,
// and for 8-bit images the 256-colour palette after the data.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/pixel_access.h"
#include "core/raster_image.h"
#include "formats/pcx/pcx_codec.h"
#include "formats/pcx/pcx_format.h"
#include "formats/pcx/pcx_planes.h"
#include "formats/row_stream.h"
#include "formats/stream_buffering.h"

namespace quill {

namespace {

// Pieces give at most 2 bytes per byte they stand for: a block of input never
// overflows the output block, which is checked once per block. The vector
// coder may start pieces up to 47 bytes past the block's end and stores up to
// 34 bytes past its last piece: the slack holds both.
constexpr size_t kInputBlock = 2048;
constexpr size_t kOutputSlack = 2 * 47 + 34;

// Codes the piece that starts at bytes[i] (the longest run of equal bytes
// there, at most 63) at out[used]; returns its length.
inline size_t encodePiece(const uint8_t* bytes, size_t i, size_t length, uint8_t* out, size_t& used)
{
    const uint8_t b = bytes[i];
    const size_t limit = std::min(size_t(pcx::kMaxRun), length - i);
    size_t run = 1;
    while (run < limit && bytes[i + run] == b)
        ++run;
    // The count byte is always stored and kept only where it is needed: a
    // lone 0xC0..0xFF byte gets a count of 1 (0xC1), others stand alone.
    const size_t counted = (run > 1 || b >= pcx::kRunFlag) ? 1 : 0;
    out[used] = uint8_t(pcx::kRunFlag | run);
    out[used + counted] = b;
    used += 1 + counted;
    return run;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILL_PCX_WINDOW_ENCODER 1

// kEscape[m]: shuffle control that spreads eight bytes over up to sixteen,
// putting lane 8 (which holds 0xC1) before byte k where bit k of m is set.
struct EscapeTable {
    alignas(16) uint8_t lanes[256][16];
};
constexpr EscapeTable makeEscapeTable()
{
    EscapeTable table{};
    for (int m = 0; m < 256; ++m) {
        int at = 0;
        for (int k = 0; k < 8; ++k) {
            if (m & (1 << k))
                table.lanes[m][at++] = 8;
            table.lanes[m][at++] = uint8_t(k);
        }
        while (at < 16)
            table.lanes[m][at++] = 0x80; // zero
    }
    return table;
}
constexpr EscapeTable kEscape = makeEscapeTable();

// Bits k < 64 of a block: bytes[k] equals bytes[k + 1] / bytes[k] is 0xC0
// or more (needs 65 bytes).
struct BlockMasks {
    uint64_t same = 0;
    uint64_t high = 0;
};
__attribute__((target("ssse3,popcnt"))) inline BlockMasks blockMasks(const uint8_t* bytes)
{
    const __m128i flag = _mm_set1_epi8(char(pcx::kRunFlag));
    BlockMasks m;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k + 1));
        m.same |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, next)))) << (16 * k);
        m.high |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, flag), v)))) << (16 * k);
    }
    return m;
}

// Codes the pieces that start before `end` while 65 bytes of the row remain;
// returns where it stopped. Which bytes equal their successor and which need
// a 0xC1 are found for 64 bytes at once, so photographs (single bytes and
// short runs) cost no per-byte branch: each step stores the next 16 bytes'
// leading single bytes, escapes spread in by a shuffle, then the run after
// them when it ends inside the block (one that reaches the block's end may
// go on, and starts the next block). Only a run of 17 or more takes a step
// of its own.
__attribute__((target("ssse3,popcnt"))) size_t encodeWindows(const uint8_t* bytes, size_t i, size_t end,
                                                             size_t length, uint8_t* out, size_t& used)
{
    const __m128i escape = _mm_set1_epi8(char(pcx::kRunFlag | 1));
    size_t o = used;
    while (i < end && i + 65 <= length) {
        const BlockMasks m = blockMasks(bytes + i);
        unsigned pos = 0; // steps start in the block's first 48 bytes
        do {
            const uint64_t same = m.same >> pos;
            if ((same & 0xFFFF) == 0xFFFF) { // 17 equal bytes or more: rare in photographs
                pos += unsigned(encodePiece(bytes, i + pos, length, out, o));
                break;
            }
            const unsigned singles = unsigned(__builtin_ctzll(same | 0x10000)); // bytes before the next run
            const unsigned repeats = unsigned(__builtin_ctzll(~(same >> singles))); // then equal successors
            const unsigned high = unsigned(m.high >> pos);
            const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + pos));
            const __m128i low = _mm_shuffle_epi8(_mm_unpacklo_epi64(window, escape),
                                                 _mm_load_si128(reinterpret_cast<const __m128i*>(kEscape.lanes[high & 0xFF])));
            const __m128i upper = _mm_shuffle_epi8(
                _mm_unpackhi_epi64(window, escape),
                _mm_load_si128(reinterpret_cast<const __m128i*>(kEscape.lanes[(high >> 8) & 0xFF])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 8 + unsigned(__builtin_popcount(high & 0xFF))), upper);
            o += singles + unsigned(__builtin_popcount(high & ((1u << singles) - 1)));
            const unsigned run = repeats + 1;
            const unsigned runEnds = (repeats != 0) & (pos + singles + repeats < 64);
            out[o] = uint8_t(pcx::kRunFlag | run);
            out[o + 1] = bytes[i + pos + singles];
            o += 2 * runEnds;
            pos += singles + run * runEnds;
        } while (pos < 48);
        i += pos;
    }
    used = o;
    return i;
}

#endif

} // namespace

size_t EncodePcxRow(FileStream& stream, const uint8_t* bytes, size_t length)
{
    uint8_t out[2 * kInputBlock + kOutputSlack];
    size_t written = 0;
    for (size_t i = 0; i < length;) {
        const size_t blockEnd = std::min(length, i + kInputBlock);
        size_t used = 0;
#ifdef QUILL_PCX_WINDOW_ENCODER
        if (pcx::hasShuffles())
            i = encodeWindows(bytes, i, blockEnd, length, out, used);
#endif
        while (i < blockEnd) // a run may reach past the block's end
            i += encodePiece(bytes, i, length, out, used);
        stream.write(out, used);
        written += used;
    }
    return written;
}

namespace {

struct PlaneLayout {
    uint8_t planes;
    uint8_t bitsPerPlane;
    size_t bytesPerPlane; // holding pixels
    size_t bytesPerLine;  // written: rounded up to even
};

PlaneLayout layoutFor(int width, int depth)
{
    PlaneLayout l{};
    l.planes = depth == 4 ? 4 : depth == 24 ? 3 : 1;
    l.bitsPerPlane = depth <= 4 ? 1 : 8;
    l.bytesPerPlane = depth <= 4 ? (size_t(width) + 7) / 8 : size_t(width);
    l.bytesPerLine = (l.bytesPerPlane + 1) & ~size_t(1);
    return l;
}

pcx::Header headerFor(int width, int height, int depth, const PlaneLayout& l, const PaletteEntry* palette)
{
    pcx::Header h;
    h.bitsPerPixel = l.bitsPerPlane;
    h.xMax = uint16_t(width - 1);
    h.yMax = uint16_t(height - 1);
    h.planes = l.planes;
    h.bytesPerLine = uint16_t(l.bytesPerLine);
    const int entries = depth == 1 ? 2 : depth == 4 ? 16 : 0;
    for (int i = 0; i < entries; ++i) {
        h.palette[3 * i] = palette[i].red;
        h.palette[3 * i + 1] = palette[i].green;
        h.palette[3 * i + 2] = palette[i].blue;
    }
    return h;
}

// Splits a row into the file's planes of bytesPerLine bytes each. The padding
// byte of an odd plane repeats the plane's last real byte.
void buildPlanes(const uint8_t* row, int width, int depth, const PlaneLayout& l, uint8_t* planes)
{
    switch (depth) {
    case 4:
        std::memset(planes, 0, l.planes * l.bytesPerLine);
        for (int x = 0; x < width; ++x) {
            const int value = getNibble(row, x);
            for (int k = 0; k < 4; ++k)
                if (value & (1 << k))
                    planes[k * l.bytesPerLine + size_t(x >> 3)] |= uint8_t(0x80u >> (x & 7));
        }
        break;
    case 24:
        pcx::splitRgbPlanes(row, size_t(width), planes, planes + l.bytesPerLine, planes + 2 * l.bytesPerLine);
        break;
    default: // 1 and 8 bits: the row as it is
        std::memcpy(planes, row, l.bytesPerPlane);
        break;
    }
    if (l.bytesPerLine > l.bytesPerPlane)
        for (size_t k = 0; k < l.planes; ++k)
            planes[k * l.bytesPerLine + l.bytesPerPlane] = planes[k * l.bytesPerLine + l.bytesPerPlane - 1];
}

void writeTrailingPalette(FileStream& stream, const PaletteEntry* palette)
{
    uint8_t out[1 + 3 * pcx::kTrailingPaletteEntries];
    out[0] = pcx::kPaletteMarker;
    for (int i = 0; i < pcx::kTrailingPaletteEntries; ++i) {
        out[1 + 3 * i] = palette[i].red;
        out[2 + 3 * i] = palette[i].green;
        out[3 + 3 * i] = palette[i].blue;
    }
    stream.write(out, sizeof out);
}

// A file written a row at a time: the header first, each row's planes
// encoded together, and after the last row an 8-bit picture's palette.
class PcxFileWriter {
public:
    PcxFileWriter(FileStream& stream, int width, int height, int depth, const PaletteEntry* palette,
                  const Callbacks& callbacks)
        : stream_(stream), callbacks_(callbacks), width_(width), height_(height), depth_(depth),
          layout_(layoutFor(width, depth)), planes_(layout_.planes * layout_.bytesPerLine)
    {
        uint8_t header[pcx::kHeaderSize];
        pcx::serializeHeader(headerFor(width, height, depth, layout_, palette), header);
        stream_.write(header, sizeof header);
    }

    ResultCode writeRow(const uint8_t* row)
    {
        buildPlanes(row, width_, depth_, layout_, planes_.data());
        EncodePcxRow(stream_, planes_.data(), planes_.size());
        return pcx::rowDone(callbacks_, y_, height_);
    }

    void finish(const PaletteEntry* palette)
    {
        if (depth_ == 8)
            writeTrailingPalette(stream_, palette);
    }

    int rowsWritten() const { return y_; }

private:
    FileStream& stream_;
    const Callbacks& callbacks_;
    int width_;
    int height_;
    int depth_;
    PlaneLayout layout_;
    std::vector<uint8_t> planes_;
    int y_ = 0; // the next row
};

ResultCode writePcx(CodecJob& job)
{
    if (!job.image || job.image->isEmpty() || !job.stream)
        return ResultCode::Internal;
    const RasterImage& image = *job.image;
    StreamBuffering buffering(*job.stream);
    ConstImageLock lock(image);
    PcxFileWriter file(*job.stream, image.width(), image.height(), image.bitsPerPixel(), lock.palette(),
                       job.callbacks);
    for (int y = 0; y < image.height(); ++y)
        if (const ResultCode written = file.writeRow(lock.row(y)); !succeeded(written))
            return written;
    file.finish(lock.palette());
    return ResultCode::Ok;
}

class PcxRowWriter final : public RowWriter {
public:
    PcxRowWriter(CodecJob& job, const RowPicture& picture)
        : buffering_(*job.stream), picture_(picture),
          file_(*job.stream, picture.width, picture.height, picture.bitsPerPixel, picture_.palette.data(),
                job.callbacks)
    {
    }

    void writeRows(const uint8_t* rows, int count) override
    {
        const size_t rowBytes = size_t(picture_.rowBytes());
        for (int i = 0; i < count; ++i)
            if (const ResultCode written = file_.writeRow(rows + size_t(i) * rowBytes); !succeeded(written))
                throw ErrorCode{written};
    }

    void finish() override
    {
        if (file_.rowsWritten() != picture_.height)
            throw ErrorCode{ResultCode::Internal};
        file_.finish(picture_.palette.data());
    }

private:
    StreamBuffering buffering_;
    const RowPicture picture_;
    PcxFileWriter file_;
};

} // namespace

void WritePcx(CodecJob& job) { job.resultCode = writePcx(job); }

std::unique_ptr<RowWriter> OpenPcxRowWriter(CodecJob& job, const RowPicture& picture)
{
    return std::make_unique<PcxRowWriter>(job, picture);
}

} // namespace quill
