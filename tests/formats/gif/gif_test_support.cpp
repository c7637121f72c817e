/*
 * Builds GIF files for tests and runs the codec on them. GifBytes appends blocks to its byte
 * vector through chained calls, which the caller must make in file order: header, screen, global
 * table if flagged, extensions and images, then trailer. image encodes pixels through
 * literalImageData, which sends each pixel as its own LZW code. listBlocks walks a file back into
 * short labels, while readGifBytes and writeGifBytes run the reader over memory and the writer
 * over a temporary file. table and indexedImage both take colours from tableEntry, so tests can
 * predict palette entries.
 */
#include "tests/formats/gif/gif_test_support.h"

#include "core/pixel_access.h"
#include "formats/gif/gif_codec.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quill::testing {

namespace {
// Index i gives red i, green 255 - 40i, blue 40i, each taken modulo 256: i = 3 gives 3, 135, 120
// and i = 7 gives 7, 231, 24.
PaletteEntry tableEntry(int i) { return PaletteEntry{uint8_t(i), uint8_t(255 - i * 40), uint8_t(i * 40), 0}; }
} // namespace

GifBytes& GifBytes::raw(std::initializer_list<uint8_t> b)
{
    bytes.insert(bytes.end(), b);
    return *this;
}

// Little-endian, low byte first: 300 becomes 44, 1.
GifBytes& GifBytes::u16(int v) { return raw({uint8_t(v), uint8_t(v >> 8)}); }

GifBytes& GifBytes::header(const char* signature)
{
    // Copies exactly six characters, so the signature must have at least six.
    bytes.insert(bytes.end(), signature, signature + 6);
    return *this;
}

GifBytes& GifBytes::screen(int width, int height, uint8_t packed)
{
    u16(width);
    u16(height);
    // Packed fields, then background colour index 0 and pixel aspect ratio 0.
    return raw({packed, 0, 0});
}

// Writes count RGB triples; count must equal 2 << size field of the packed byte that announced the
// table, or later blocks are misread.
GifBytes& GifBytes::table(int count)
{
    for (int i = 0; i < count; ++i) {
        const PaletteEntry e = tableEntry(i);
        raw({e.red, e.green, e.blue});
    }
    return *this;
}

GifBytes& GifBytes::graphicControl(uint8_t packed, int delay, int transparentIndex)
{
    // Block size 4: packed byte, delay and transparent index, then a zero terminator.
    raw({0x21, 0xF9, 4, packed});
    u16(delay);
    return raw({uint8_t(transparentIndex), 0});
}

