#include "formats/format_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "core/byte_order.h"
#include "formats/bmp/bmp_codec.h"
#include "formats/gif/gif_codec.h"
#include "formats/jpeg/jpeg_codec.h"
#include "formats/pcx/pcx_codec.h"
#include "formats/pict/pict_codec.h"
#include "formats/png/png_codec.h"
#include "formats/tiff/tiff_codec.h"

namespace quill {

namespace {

bool startsWith(const uint8_t* bytes, size_t size, const char* text, size_t length)
{
    return size >= length && std::memcmp(bytes, text, length) == 0;
}

// "BM", then (after the 14-byte file header) an information header size the
// bitmap formats use, 12 (OS/2) to 124 (V5).
bool isBmp(const uint8_t* b, size_t size)
{
    return startsWith(b, size, "BM", 2) && size >= 18 && getLE32(b + 14) >= 12 && getLE32(b + 14) <= 124;
}

bool isGif(const uint8_t* b, size_t size)
{
    return startsWith(b, size, "GIF87a", 6) || startsWith(b, size, "GIF89a", 6);
}

// After the 512-byte preamble: the picture size and frame (10 bytes), then
// the version 1 opcode 11 01, or the version 2 opcodes 00 11 02 FF.
bool isPict(const uint8_t* b, size_t size)
{
    return size >= 12 && ((b[10] == 0x11 && b[11] == 0x01) ||
                          (size >= 14 && b[10] == 0x00 && b[11] == 0x11 && b[12] == 0x02 && b[13] == 0xFF));
}

// Manufacturer 10, a version of PC Paintbrush (0, 2, 3, 4, 5), run-length
// or no encoding, and 1, 2, 4 or 8 bits per pixel and plane.
bool isPcx(const uint8_t* b, size_t size)
{
    return size >= 4 && b[0] == 0x0A && (b[1] == 0 || (b[1] >= 2 && b[1] <= 5)) && b[2] <= 1 &&
           (b[3] == 1 || b[3] == 2 || b[3] == 4 || b[3] == 8);
}

bool isTiff(const uint8_t* b, size_t size)
{
    return startsWith(b, size, "II*\0", 4) || startsWith(b, size, "MM\0*", 4);
}

bool isJpeg(const uint8_t* b, size_t size) { return startsWith(b, size, "\xFF\xD8\xFF", 3); }

bool isPng(const uint8_t* b, size_t size) { return startsWith(b, size, "\x89PNG\r\n\x1A\n", 8); }

// One line per format, in code order.
const FormatInfo kFormats[] = {
    {FormatCode::Unknown, {}, nullptr, nullptr, nullptr},
    {FormatCode::Bmp, {"bmp", "dib"}, "bmp", readBmp, writeBmp, nullptr, {0, isBmp}, "BMP", openBmpRowReader,
     openBmpRowWriter},
    {FormatCode::Gif, {"gif"}, "gif", readGifFile, writeGifFile, CountGifImages, {0, isGif}, "GIF"},
    {FormatCode::Pict, {"pct", "pict", "pic"}, "pct", ReadPict, WritePict, nullptr, {512, isPict}, "PICT"},
    {FormatCode::Pcx, {"pcx"}, "pcx", ReadPcx, WritePcx, nullptr, {0, isPcx}, "PCX", OpenPcxRowReader,
     OpenPcxRowWriter},
    {FormatCode::Tiff, {"tif", "tiff"}, "tif", ReadTiff, WriteTiff, nullptr, {0, isTiff}, "TIFF",
     OpenTiffRowReader, OpenTiffRowWriter},
    {FormatCode::Jpeg, {"jpg", "jpeg", "jpe", "jfif"}, "jpg", ReadJpeg, WriteJpeg, nullptr, {0, isJpeg}, "JPEG",
     OpenJpegRowReader, OpenJpegRowWriter},
    {FormatCode::PhotoCd, {"pcd"}, "pcd", nullptr, nullptr, nullptr, {}, "Photo CD"},
    {FormatCode::Png, {"png"}, "png", ReadPng, WritePng, CountPngImages, {0, isPng}, "PNG"},
};

} // namespace

const FormatInfo& formatInfo(FormatCode code)
{
    const int i = static_cast<int>(code);
    return (i >= 0 && i < int(std::size(kFormats))) ? kFormats[i] : kFormats[0];
}

std::string formatName(FormatCode code)
{
    const FormatInfo& info = formatInfo(code);
    if (info.name)
        return info.name;
    std::string name = info.appendedExtension ? info.appendedExtension : "unknown";
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

FormatCode formatFromContent(const uint8_t* head, size_t size)
{
    // The readable formats with a signature, in the order to try them: by
    // the signature's offset, then in code order. Made once.
    static const std::vector<const FormatInfo*> order = [] {
        std::vector<const FormatInfo*> formats;
        for (const FormatInfo& info : kFormats)
            if (info.signature.matches && info.reader)
                formats.push_back(&info);
        std::stable_sort(formats.begin(), formats.end(), [](const FormatInfo* a, const FormatInfo* b) {
            return a->signature.offset < b->signature.offset;
        });
        return formats;
    }();
    for (const FormatInfo* info : order) {
        const size_t offset = info->signature.offset;
        if (offset <= size && info->signature.matches(head + offset, size - offset))
            return info->code;
    }
    return FormatCode::Unknown;
}

} // namespace quill
