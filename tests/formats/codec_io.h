// Calling a codec directly in tests: read a file or bytes through a FileStream
// (optionally with a tiny buffer), write an image to a file, and slurp files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/file_stream.h"
#include "formats/codec_job.h"

namespace quill::testing {

// Buffer sizes every reader test runs with: the codec's own (0), and a tiny
// one whose refills land inside headers and runs.
inline constexpr int kReadBufferSizes[] = {0, 3};

struct ReadResult {
    ResultCode code = ResultCode::Ok;
    ImageRef image;
};

inline ReadResult readBytesWith(CodecFunction reader, const std::vector<uint8_t>& bytes, int bufferSize = 0,
                                Callbacks callbacks = {}, uint64_t pixelLimit = kDefaultPixelLimit)
{
    FileStream stream;
    stream.openMemory(bytes.data(), bytes.size());
    if (bufferSize)
        stream.startBuffering(bufferSize);
    CodecJob job;
    job.stream = &stream;
    job.callbacks = std::move(callbacks);
    job.budget.limit = pixelLimit;
    reader(job);
    return {job.resultCode, job.image};
}

inline ReadResult readFileWith(CodecFunction reader, const std::filesystem::path& path, int bufferSize = 0)
{
    FileStream stream;
    if (!stream.open(path, FileStream::Mode::Read))
        return {ResultCode::Corrupt, nullptr};
    if (bufferSize)
        stream.startBuffering(bufferSize);
    CodecJob job;
    job.stream = &stream;
    reader(job);
    return {job.resultCode, job.image};
}

inline ResultCode writeFileWith(CodecFunction writer, const RasterImage& image, const std::filesystem::path& path,
                                Callbacks callbacks = {})
{
    FileStream stream;
    if (!stream.open(path, FileStream::Mode::Write))
        return ResultCode::Internal;
    CodecJob job;
    job.stream = &stream;
    job.callbacks = std::move(callbacks);
    job.image = std::make_shared<RasterImage>(image);
    writer(job);
    stream.close();
    return stream.hasError() ? ResultCode::Unknown : job.resultCode;
}

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void saveBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace quill::testing
