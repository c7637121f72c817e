/*
 * Builds PNG files chunk by chunk for tests, runs the PNG codec on bytes held in memory, and sums
 * up a file as a list of its chunks. A PngBytes appends records to `bytes`, and each record starts
 * at an offset noted in `chunkStarts`. header() writes the signature itself, so it opens a file.
 * The image rows for IDAT and fdAT pass through deflateRows. readPngBytes and writePngBytes each
 * fill a CodecJob, call the codec, and copy the job's results out, while listChunks walks the
 * length, type, data and CRC records after the signature.
 */
#include "tests/formats/png/png_test_support.h"

#include <cstring>
#include <zlib.h>

#include "core/file_stream.h"
#include "formats/png/png_codec.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quill::testing {

namespace {

// PNG stores integers most significant byte first, so 0x01020304 appends 01 02 03 04.
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    v.insert(v.end(), {uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x)});
}
// Reads the same order back: bytes 00 00 01 00 give 256.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

} // namespace

std::vector<uint8_t> deflateRows(const std::vector<std::vector<uint8_t>>& rows)
{
    std::vector<uint8_t> raw;
    for (const auto& row : rows) {
        // Filter type 0 goes in front of every row, so a row {7, 9} becomes {0, 7, 9} in the data
        // before it is compressed.
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // compressBound is the largest size zlib can produce, so the buffer is big enough; compress
    // then sets `size` to the real length, and the resize trims the buffer to it.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, raw.data(), uLong(raw.size()));
    out.resize(size);
    return out;
}

std::vector<std::vector<uint8_t>> rowsOf(std::initializer_list<std::vector<uint8_t>> rows) { return rows; }

PngBytes& PngBytes::signature()
{
    // These are the eight signature bytes, which listChunks and rowFilters skip by starting at
    // offset 8.
    bytes.insert(bytes.end(), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    return *this;
}

PngBytes& PngBytes::chunk(const char* type, const std::vector<uint8_t>& data)
{
    // Each offset points at the chunk's length field, so chunkStarts[i] locates the i-th chunk in
    // `bytes`.
    chunkStarts.push_back(bytes.size());
    put32(bytes, uint32_t(data.size()));
    const size_t typeAt = bytes.size();
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The CRC covers the four type bytes and the data but not the length, so it starts at typeAt.
    put32(bytes, uint32_t(crc32(0, bytes.data() + typeAt, uInt(4 + data.size()))));
    return *this;
}

PngBytes& PngBytes::header(uint32_t width, uint32_t height, int depth, int colorType, int interlace)
{
    std::vector<uint8_t> d;
    put32(d, width);
    put32(d, height);
    // Compression and filter method are both written as 0, which makes the data 13 bytes: width,
    // height, then five single bytes.
    d.insert(d.end(), {uint8_t(depth), uint8_t(colorType), 0, 0, uint8_t(interlace)});
    // The signature is emitted here, so calling signature() before header() would write it twice.
    return signature().chunk("IHDR", d);
}

PngBytes& PngBytes::palette(const std::vector<uint8_t>& rgb) { return chunk("PLTE", rgb); }
PngBytes& PngBytes::transparency(const std::vector<uint8_t>& data) { return chunk("tRNS", data); }
PngBytes& PngBytes::imageData(const std::vector<std::vector<uint8_t>>& rows)
{
    return chunk("IDAT", deflateRows(rows));
}

PngBytes& PngBytes::animation(uint32_t frames, uint32_t plays)
{
    std::vector<uint8_t> d;
    put32(d, frames);
    put32(d, plays);
    return chunk("acTL", d);
}

PngBytes& PngBytes::frameControl(uint32_t sequence, uint32_t width, uint32_t height, uint32_t left, uint32_t top,
                                 int delayNum, int delayDen, int dispose, int blend)
{
    std::vector<uint8_t> d;
    for (uint32_t v : {sequence, width, height, left, top})
        put32(d, v);
    // The delay numerator and denominator are 16-bit big-endian values, followed by the dispose
    // and blend bytes, which gives 26 bytes of data in all.
    d.insert(d.end(), {uint8_t(delayNum >> 8), uint8_t(delayNum), uint8_t(delayDen >> 8), uint8_t(delayDen),
                       uint8_t(dispose), uint8_t(blend)});
    return chunk("fcTL", d);
}

PngBytes& PngBytes::frameData(uint32_t sequence, const std::vector<std::vector<uint8_t>>& rows)
{
    std::vector<uint8_t> d;
    // The data of an fdAT chunk begins with its own sequence number, then the same zlib form as
    // IDAT.
    put32(d, sequence);
    const auto data = deflateRows(rows);
    d.insert(d.end(), data.begin(), data.end());
    return chunk("fdAT", d);
}

// The chunk has no data, so it is 12 bytes: a zero length, the type and the CRC.
PngBytes& PngBytes::end() { return chunk("IEND", {}); }

PngRead readPngBytes(const std::vector<uint8_t>& file, int bufferSize, Callbacks callbacks, PixelBudget budget)
{
    PngRead r;
    FileStream stream;
    stream.openMemory(file.data(), file.size());
    // A nonzero bufferSize reads through a buffer of that size; 0 reads the memory directly.
    if (bufferSize)
        stream.startBuffering(bufferSize);
    r.counted = CountPngImages(stream);
    // Counting has read through the stream, so it is rewound and its end state cleared before
    // ReadPng starts again from the signature.
    stream.seek(0, FileStream::Origin::Start);
    stream.clearEnd();
    CodecJob job;
    job.stream = &stream;
    job.callbacks = std::move(callbacks);
    job.budget = budget;
    ReadPng(job);
    r.result = job.resultCode;
    r.cause = job.resultCause;
    r.screenWidth = job.screenWidth;
    r.screenHeight = job.screenHeight;
    r.loopCount = job.loopCount;
    r.frames = std::move(job.frames);
    return r;
}

namespace {
// The job points at the local stream and options only for the WritePng call. The inner block ends
// the stream's lifetime before the file is read back.
std::vector<uint8_t> writeJob(CodecJob& job, const PngExportOptions& options, ResultCode* result)
{
    TempDir dir;
    const auto path = dir / "out.png";
    {
        FileStream stream;
        stream.open(path, FileStream::Mode::Write);
        job.stream = &stream;
        job.pngOptions = &options;
        WritePng(job);
        if (result)
            *result = job.resultCode;
    }
    return fileBytes(path);
}
} // namespace

std::vector<uint8_t> writePngBytes(const FrameList& frames, int screenWidth, int screenHeight, int16_t loopCount,
                                   const PngExportOptions& options, ResultCode* result, Callbacks callbacks)
{
    CodecJob job;
    job.frames = frames;
    // The screen sizes are narrowed to the job's int16_t fields.
    job.screenWidth = int16_t(screenWidth);
    job.screenHeight = int16_t(screenHeight);
    job.loopCount = loopCount;
    job.callbacks = std::move(callbacks);
    return writeJob(job, options, result);
}

std::vector<uint8_t> writePngBytes(const RasterImage& image, const PngExportOptions& options, ResultCode* result)
{
    CodecJob job;
    // No frames are set, only `image`, which is a copy of the caller's picture.
    job.image = std::make_shared<RasterImage>(image);
    return writeJob(job, options, result);
}

std::vector<std::string> listChunks(const std::vector<uint8_t>& file)
{
    std::vector<std::string> out;
    // Each chunk needs at least 12 bytes: length, type and CRC.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = get32(&file[at]);
        const std::string type(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        const uint8_t* d = &file[at + 8];
        // A chunk whose stated length runs past the file ends the listing.
        if (at + 12 + length > file.size())
            break;
        std::string entry = type;
        // d[10] and d[11] hold the compression and filter methods and are not listed, while d[12]
        // is the interlace method.
        if (type == "IHDR")
            entry += ' ' + std::to_string(get32(d)) + "x" + std::to_string(get32(d + 4)) + " d" + std::to_string(d[8]) +
                     " c" + std::to_string(d[9]) + " i" + std::to_string(d[12]);
        else if (type == "PLTE")
            entry += ' ' + std::to_string(length / 3);
        else if (type == "tRNS")
            entry += ' ' + std::to_string(length);
        else if (type == "acTL")
            entry += ' ' + std::to_string(get32(d)) + " " + std::to_string(get32(d + 4));
        else if (type == "fcTL")
            entry += ' ' + std::to_string(get32(d)) + " " + std::to_string(get32(d + 4)) + "x" +
                     std::to_string(get32(d + 8)) + "+" + std::to_string(get32(d + 12)) + "+" +
                     std::to_string(get32(d + 16)) + " " + std::to_string(d[20] << 8 | d[21]) + "/" +
                     std::to_string(d[22] << 8 | d[23]) + " d" + std::to_string(d[24]) + " b" + std::to_string(d[25]);
        else if (type == "fdAT")
            entry += ' ' + std::to_string(get32(d));
        // In a run of chunks of one type, only the first is listed, because a chunk is dropped
        // when the last entry starts with the same type. So fdAT 2, fdAT 3 list as "fdAT 2" alone.
        if (!((type == "IDAT" || type == "fdAT") && !out.empty() && out.back().rfind(type, 0) == 0))
            out.push_back(entry);
        // Steps over 4 length bytes, 4 type bytes, the data and 4 CRC bytes.
        at += 12 + length;
    }
    return out;
}

} // namespace quill::testing
