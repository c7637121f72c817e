// Running one codec entry point on a file or on bytes, as the access layer
// would: a FileStream, a CodecJob, and optionally a tiny read buffer so that
// refills land inside headers and codes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "formats/codec_job.h"

namespace quill::testing {

// Buffer sizes each reader runs with: none set by the caller (the codec picks
// its own), and 3 bytes.
inline constexpr int kReadBufferSizes[] = {0, 3};

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct ReadOutcome {
    ResultCode code = ResultCode::Ok;
    ImageRef image;
};

inline ReadOutcome readWith(CodecFunction reader, const std::vector<uint8_t>& bytes, int bufferSize = 0,
                            Callbacks callbacks = {}, PixelBudget budget = {})
{
    FileStream stream;
    stream.openMemory(bytes.data(), bytes.size());
    if (bufferSize > 0)
        stream.startBuffering(bufferSize);
    CodecJob job;
    job.stream = &stream;
    job.callbacks = std::move(callbacks);
    job.budget = budget;
    reader(job);
    return {job.resultCode, job.image};
}

inline ReadOutcome readFileWith(CodecFunction reader, const std::filesystem::path& path, int bufferSize = 0)
{
    return readWith(reader, fileBytes(path), bufferSize);
}

inline ResultCode writeWith(CodecFunction writer, const RasterImage& image, const std::filesystem::path& path,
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
    return job.resultCode;
}

} // namespace quill::testing
