// FileStream: the buffered byte stream under every reader and writer.
//
// Codecs never touch files any other way. 16/32-bit reads and writes are
// little-endian; big-endian formats swap values themselves. Reads past the
// end give 0 and set isAtEnd(). The stream remembers the first write, flush or
// seek failure (including a short write on a full disk), so that a save can
// fail instead of reporting a truncated file as written.
//
// The byte calls have an inline fast path on the buffer: run-length and LZW
// codecs call them per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "core/mapped_file.h"

struct iovec; // <sys/uio.h>

namespace quill {

class FileStream {
public:
    enum class Mode { Closed = 0, Read = 1, Write = 2 };
    enum class Origin { Start = 1, Current = 2, End = 3 };
    static constexpr int kDefaultBufferSize = 10240;
    // What the codecs ask for: large enough that reading or writing a big
    // picture takes few system calls, small enough to stay in the cache.
    static constexpr int kBulkBufferSize = 256 * 1024;
    static constexpr int kMinBufferSize = 512;
    static constexpr int64_t kMapThreshold = int64_t(1) << 20;

    FileStream() = default;
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Read opens an existing file (and tells the system it is read from start
    // to end); write creates or truncates one.
    bool open(const std::filesystem::path& path, Mode mode);
    // Reads from memory as if it were a file (the caller keeps the bytes alive).
    bool openMemory(const void* data, size_t size);
    // Flushes pending writes and closes. The buffer stays allocated.
    void close();
    Mode mode() const { return mode_; }
    bool isOpen() const { return mode_ != Mode::Closed; }

    // Allocates the buffer: the requested size, else 512 bytes less at a time
    // down to 512; without memory for even that the stream stays unbuffered.
    void startBuffering(int requestedSize = kDefaultBufferSize);
    void endBuffering();
    int bufferSize() const { return bufferSize_; }

    uint8_t readByte()
    {
        if (readPtr_ < readEnd_)
            return *readPtr_++;
        return readByteSlow();
    }
    uint16_t read16();
    uint32_t read32();
    // Copies up to count bytes; fewer only at the end of the file.
    size_t read(void* destination, size_t count);
    // The unread bytes already fetched, after a refill when there were none:
    // empty at the end of the data (which sets isAtEnd()) or without a
    // buffer. Decoders that look at every byte work on them in place and
    // then consume() what they used.
    std::span<const uint8_t> bufferedBytes()
    {
        if (readPtr_ == readEnd_ && !refill())
            return {};
        return {readPtr_, size_t(readEnd_ - readPtr_)};
    }
    void consume(size_t count) { readPtr_ += count; } // at most bufferedBytes().size()
    // True for a stream over memory or over a mapped file (files of
    // kMapThreshold bytes or more): its bytes can be looked at in place.
    bool readsInPlace() const { return memory_ != nullptr && mode_ == Mode::Read; }
    // With readsInPlace(): up to count bytes at the position, consumed as by
    // read() but not copied; valid until the stream is closed. Fewer than
    // count only at the end (which sets isAtEnd()). Empty otherwise.
    std::span<const uint8_t> view(size_t count);

    void writeByte(uint8_t value)
    {
        if (writePtr_ < writeEnd_)
            *writePtr_++ = value;
        else
            writeRaw(&value, 1);
    }
    void write16(uint16_t value);
    void write32(uint32_t value);
    void write(const void* source, size_t count);
    // Writes `count` pieces of pieceBytes each, in order, from wherever they
    // are, without copying them (a few system calls for any number).
    void writeGathered(const uint8_t* const* pieces, size_t count, size_t pieceBytes);

    // Returns the new absolute position, or -1 when the seek failed. In read
    // mode the unread buffered bytes are accounted for, so seek(0, Current)
    // tells the logical position. Origin 0 is accepted as Start.
    int64_t seek(int64_t offset, Origin origin);
    int64_t position() { return seek(0, Origin::Current); }
    // Size of the underlying file in bytes (-1 when closed).
    int64_t length();

    // Also true once a mapped file was cut short by another program while
    // it was read (the missing bytes read as zeros).
    bool isAtEnd() const { return atEnd_ || (mapping_ && mapping_->wasCut()); }
    // Whether a mapped file was cut short by another program while it was
    // read (what was read from then on is not the file's), or is shorter now
    // than when it was opened. One system call: ask once, when done.
    bool wasCut() const;
    void clearEnd() { atEnd_ = false; }

    // Write mode: pushes the buffer and the file's data to the disk.
    bool flushToDisk();
    // The first system error (errno value) met while writing, flushing or
    // seeking; 0 when everything succeeded.
    int error() const { return error_; }
    bool hasError() const { return error_ != 0; }

private:
    static bool truncateIfNotEmpty(int fd);
    void mapLargeFile();
    uint8_t readByteSlow();
    bool refill();
    void resetBufferPointers();
    // Read mode: nothing fetched is held any more (after reading or looking
    // past the buffer, or a seek outside it).
    void forgetFetched() { readPtr_ = readEnd_ = fetchStart_ = buffer_.get(); }
    void flushBuffer();
    void writeRaw(const void* source, size_t count);
    size_t readFromFile(void* destination, size_t count);
    size_t writeToFile(const void* source, size_t count, const void* more = nullptr, size_t moreCount = 0);
    size_t writePieces(::iovec* pieces, int count);
    int64_t seekFile(int64_t offset, int whence);
    void recordError(int err);

    int fd_ = -1;
    Mode mode_ = Mode::Closed;
    // Read mode: the position of the file (or memory) behind the buffer, so
    // that a seek landing inside the buffered bytes needs no system call.
    int64_t filePos_ = 0;
    bool atEnd_ = false;
    int error_ = 0;

    // Memory-backed reading.
    const uint8_t* memory_ = nullptr;
    size_t memorySize_ = 0;
    size_t memoryPos_ = 0;
    std::unique_ptr<MappedFile> mapping_; // behind memory_ for a large file

    std::unique_ptr<uint8_t[]> buffer_;
    int bufferSize_ = 0;
    // Read mode: [readPtr_, readEnd_) is unread. Write mode: [buffer, writePtr_)
    // is pending and writeEnd_ marks the buffer's end.
    const uint8_t* readPtr_ = nullptr;
    const uint8_t* readEnd_ = nullptr;
    const uint8_t* fetchStart_ = nullptr; // read mode: where the last fetched bytes begin
    uint8_t* writePtr_ = nullptr;
    uint8_t* writeEnd_ = nullptr;
};

} // namespace quill
