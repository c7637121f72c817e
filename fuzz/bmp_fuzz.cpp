// Feeds arbitrary bytes to the bitmap reader, both as a file and as a packed
// bitmap. Whatever it reads must survive a packed-bitmap round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/file_stream.h"
#include "core/host.h"
#include "formats/bmp/bmp_codec.h"

namespace {

bool sameImage(const quill::RasterImage& a, const quill::RasterImage& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.bitsPerPixel() != b.bitsPerPixel())
        return false;
    quill::ConstImageLock la(a), lb(b);
    if (std::memcmp(la.pixels(), lb.pixels(), a.pixelBytes()) != 0)
        return false;
    return a.paletteSize() == 0 ||
           std::memcmp(la.palette(), lb.palette(), size_t(a.paletteSize()) * sizeof(quill::PaletteEntry)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Small pictures keep each run fast and far below the fuzzer's memory limit.
    static quill::HeadlessHost host;
    host.setPixelLimitPerFile(4u << 20);
    quill::setCurrentHost(&host);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quill::FileStream stream;
    stream.openMemory(data, size);
    quill::CodecJob job;
    job.stream = &stream;
    job.budget.limit = quill::currentHost().pixelLimitPerFile();
    quill::readBmp(job);
    if ((job.image != nullptr) != quill::succeeded(job.resultCode))
        __builtin_trap();
    if (job.image) {
        const std::vector<uint8_t> dib = quill::imageToPackedDib(*job.image);
        const auto back = quill::packedDibToImage(dib.data(), dib.size());
        if (!back || !sameImage(*back, *job.image))
            __builtin_trap();
    }
    quill::packedDibToImage(data, size);
    return 0;
}
