// codec_convert: converts one image between PPM, PCX, PICT and GIF with this
// program's codecs, for timing side by side with other tools.
//
//   codec_convert IN OUT    formats by extension: .ppm, .pcx, .pct, .gif;
//                           OUT "null" only reads
//
// PPM is read and written here in the simplest way (binary P6, maxval 255);
// the other formats go through the codecs and a FileStream, as the program
// does. A GIF is read with all its frames; written to PPM it gives its first
// frame, written to GIF all of them (GIF89a, no icon).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/ppm_io.h"
#include "core/file_stream.h"
#include "core/raster_image.h"
#include "formats/codec_job.h"
#include "formats/gif/gif_codec.h"
#include "formats/pcx/pcx_codec.h"
#include "formats/pict/pict_codec.h"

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
        std::fputs("usage: codec_convert IN OUT   (.ppm, .pcx, .pct, .gif; OUT null only reads)\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const std::string in = extensionOf(argv[1]);
    const std::string out = extensionOf(argv[2]);

    std::shared_ptr<const RasterImage> image;
    quill::CodecJob gif; // GIF: every frame, the screen and the loop count
    if (in == "ppm") {
        image = readPpm(argv[1]);
    } else if (in == "gif") {
        quill::FileStream stream;
        if (!stream.open(argv[1], quill::FileStream::Mode::Read)) {
            std::fprintf(stderr, "codec_convert: cannot open %s\n", argv[1]);
            return 1;
        }
        gif.stream = &stream;
        quill::readGifFile(gif);
        gif.stream = nullptr;
        if (!quill::succeeded(gif.resultCode) || gif.frames.empty()) {
            std::fprintf(stderr, "codec_convert: reading gave result %d\n", quill::toInt(gif.resultCode));
            return 1;
        }
        image = gif.frames[0].image;
    } else {
        quill::FileStream stream;
        if (!stream.open(argv[1], quill::FileStream::Mode::Read)) {
            std::fprintf(stderr, "codec_convert: cannot open %s\n", argv[1]);
            return 1;
        }
        quill::CodecJob job;
        job.stream = &stream;
        (in == "pcx" ? quill::ReadPcx : quill::ReadPict)(job);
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

    if (std::strcmp(argv[2], "null") == 0)
        return 0;
    if (out == "ppm")
        return writePpm(argv[2], *image) ? 0 : 1;
    quill::FileStream stream;
    if (!stream.open(argv[2], quill::FileStream::Mode::Write)) {
        std::fprintf(stderr, "codec_convert: cannot create %s\n", argv[2]);
        return 1;
    }
    quill::CodecJob job;
    job.stream = &stream;
    job.image = image;
    if (out == "gif") {
        if (gif.frames.empty()) {
            gif.frames = quill::makeFrames(1);
            gif.frames[0].image = image;
            gif.screenWidth = int16_t(image->width());
            gif.screenHeight = int16_t(image->height());
        }
        gif.stream = &stream;
        quill::GifExportOptions options;
        options.createIcon = 0;
        quill::WriteGif(gif, 0, int(gif.frames.size()), options);
        job.resultCode = gif.resultCode;
    } else {
        (out == "pcx" ? quill::WritePcx : quill::WritePict)(job);
    }
    stream.close();
    if (!quill::succeeded(job.resultCode) || stream.hasError()) {
        std::fprintf(stderr, "codec_convert: writing gave result %d\n", quill::toInt(job.resultCode));
        return 1;
    }
    return 0;
}
