// Calling a codec directly in tests: read a file or bytes through a FileStream
// (optionally with a tiny buffer), and write an image to a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "formats/codec_job.h"
#include "formats/image_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/peers.h"

namespace quill::testing {

// Buffer sizes every reader test runs with: the codec's own (0), and a tiny
// one whose refills land inside headers and runs.
inline constexpr int kReadBufferSizes[] = {0, 3};

struct ReadResult {
    ResultCode code = ResultCode::Ok;
    ImageRef image;
    std::string cause = {}; // the reader's resultCause
};

inline ReadResult readBytesWith(CodecFunction reader, const std::vector<uint8_t>& bytes, int bufferSize = 0,
                                Callbacks callbacks = {}, PixelBudget budget = {})
{
    FileStream stream;
    stream.openMemory(bytes.data(), bytes.size());
    if (bufferSize)
        stream.startBuffering(bufferSize);
    CodecJob job;
    job.stream = &stream;
    job.callbacks = std::move(callbacks);
    job.budget = budget;
    reader(job);
    return {job.resultCode, job.image, job.resultCause};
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
    return {job.resultCode, job.image, job.resultCause};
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

// Saves one image under a name and opens it again through the format access
// layer, as a document would; `opened` receives the image of frame 0.
inline ResultCode saveAndOpen(const std::filesystem::path& path, const RasterImage& image, ImageRef& opened)
{
    ImageFileRequest save;
    save.fileName = path;
    save.screenWidth = int16_t(image.width());
    save.screenHeight = int16_t(image.height());
    save.frames.resize(1);
    save.frames[0].image = std::make_shared<RasterImage>(image);
    if (const ResultCode saved = writeImageFile(save, OverwriteMode::Replace); !succeeded(saved))
        return saved;
    ImageFileRequest open;
    open.fileName = path;
    const ResultCode read = readImageFile(open);
    if (succeeded(read))
        opened = open.frames.at(0).image;
    return read;
}

// Runs another program's converter on `input`: one that writes to standard
// output ("ppmtopcx in.ppm > out"), or one that takes both names
// ("convert in.ppm [options] out"). Returns its exit status.
inline int convertWithPeer(std::vector<std::string> command, const std::filesystem::path& input,
                           const std::filesystem::path& output, bool toStdout)
{
    if (toStdout) {
        command.push_back(input.string());
        return runTool(command, nullptr, {}, output);
    }
    command.insert(command.begin() + 1, input.string());
    command.push_back(output.string());
    return runTool(command);
}

// Bytes as "0A 05 01 " for readable failures.
inline std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t v : bytes)
        s += {digits[v >> 4], digits[v & 15], ' '};
    return s;
}

} // namespace quill::testing
