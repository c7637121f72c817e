#include "formats/image_file.h"

#include <cstring>
#include <new>

#include "core/file_stream.h"
#include "core/host.h"
#include "formats/atomic_file.h"
#include "formats/codec_job.h"
#include "formats/file_dialog.h"
#include "formats/file_names.h"
#include "formats/frame_output.h"
#include "formats/save_layout.h"

namespace quill {

namespace {

bool openForReading(FileStream& stream, const std::filesystem::path& path)
{
    if (stream.open(path, FileStream::Mode::Read))
        return true;
    postMessage(Severity::Error, "Cannot open \"" + path.string() + "\": " + std::strerror(errno) + ".");
    return false;
}

// Runs the writer into a temporary file that then takes the target's name
// (replacing a file of that name only when asked to).
ResultCode writeOneFile(const std::filesystem::path& target, CodecFunction writer, CodecJob& job,
                        bool replaceExisting)
{
    AtomicFileWriter file;
    if (const ResultCode opened = file.open(target); !succeeded(opened))
        return opened;
    job.stream = &file.stream();
    job.resultCode = ResultCode::Ok;
    writer(job);
    job.stream = nullptr;
    if (!succeeded(job.resultCode))
        return job.resultCode; // the temporary file goes with `file`
    return file.commit(replaceExisting);
}

} // namespace

std::optional<std::filesystem::path> targetFileName(const std::filesystem::path& requested, bool severalFiles,
                                                    size_t f, OverwriteMode mode, const NameTest& taken)
{
    std::filesystem::path target = severalFiles && f > 0 ? numberedFileName(requested, int(f)) : requested;
    if (!taken(target) || mode == OverwriteMode::Replace)
        return target;
    if (mode == OverwriteMode::NewName)
        return unusedFileName(target, taken);
    return std::nullopt;
}

int countImagesInFile(const std::filesystem::path& path)
{
    const FormatInfo& info = formatInfo(formatFromName(path));
    if (!info.reader)
        return 0;
    if (!info.counter)
        return 1;
    FileStream stream;
    if (!stream.open(path, FileStream::Mode::Read))
        return 0;
    return info.counter(stream);
}

ResultCode readImageFile(ImageFileRequest& request)
{
    request.frames.clear();
    if (!chooseImageFileIfEmpty(request.fileName, true))
        return ResultCode::Aborted;
    if (request.callbacks.aborted())
        return ResultCode::Aborted;

    const FormatInfo& info = formatInfo(formatFromName(request.fileName));
    if (!info.reader)
        return ResultCode::Format;
    FileStream stream;
    if (!openForReading(stream, request.fileName))
        return ResultCode::Reported;

    CodecJob job;
    job.stream = &stream;
    job.callbacks = request.callbacks;
    job.budget.limit = currentHost().pixelLimitPerFile();
    int count = 1;
    if (info.counter) {
        count = info.counter(stream);
        if (count <= 0)
            return ResultCode::Corrupt;
        stream.seek(0, FileStream::Origin::Start);
        stream.clearEnd();
    }
    try {
        job.frames = makeFrames(size_t(count));
    } catch (const std::bad_alloc&) {
        return ResultCode::Memory;
    }
    info.reader(job);
    stream.close();
    if (!succeeded(job.resultCode))
        return job.resultCode;

    if (info.counter) {
        request.frames = std::move(job.frames);
        request.screenWidth = job.screenWidth;
        request.screenHeight = job.screenHeight;
        request.loopCount = job.loopCount;
    } else {
        if (!job.image)
            return ResultCode::Internal;
        request.frames = makeFrames(1);
        request.frames[0].image = job.image;
        request.screenWidth = int16_t(job.image->width());
        request.screenHeight = int16_t(job.image->height());
        request.loopCount = 0;
    }
    return ResultCode::Ok;
}

ResultCode writeImageFile(ImageFileRequest& request, OverwriteMode mode)
{
    request.written.clear();
    if (request.frames.empty())
        return ResultCode::Internal;
    if (!chooseImageFileIfEmpty(request.fileName, false))
        return ResultCode::Aborted;
    if (request.callbacks.aborted())
        return ResultCode::Aborted;

    const FormatCode format = formatFromName(request.fileName);
    const FormatInfo& info = formatInfo(format);
    if (!info.writer)
        return ResultCode::Format;
    FileLayout layout;
    GifExportOptions gifOptions;
    if (const ResultCode chosen = chooseFileLayout(format, layout, gifOptions); !succeeded(chosen))
        return chosen;

    const bool oneFile = layout == FileLayout::AllFramesInOneFile;
    const size_t fileCount = oneFile ? 1 : request.frames.size();
    // Names decided for another layout (the options changed since) are not used.
    const bool planned = !request.targets.empty() && request.targets.size() == fileCount;
    for (size_t f = 0; f < fileCount; ++f) {
        const auto target =
            planned ? (mode == OverwriteMode::Replace || !nameIsTaken(request.targets[f])
                           ? std::optional(request.targets[f])
                           : std::nullopt)
                    : targetFileName(request.fileName, fileCount > 1, f, mode, nameIsTaken);
        if (!target)
            return ResultCode::Exists;

        CodecJob job;
        job.callbacks = request.callbacks;
        job.gifOptions = &gifOptions;
        if (!oneFile) {
            FrameOutput output;
            if (const ResultCode prepared =
                    prepareFrameOutput(request.frames[f], request.screenWidth, request.screenHeight, output);
                !succeeded(prepared))
                return prepared;
            if (!output.image)
                continue; // nothing of this frame lies on the screen
            job.image = std::move(output.image);
            job.onlyFrame = int(f);
        }
        if (info.counter) {
            job.image.reset();
            job.screenWidth = request.screenWidth;
            job.screenHeight = request.screenHeight;
            job.frames = request.frames;
            job.loopCount = request.loopCount;
        }
        if (const ResultCode written = writeOneFile(*target, info.writer, job, mode == OverwriteMode::Replace);
            !succeeded(written))
            return written;
        request.written.push_back(*target);
    }
    return ResultCode::Ok;
}

} // namespace quill
