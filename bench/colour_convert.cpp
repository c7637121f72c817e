// colour_convert: one colour conversion of a PPM image with this program's
// routines, for timing whole runs side by side with other tools.
//
//   colour_convert IN.ppm OUT.(pcx|ppm) adaptive [COLORS]   adaptive palette, diffusion
//   colour_convert IN.ppm OUT.(pcx|ppm) web-pattern          web palette, pattern dither
//   colour_convert IN.ppm OUT.(pcx|ppm) bitmap-diffusion     1 bit, error diffusion
//   colour_convert --make-photo OUT.ppm WIDTH HEIGHT         the benchmarks' test image
//
// The time of each step goes to stderr.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/photo_image.h"
#include "bench/ppm_io.h"
#include "core/file_stream.h"
#include "formats/codec_job.h"
#include "formats/pcx/pcx_codec.h"
#include "processing/bitmap_convert.h"
#include "processing/indexed_convert.h"

namespace {

using namespace quill;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so the printed step times do not jump when the system clock is set.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The PCX writer works through a CodecJob holding the stream and the image. The write counts as
// done only when the job's result code succeeds and the stream shows no error, and the stream is
// closed before its error flag is read.
bool writePcx(const char* path, std::shared_ptr<const RasterImage> image)
{
    FileStream stream;
    if (!stream.open(path, FileStream::Mode::Write))
        return false;
    CodecJob job;
    job.stream = &stream;
    job.image = std::move(image);
    WritePcx(job);
    stream.close();
    return succeeded(job.resultCode) && !stream.hasError();
}

// Turns the mode word into conversion options. An unknown mode returns null, just as a failed
// conversion does, so main reports both with the same message.
std::unique_ptr<RasterImage> convert(const RasterImage& image, const std::string& mode, int colors)
{
    ResultCode code = ResultCode::Ok;
    IndexedOptions options;
    if (mode == "adaptive") {
        options.palette = PaletteKind::Adaptive;
        // COLORS from the command line, or 256 when it is absent.
        options.colorCount = colors;
        options.dither = DitherKind::Diffusion;
        return ConvertToIndexedWith(image, options, {}, code);
    }
    if (mode == "web-pattern") {
        options.palette = PaletteKind::Web;
        // The web palette always uses 216 colours, whatever COLORS says.
        options.colorCount = 216;
        options.dither = DitherKind::Pattern;
        return ConvertToIndexedWith(image, options, {}, code);
    }
    if (mode == "bitmap-diffusion")
        return ConvertToBitmap(image, BitmapMethod::ErrorDiffusion, 128, code);
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // Width and height go through atoi, so non-numbers become 0. The exit code is 1 when no image
    // is made or the PPM cannot be written.
    if (argc >= 5 && std::strcmp(argv[1], "--make-photo") == 0) {
        auto photo = bench::makePhotoImage(std::atoi(argv[3]), std::atoi(argv[4]));
        return photo && bench::writePpm(argv[2], *photo) ? 0 : 1;
    }
    // Misuse exits with 2, which keeps it apart from a failed read, conversion or write (1).
    if (argc < 4) {
        std::fputs("usage: colour_convert IN.ppm OUT.pcx|OUT.ppm adaptive [COLORS] | web-pattern | bitmap-diffusion\n"
                   "       colour_convert --make-photo OUT.ppm WIDTH HEIGHT\n",
                   stderr);
        return 2;
    }
    // The clock restarts before each step, so read, convert and write are timed separately.
    auto start = Clock::now();
    auto image = bench::readPpm(argv[1]);
    if (!image) {
        std::fprintf(stderr, "colour_convert: cannot read %s\n", argv[1]);
        return 1;
    }
    std::fprintf(stderr, "read %.3f s\n", secondsSince(start));
    start = Clock::now();
    // Held as shared_ptr to const because writePcx moves it into the CodecJob's image; the
    // returned unique_ptr converts to it.
    std::shared_ptr<const RasterImage> result = convert(*image, argv[3], argc > 4 ? std::atoi(argv[4]) : 256);
    if (!result) {
        std::fprintf(stderr, "colour_convert: conversion '%s' failed\n", argv[3]);
        return 1;
    }
    std::fprintf(stderr, "convert %.3f s\n", secondsSince(start));
    // Frees the source image before the write step, so it is not held in memory while the output
    // is written.
    image.reset();
    start = Clock::now();
    const std::string out = argv[2];
    // Picks the writer by suffix: only a name longer than four characters ending in exactly ".ppm"
    // (case-sensitive) gets PPM. Anything else, such as "a.PPM" or "a.pcx", is written as PCX.
    const bool written = out.size() > 4 && out.compare(out.size() - 4, 4, ".ppm") == 0
                             ? bench::writePpm(argv[2], *result)
                             : writePcx(argv[2], result);
    std::fprintf(stderr, "write %.3f s\n", secondsSince(start));
    return written ? 0 : 1;
}
