/*
 * Reads and writes image files through per-format codec functions taken from a format table.
 * readImageFile chooses the format by content signature, else by name. It counts frames for
 * formats with a counter, runs the reader on a CodecJob and turns the result into frames.
 * writeImageFile chooses the format by name, asks for a layout and options, and writes one file or
 * one per frame, each through a temporary file committed under its target name.
 * convertImageFileByRows streams bands of rows from a row reader to a row writer. Both read paths
 * report a stream cut while reading as corrupt.
 */
#include "formats/image_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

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

// A large file is read through a mapping; another program truncating it then
// leaves zeros where its bytes were, which must not pass for the picture.
constexpr std::string_view kCutWhileRead = "The file was cut short by another program while it was read.";

bool openForReading(FileStream& stream, const std::filesystem::path& path)
{
    if (stream.open(path, FileStream::Mode::Read))
        return true;
    // The message carries the system's error text for the failed open, and the Reported result
    // tells the caller it has already been posted.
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
    // The stream belongs to `file`, which ends with this function, so the job holds the pointer
    // only while the writer runs.
    job.stream = &file.stream();
    job.resultCode = ResultCode::Ok;
    writer(job);
    job.stream = nullptr;
    if (!succeeded(job.resultCode))
        return job.resultCode; // the temporary file goes with `file`
    // Commits only after the writer succeeded; replaceExisting decides whether a file already at
    // the target is overwritten.
    return file.commit(replaceExisting);
}

// The format a file is read as: its content's where a signature matches, else
// its name's. The stream is left at its start.
FormatCode formatToRead(FileStream& stream, const std::filesystem::path& path)
{
    uint8_t head[kSignatureBytes];
    const size_t got = stream.read(head, sizeof head);
    // A file shorter than the signature hits its end during the read, so the end flag is cleared
    // as well as the position reset; only the `got` bytes are examined.
    stream.seek(0, FileStream::Origin::Start);
    stream.clearEnd();
    const FormatCode byContent = formatFromContent(head, got);
    return byContent != FormatCode::Unknown ? byContent : formatFromName(path);
}

// The Note when the content overrules the name.
void noteFormatByContent(const std::filesystem::path& path, FormatCode read)
{
    const FormatCode byName = formatFromName(path);
    // No note when name and content agree. Otherwise the note says either that the name gives no
    // format or which format the name wrongly gave.
    if (byName == read)
        return;
    const std::string file = '"' + path.filename().string() + '"';
    postMessage(Severity::Note, byName == FormatCode::Unknown
                                    ? file + " names no format: read as " + formatName(read) +
                                          ", the format of its content."
                                    : file + " holds a " + formatName(read) + " picture, not " + formatName(byName) +
                                          ": read as " + formatName(read) + ".");
}

// The cause of a failed read: the codec's, else the pixel budget's refusal
// (with the host's advice on raising the limit).
std::string causeOfFailure(const CodecJob& job)
{
    // The codec's own cause wins. The budget's refusal is used only for a Memory result with no
    // cause, and the host's advice is appended only when the limit itself was exceeded.
    if (!job.resultCause.empty() || job.resultCode != ResultCode::Memory || job.budget.refusal.empty())
        return job.resultCause;
    std::string cause = job.budget.refusal;
    if (const std::string advice = currentHost().pixelLimitAdvice(); job.budget.overLimit && !advice.empty())
        cause += " " + advice;
    return cause;
}

} // namespace

std::optional<std::filesystem::path> targetFileName(const std::filesystem::path& requested, bool severalFiles,
                                                    size_t f, OverwriteMode mode, const NameTest& taken)
{
    // The first file keeps the requested name and later ones are numbered. A taken name is kept
    // under Replace, swapped for an unused one under NewName, and otherwise yields nullopt.
    std::filesystem::path target = severalFiles && f > 0 ? numberedFileName(requested, int(f)) : requested;
    if (!taken(target) || mode == OverwriteMode::Replace)
        return target;
    if (mode == OverwriteMode::NewName)
        return unusedFileName(target, taken);
    return std::nullopt;
}

int countImagesInFile(const std::filesystem::path& path)
{
    FileStream stream;
    if (!stream.open(path, FileStream::Mode::Read))
        return 0;
    const FormatInfo& info = formatInfo(formatToRead(stream, path));
    if (!info.reader)
        return 0;
    // Formats without a counter hold one image; an unopenable file or unreadable format counts 0.
    return info.counter ? info.counter(stream) : 1;
}

