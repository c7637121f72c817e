// codec_convert: converts one image between PPM and the program's formats
// with this program's codecs, for timing side by side with other tools.
//
//   codec_convert IN OUT    formats by extension: .ppm, or any of the format
//                           table's (.bmp, .gif, .pcx, .pct, .tif, .jpg);
//                           OUT "null" only reads
//
// PPM is read and written here in the simplest way (binary P6, maxval 255);
// the other formats go through their codecs and a FileStream, as the program
// does (JPEG with the default export options). A GIF is read with all its
// frames; written to PPM it gives its first frame, written to GIF all of them
// (GIF89a, no icon).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/ppm_io.h"
#include "core/file_stream.h"
#include "core/raster_image.h"
#include "formats/codec_job.h"
#include "formats/export_options.h"
#include "formats/file_names.h"
#include "formats/format_table.h"
#include "formats/gif/gif_codec.h"

namespace {

using quill::RasterImage;
using quill::bench::readPpm;
using quill::bench::writePpm;

std::string extensionOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs("usage: codec_convert IN OUT   (.ppm, .bmp, .gif, .pcx, .pct, .tif, .jpg; OUT null only reads)\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const std::string in = extensionOf(argv[1]);
    const std::string out = extensionOf(argv[2]);

    std::shared_ptr<const RasterImage> image;
    quill::CodecJob read; // multi-frame formats keep every frame, the screen and the loop count here
    if (in == "ppm") {
        image = readPpm(argv[1]);
    } else {
        const quill::CodecFunction reader = quill::formatInfo(quill::formatFromName(argv[1])).reader;
        if (!reader) {
            std::fprintf(stderr, "codec_convert: no reader for %s\n", argv[1]);
            return 1;
        }
        quill::FileStream stream;
        if (!stream.open(argv[1], quill::FileStream::Mode::Read)) {
            std::fprintf(stderr, "codec_convert: cannot open %s\n", argv[1]);
            return 1;
        }
        read.stream = &stream;
        reader(read);
        read.stream = nullptr;
        if (!quill::succeeded(read.resultCode)) {
            std::fprintf(stderr, "codec_convert: reading gave result %d\n", quill::toInt(read.resultCode));
            return 1;
        }
        image = read.image ? read.image : (read.frames.empty() ? nullptr : read.frames[0].image);
    }
    if (!image) {
        std::fprintf(stderr, "codec_convert: cannot read %s\n", argv[1]);
        return 1;
    }

    if (std::strcmp(argv[2], "null") == 0)
        return 0;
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
    if (out == "gif") {
        if (read.frames.empty()) {
            read.frames = quill::makeFrames(1);
            read.frames[0].image = image;
            read.screenWidth = int16_t(image->width());
            read.screenHeight = int16_t(image->height());
        }
        read.stream = &stream;
        quill::GifExportOptions options;
        options.createIcon = 0;
        quill::WriteGif(read, 0, int(read.frames.size()), options);
        job.resultCode = read.resultCode;
    } else {
        writer(job);
    }
    stream.close();
    if (!quill::succeeded(job.resultCode) || stream.hasError()) {
        std::fprintf(stderr, "codec_convert: writing gave result %d\n", quill::toInt(job.resultCode));
        return 1;
    }
    return 0;
}
