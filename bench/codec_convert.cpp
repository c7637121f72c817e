// codec_convert: converts one image between PPM and the program's formats
// with this program's codecs, for timing side by side with other tools.
//
//   codec_convert IN OUT    formats by extension: .ppm, or any of the format
//                           table's (.pcx, .pct, .tif, .jpg, ...)
//
// PPM is read and written here in the simplest way (binary P6, maxval 255);
// the other formats go through their codecs and a FileStream, as the program
// does (JPEG with the default export options).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/file_stream.h"
#include "core/raster_image.h"
#include "formats/codec_job.h"
#include "formats/file_names.h"
#include "formats/format_table.h"

namespace {

using quill::RasterImage;

std::string extensionOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::unique_ptr<RasterImage> readPpm(const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return nullptr;
    int width = 0, height = 0, maxval = 0;
    std::unique_ptr<RasterImage> image;
    if (std::fscanf(f, "P6 %d %d %d", &width, &height, &maxval) == 3 && maxval == 255 && std::fgetc(f) != EOF)
        image = RasterImage::make(width, height, 24);
    if (image) {
        quill::ImageLock lock(*image);
        if (std::fread(lock.pixels(), 1, image->pixelBytes(), f) != image->pixelBytes())
            image.reset();
    }
    std::fclose(f);
    return image;
}

bool writePpm(const char* path, const RasterImage& image)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", image.width(), image.height());
    quill::ConstImageLock lock(image);
    const int w = image.width();
    const int bpp = image.bitsPerPixel();
    std::unique_ptr<uint8_t[]> rgb(new uint8_t[size_t(w) * 3]);
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = lock.row(y);
        if (bpp == 24) {
            std::memcpy(rgb.get(), row, size_t(w) * 3);
        } else {
            for (int x = 0; x < w; ++x) {
                const int index = bpp == 8   ? row[x]
                                  : bpp == 4 ? (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15
                                             : (row[x >> 3] >> (7 - (x & 7))) & 1;
                const quill::PaletteEntry& e = lock.palette()[index];
                rgb[3 * x] = e.red;
                rgb[3 * x + 1] = e.green;
                rgb[3 * x + 2] = e.blue;
            }
        }
        std::fwrite(rgb.get(), 1, size_t(w) * 3, f);
    }
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs("usage: codec_convert IN OUT   (.ppm, .pcx, .pct, .tif, .jpg, ...)\n", argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const std::string in = extensionOf(argv[1]);
    const std::string out = extensionOf(argv[2]);

    std::shared_ptr<const RasterImage> image;
    if (in == "ppm") {
        image = readPpm(argv[1]);
    } else {
        quill::FileStream stream;
        if (!stream.open(argv[1], quill::FileStream::Mode::Read)) {
            std::fprintf(stderr, "codec_convert: cannot open %s\n", argv[1]);
            return 1;
        }
        quill::CodecJob job;
        job.stream = &stream;
        const quill::CodecFunction reader = quill::formatInfo(quill::formatFromName(argv[1])).reader;
        if (!reader) {
            std::fprintf(stderr, "codec_convert: no reader for %s\n", argv[1]);
            return 1;
        }
        reader(job);
        if (!quill::succeeded(job.resultCode)) {
            std::fprintf(stderr, "codec_convert: reading gave result %d\n", quill::toInt(job.resultCode));
            return 1;
        }
        image = job.image;
    }
    if (!image) {
        std::fprintf(stderr, "codec_convert: cannot read %s\n", argv[1]);
        return 1;
    }

    if (out == "ppm")
        return writePpm(argv[2], *image) ? 0 : 1;
    const quill::CodecFunction writer = quill::formatInfo(quill::formatFromName(argv[2])).writer;
    if (!writer) {
        std::fprintf(stderr, "codec_convert: no writer for %s\n", argv[2]);
        return 1;
    }
    quill::FileStream stream;
    if (!stream.open(argv[2], quill::FileStream::Mode::Write)) {
        std::fprintf(stderr, "codec_convert: cannot create %s\n", argv[2]);
        return 1;
    }
    quill::CodecJob job;
    job.stream = &stream;
    job.image = image;
    writer(job);
    stream.close();
    if (!quill::succeeded(job.resultCode) || stream.hasError()) {
        std::fprintf(stderr, "codec_convert: writing gave result %d\n", quill::toInt(job.resultCode));
        return 1;
    }
    return 0;
}