ResultCode readImageFile(ImageFileRequest& request)
{
    request.frames.clear();
    request.format = FormatCode::Unknown;
    request.failureCause.clear();
    if (!chooseImageFileIfEmpty(request.fileName, true))
        return ResultCode::Aborted;
    if (request.callbacks.aborted())
        return ResultCode::Aborted;

    FileStream stream;
    if (!openForReading(stream, request.fileName))
        return ResultCode::Reported;
    const FormatInfo& info = formatInfo(formatToRead(stream, request.fileName));
    if (!info.reader) {
        request.failureCause = "Its content is none of the formats read, nor does its name say one.";
        return ResultCode::Format;
    }
    noteFormatByContent(request.fileName, info.code);

    CodecJob job;
    job.stream = &stream;
    job.callbacks = request.callbacks;
    job.budget.limit = currentHost().pixelLimitPerFile();
    int count = 1;
    // Counting reads the stream, so it is rewound and its end flag cleared before the reader
    // starts. A count of 0 or less is reported as corrupt.
    if (info.counter) {
        count = info.counter(stream);
        if (count <= 0) {
            request.failureCause = "It holds no complete image.";
            return ResultCode::Corrupt;
        }
        stream.seek(0, FileStream::Origin::Start);
        stream.clearEnd();
    }
    try {
        // makeFrames can throw bad_alloc, which becomes a Memory result.
        job.frames = makeFrames(size_t(count));
    } catch (const std::bad_alloc&) {
        return ResultCode::Memory;
    }
    info.reader(job);
    // A reader can succeed on the zeros a truncated mapping leaves, so truncation is checked after
    // reading.
    if (succeeded(job.resultCode) && stream.wasCut()) {
        job.resultCode = ResultCode::Corrupt;
        job.resultCause = std::string(kCutWhileRead);
    }
    stream.close();
    if (!succeeded(job.resultCode)) {
        request.failureCause = causeOfFailure(job);
        return job.resultCode;
    }
    request.format = info.code;

    // Counted formats return frames, screen size and loop count in the job. Single-image formats
    // return only job.image, which is wrapped in one frame with the screen set to its size and a
    // loop count of 0.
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
    request.failureCause.clear();
    // Writing needs at least one frame.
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
    SaveOptions options;
    if (const ResultCode chosen = chooseFileLayout(format, layout, options); !succeeded(chosen))
        return chosen;

    const bool oneFile = layout == FileLayout::AllFramesInOneFile;
    const size_t fileCount = oneFile ? 1 : request.frames.size();
    // Names decided for another layout (the options changed since) are not used.
    const bool planned = !request.targets.empty() && request.targets.size() == fileCount;
    for (size_t f = 0; f < fileCount; ++f) {
        // Planned names are never renamed: under any mode but Replace, a taken planned name yields
        // nullopt.
        const auto target =
            planned ? (mode == OverwriteMode::Replace || !nameIsTaken(request.targets[f])
                           ? std::optional(request.targets[f])
                           : std::nullopt)
                    : targetFileName(request.fileName, fileCount > 1, f, mode, nameIsTaken);
        if (!target)
            return ResultCode::Exists;

        CodecJob job;
        job.callbacks = request.callbacks;
        job.gifOptions = &options.gif;
        job.pngOptions = &options.png;
        if (!oneFile) {
            FrameOutput output;
            if (const ResultCode prepared =
                    prepareFrameOutput(request.frames[f], request.screenWidth, request.screenHeight, output);
                !succeeded(prepared))
                return prepared;
            // Such a frame produces no file and no entry in request.written.
            if (!output.image)
                continue; // nothing of this frame lies on the screen
            job.image = std::move(output.image);
            job.onlyFrame = int(f);
        }
        // Counted formats also receive every frame, the screen size and the loop count in both
        // layouts, alongside onlyFrame when writing per frame.
        if (info.counter) {
            job.screenWidth = request.screenWidth;
            job.screenHeight = request.screenHeight;
            job.frames = request.frames;
            job.loopCount = request.loopCount;
        }
        if (const ResultCode written = writeOneFile(*target, info.writer, job, mode == OverwriteMode::Replace);
            !succeeded(written)) {
            request.failureCause = job.resultCause;
            return written;
        }
        request.written.push_back(*target);
    }
    return ResultCode::Ok;
}

