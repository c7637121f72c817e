#include "formats/format_table.h"

#include "formats/bmp/bmp_codec.h"
#include "formats/gif/gif_codec.h"
#include "formats/jpeg/jpeg_codec.h"
#include "formats/pcx/pcx_codec.h"
#include "formats/pict/pict_codec.h"
#include "formats/png/png_codec.h"
#include "formats/tiff/tiff_codec.h"

namespace quill {

namespace {
// One line per format, in code order.
const FormatInfo kFormats[] = {
    {FormatCode::Unknown, {nullptr, nullptr}, nullptr, nullptr, nullptr},
    {FormatCode::Bmp, {"bmp", "dib"}, "bmp", readBmp, writeBmp},
    {FormatCode::Gif, {"gif", nullptr}, "gif", readGifFile, writeGifFile, CountGifImages},
    {FormatCode::Pict, {"pct", nullptr}, "pct", ReadPict, WritePict},
    {FormatCode::Pcx, {"pcx", nullptr}, "pcx", ReadPcx, WritePcx},
    {FormatCode::Tiff, {"tif", nullptr}, "tif", ReadTiff, WriteTiff},
    {FormatCode::Jpeg, {"jpg", nullptr}, "jpg", ReadJpeg, WriteJpeg},
    {FormatCode::PhotoCd, {"pcd", nullptr}, "pcd", nullptr, nullptr},
    {FormatCode::Png, {"png", nullptr}, "png", ReadPng, WritePng, CountPngImages},
};
} // namespace

const FormatInfo& formatInfo(FormatCode code)
{
    const int i = static_cast<int>(code);
    return (i >= 0 && i < int(std::size(kFormats))) ? kFormats[i] : kFormats[0];
}

} // namespace quill