GifBytes& GifBytes::loop(int count)
{
    raw({0x21, 0xFF, 11});
    bytes.insert(bytes.end(), {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
    // One 3-byte sub-block: 1, then the 16-bit loop count.
    raw({3, 1});
    u16(count);
    return raw({0});
}

GifBytes& GifBytes::comment(const std::string& text)
{
    // The whole text goes in one sub-block, so it must be at most 255 bytes for the length byte to
    // hold it.
    raw({0x21, 0xFE, uint8_t(text.size())});
    bytes.insert(bytes.end(), text.begin(), text.end());
    return raw({0});
}

GifBytes& GifBytes::image(int left, int top, int width, int height, const std::vector<uint8_t>& pixels, int minCodeSize,
                          int localTableSize, bool interlaced)
{
    raw({0x2C});
    u16(left);
    u16(top);
    u16(width);
    u16(height);
    // 0x40 is the interlace flag; pixels are written as given, so they must already be in
    // interlaced file order.
    uint8_t packed = interlaced ? 0x40 : 0;
    if (localTableSize > 0) {
        int s = 0;
        // Smallest size field s with 2 << s at least localTableSize: 2 gives 0, 16 gives 3, 256
        // gives 7. table then writes localTableSize entries, so only powers of two from 2 to 256
        // match the field.
        while ((2 << s) < localTableSize)
            ++s;
        packed |= uint8_t(0x80 | s);
    }
    raw({packed});
    if (localTableSize > 0)
        table(localTableSize);
    raw({uint8_t(minCodeSize)});
    const auto data = literalImageData(pixels, minCodeSize);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

GifBytes& GifBytes::trailer() { return raw({0x3B}); }

std::vector<uint8_t> literalImageData(const std::vector<uint8_t>& pixels, int minCodeSize)
{
    const int clear = 1 << minCodeSize;
    std::vector<uint8_t> data;
    uint32_t bits = 0;
    int count = 0;
    int width = minCodeSize + 1;
    int nextFree = clear + 2;
    // Packs codes least significant bit first and flushes each full byte; at most 7 pending bits
    // plus a 12-bit code fit in the 32-bit store.
    auto put = [&](int code) {
        bits |= uint32_t(code) << count;
        count += width;
        while (count >= 8) {
            data.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Every 250 pixels a clear code resets width and next free code, keeping codes short: with
        // code size 2, nextFree tops out at 6 + 249 = 255 and codes reach 8 bits.
        if (i % 250 == 0) {
            put(clear);
            width = minCodeSize + 1;
            nextFree = clear + 2;
            put(pixels[i]);
            continue;
        }
        // Each pixel after the first since a clear counts one dictionary entry; with code size 2,
        // codes start 3 bits wide at nextFree 6, the second and third pixels bring it to 7 and 8,
        // and from the fourth pixel on codes are 4 bits.
        put(pixels[i]);
        if (++nextFree == (1 << width) && width < 12)
            ++width;
    }
    // End code, then the last partial byte.
    put(clear + 1);
    if (count > 0)
        data.push_back(uint8_t(bits));
    std::vector<uint8_t> blocks;
    // Splits into length-prefixed sub-blocks of up to 255 bytes, so 600 bytes become 255, 255 and
    // 90, followed by a zero terminator.
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        blocks.push_back(uint8_t(n));
        blocks.insert(blocks.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    blocks.push_back(0);
    return blocks;
}

std::vector<std::string> listBlocks(const std::vector<uint8_t>& f)
{
    std::vector<std::string> out;
    size_t p = 0;
    // Reads through at(), so a truncated file throws std::out_of_range rather than reading past
    // the end.
    auto u16 = [&](size_t at) { return int(f.at(at) | (f.at(at + 1) << 8)); };
    auto skipSubBlocks = [&]() {
        while (f.at(p) != 0)
            p += f.at(p) + 1u;
        ++p;
    };
    out.emplace_back(f.begin(), f.begin() + 6);
    out.push_back("screen");
    const uint8_t packed = f.at(10);
    // Skips the 6-byte signature and the 7-byte screen descriptor, whose packed byte sits at
    // offset 10.
    p = 13;
    if (packed & 0x80) {
        const int n = 2 << (packed & 7);
        out.push_back("global:" + std::to_string(n));
        p += size_t(3 * n);
    }
    while (p < f.size()) {
        const uint8_t b = f[p++];
        if (b == 0x3B) {
            out.push_back("trailer");
            break;
        }
        if (b == 0x21) {
            const uint8_t label = f.at(p++);
            if (label == 0xF9) {
                // p points at the block size byte, so packed is at p + 1, delay at p + 2 and
                // transparent index at p + 4.
                out.push_back("gce:" + std::to_string(f.at(p + 1)) + "," + std::to_string(u16(p + 2)) + "," +
                              std::to_string(f.at(p + 4)));
            } else if (label == 0xFF) {
                const std::string id(f.begin() + long(p) + 1, f.begin() + long(p) + 1 + f.at(p));
                if (id == "NETSCAPE2.0")
                    out.push_back("loop:" + std::to_string(u16(p + 14)));
                else
                    out.push_back("app:" + id);
            } else {
                out.push_back(label == 0xFE ? "comment" : "extension");
            }
            // The fixed first block is itself length-prefixed, so skipping sub-blocks from p
            // passes over it too.
            skipSubBlocks();
        } else if (b == 0x2C) {
            std::string s = "image:" + std::to_string(u16(p)) + "," + std::to_string(u16(p + 2)) + "," +
                            std::to_string(u16(p + 4)) + "x" + std::to_string(u16(p + 6));
            const uint8_t ip = f.at(p + 8);
            p += 9;
            if (ip & 0x80) {
                const int n = 2 << (ip & 7);
                s += ",local:" + std::to_string(n);
                p += size_t(3 * n);
            }
            if (ip & 0x40)
                s += ",interlaced";
            s += ",code:" + std::to_string(f.at(p++));
            out.push_back(s);
            skipSubBlocks();
        } else {
            // Any other byte is labelled and passed over one at a time.
            out.push_back("stray");
        }
    }
    return out;
}

ReadResult readGifBytes(const std::vector<uint8_t>& file, int bufferSize, int first, int count)
{
    ReadResult r;
    FileStream stream;
    stream.openMemory(file.data(), file.size());
    if (bufferSize > 0)
        stream.startBuffering(bufferSize);
    // Counting reads through the stream, so it is rewound and its end flag cleared before
    // decoding.
    r.counted = CountGifImages(stream);
    stream.seek(0, FileStream::Origin::Start);
    stream.clearEnd();
    if (r.counted == 0) {
        r.result = ResultCode::Corrupt;
        return r;
    }
    CodecJob job;
    job.stream = &stream;
    const int n = count < 0 ? r.counted : count;
    // A negative count means every counted image; frames are allocated before ReadGif fills them.
    job.frames = makeFrames(size_t(n));
    ReadGif(job, first, n);
    r.result = job.resultCode;
    r.screenWidth = job.screenWidth;
    r.screenHeight = job.screenHeight;
    r.loopCount = job.loopCount;
    r.frames = std::move(job.frames);
    return r;
}

std::vector<uint8_t> writeGifBytes(const FrameList& frames, int screenWidth, int screenHeight, int16_t loopCount,
                                   const GifExportOptions& options, ResultCode* result, int first, int count)
{
    TempDir dir;
    const auto path = dir / "out.gif";
    {
        FileStream stream;
        stream.open(path, FileStream::Mode::Write);
        CodecJob job;
        job.stream = &stream;
        job.frames = frames;
        job.screenWidth = int16_t(screenWidth);
        job.screenHeight = int16_t(screenHeight);
        job.loopCount = loopCount;
        WriteGif(job, first, count < 0 ? int(frames.size()) : count, options);
        if (result)
            *result = job.resultCode;
    }
    return fileBytes(path);
}

std::unique_ptr<RasterImage> indexedImage(int width, int height, int bitsPerPixel, const std::vector<uint8_t>& pixels)
{
    auto image = RasterImage::make(width, height, bitsPerPixel);
    ImageLock lock(*image);
    // Every palette slot gets tableEntry colours, matching what table writes.
    for (int i = 0; i < image->paletteSize(); ++i)
        lock.palette()[i] = tableEntry(i);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setIndex(lock.row(y), x, bitsPerPixel, pixels[size_t(y * width + x)]);
    return image;
}

std::vector<uint8_t> indicesOf(const RasterImage& image)
{
    std::vector<uint8_t> out;
    ConstImageLock lock(image);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(uint8_t(getIndex(lock.row(y), x, image.bitsPerPixel())));
    return out;
}

} // namespace quill::testing