std::optional<RowConversion> convertImageFileByRows(const std::filesystem::path& input,
                                                    const std::filesystem::path& output, OverwriteMode mode,
                                                    const Callbacks& callbacks)
{
    FileStream stream;
    // nullopt is returned when a name is empty, the input cannot be opened, or either format lacks
    // a row function.
    if (input.empty() || output.empty() || !stream.open(input, FileStream::Mode::Read))
        return std::nullopt;
    const FormatInfo& from = formatInfo(formatToRead(stream, input));
    const FormatInfo& to = formatInfo(formatFromName(output));
    if (!from.rowReader || !to.rowWriter)
        return std::nullopt;

    CodecJob readJob;
    readJob.stream = &stream;
    readJob.callbacks = callbacks;
    readJob.budget.limit = currentHost().pixelLimitPerFile();
    std::unique_ptr<RowReader> reader;
    try {
        reader = from.rowReader(readJob);
    } catch (...) {
        return std::nullopt; // reading the whole file says what is wrong with it
    }
    if (!reader)
        return std::nullopt;

    const auto target = targetFileName(output, false, 0, mode, nameIsTaken);
    // The middle field of RowConversion is the `reading` flag: true only when the failure came
    // from a reader call.
    if (!target)
        return RowConversion{ResultCode::Exists, false, {}};
    AtomicFileWriter file;
    if (const ResultCode opened = file.open(*target); !succeeded(opened))
        return RowConversion{opened, false, {}};
    CodecJob writeJob;
    writeJob.stream = &file.stream();
    bool reading = false;
    // A cut during reading is reported as a read-side failure with the cut message.
    const RowConversion cutWhileRead{ResultCode::Corrupt, true, std::string(kCutWhileRead)};
    try {
        std::unique_ptr<RowWriter> writer = to.rowWriter(writeJob, reader->picture());
        if (!writer)
            return std::nullopt;
        // Rows pass in BGR order only for 24-bit pictures, and only when the reader offers them
        // and the writer accepts them.
        if (reader->picture().bitsPerPixel == 24 && reader->bgrRowsAvailable() && writer->takeBgrRows())
            reader->giveBgrRows();
        noteFormatByContent(input, from.code);
        // Bands of about 512 KB: small enough to stay in the cache between
        // decoding and writing, and larger than a codec's stream buffer, so
        // that uncompressed rows are read and written without a copy. Rows
        // that lie in a large file as they are handed over go to the writer
        // from there and need no band at all.
        const RowPicture& picture = reader->picture();
        const size_t rowBytes = size_t(picture.rowBytes());
        // Example: 3000-byte rows give 524288 / 3000 = 174 rows per band; a row over 512 KB gives
        // bands of one row; a short picture gives one band of its full height.
        const int bandRows = int(std::clamp<size_t>((size_t(512) << 10) / rowBytes, 1, size_t(picture.height)));
        std::vector<const uint8_t*> inPlace(static_cast<size_t>(bandRows));
        std::vector<uint8_t> band;
        for (int y = 0; y < picture.height; y += bandRows) {
            const int rows = std::min(bandRows, picture.height - y);
            reading = true;
            // When the reader can point at rows lying in the file, the writer gets that pointer
            // list and no copy is made.
            if (reader->rowsInPlace(inPlace.data(), rows)) {
                reading = false;
                writer->writeRowList(inPlace.data(), rows, rowBytes);
                continue;
            }
            // The band is sized for a full bandRows even for a shorter last band, so after the
            // first pass the resize does nothing.
            band.resize(size_t(bandRows) * rowBytes);
            reader->readRows(band.data(), rows);
            reading = false;
            writer->writeRows(band.data(), rows);
        }
        writer->finish();
    } catch (const ErrorCode& e) {
        // Zeros left by a truncated file can make a codec throw, so truncation is reported in
        // place of the codec's error.
        if (stream.wasCut())
            return cutWhileRead;
        return RowConversion{e.code, reading, e.cause};
    } catch (const std::bad_alloc&) {
        return RowConversion{ResultCode::Memory, reading, {}};
    }
    if (stream.wasCut()) // also where writing straight from the file failed
        return cutWhileRead;
    // Committed only after every row was written and the input was not cut; a commit failure is
    // not counted as reading.
    return RowConversion{file.commit(mode == OverwriteMode::Replace), false, {}};
}

} // namespace quill
