/*
 * Implements the buffered stream over three kinds of source: a file descriptor, caller memory, or
 * a mapping of a large file that is read as memory. In memory-backed reading, refill() points the
 * read window straight into the bytes and copies nothing; in file reading it fills buffer_ through
 * read(). Writes collect in buffer_ and leave through writev(), and the first failure stays in
 * error_ for the whole life of the open file. filePos_ always follows the position of the source
 * behind the window, which lets seek() and view() work out the logical position as filePos_ or
 * memoryPos_ minus the unread bytes. The buffer outlives close(), so startBuffering() may come
 * before or after open().
 */
#include "core/file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "core/byte_order.h"

namespace quill {

FileStream::~FileStream()
{
    // close() first flushes pending writes, so endBuffering() afterwards sees Mode::Closed and
    // only frees the buffer.
    close();
    endBuffering();
}

bool FileStream::open(const std::filesystem::path& path, Mode mode)
{
    close();
    // O_CLOEXEC keeps the descriptor out of programs started with exec.
    int flags = O_CLOEXEC;
    if (mode == Mode::Read)
        flags |= O_RDONLY;
    else if (mode == Mode::Write)
        flags |= O_WRONLY | O_CREAT; // truncated below, only when it holds something
    else
        return false;
    int fd;
    // A signal that interrupts open() makes it fail with EINTR; the call is simply retried.
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    if (mode == Mode::Write && !truncateIfNotEmpty(fd)) {
        // close() may change errno, so the truncate failure's errno is saved and put back for the
        // caller.
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    if (mode == Mode::Read)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); // a hint: larger read-ahead
    // fd_ must be set before mapLargeFile(), which calls fstat() on it.
    fd_ = fd;
    if (mode == Mode::Read)
        mapLargeFile();
    mode_ = mode;
    filePos_ = 0;
    atEnd_ = false;
    error_ = 0;
    // This runs after mode_ is set because resetBufferPointers() reads mode_: only in write mode
    // does writeEnd_ open the inline write fast path.
    resetBufferPointers();
    return true;
}

// Large files are read through a mapping: no copy into the buffer, and
// decoders can work on the bytes in place (view()). Small ones are not worth
// the page-table work.
void FileStream::mapLargeFile()
{
    struct stat st {};
    // Pipes and devices are never mapped, and neither are regular files under kMapThreshold (1
    // MiB).
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kMapThreshold)
        return;
    mapping_ = MappedFile::map(fd_, size_t(st.st_size));
    if (!mapping_)
        return; // read the ordinary way
    // From here on readFromFile(), seekFile() and refill() take the memory branch, and fd_ stays
    // open only for fstat() in wasCut().
    memory_ = mapping_->data();
    memorySize_ = mapping_->size();
    memoryPos_ = 0;
}

bool FileStream::wasCut() const
{
    if (!mapping_)
        return false;
    if (mapping_->wasCut())
        return true;
    // The system copies out of a mapping (a write straight from it) report a
    // vanished page as an error, not a fault: look at the file itself too.
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && uint64_t(st.st_size) < uint64_t(mapping_->size());
}

// Truncating an empty file is not a no-op on every file system: ext4 then
// starts writing the new contents out when the file is closed (its guard for
// programs that rewrite a file without syncing it), which a safe save, whose
// temporary file is new and empty, would pay for on every large file.
bool FileStream::truncateIfNotEmpty(int fd)
{
    struct stat st {};
    // A failing fstat() makes open() fail; non-regular files such as FIFOs and devices are left as
    // they are.
    if (::fstat(fd, &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode) || st.st_size == 0)
        return true;
    int rc;
    do {
        rc = ::ftruncate(fd, 0);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool FileStream::openMemory(const void* data, size_t size)
{
    close();
    memory_ = static_cast<const uint8_t*>(data);
    // With null data the size is 0, so every read finds no bytes and sets the end flag; fd_ is -1
    // after close(), which also routes such a stream to the memory branches.
    memorySize_ = data ? size : 0;
    memoryPos_ = 0;
    filePos_ = 0;
    mode_ = Mode::Read;
    atEnd_ = false;
    error_ = 0;
    resetBufferPointers();
    return true;
}

void FileStream::close()
{
    if (mode_ == Mode::Write)
        flushBuffer();
    // A close() error is recorded only when writing, since it can be the only report that written
    // data did not reach the file.
    if (fd_ >= 0 && ::close(fd_) != 0 && mode_ == Mode::Write)
        recordError(errno);
    fd_ = -1;
    // Spans handed out by view() point into this mapping and become invalid here.
    mapping_.reset();
    memory_ = nullptr;
    memorySize_ = memoryPos_ = 0;
    mode_ = Mode::Closed;
    // buffer_ stays allocated; the pointers go back to its start with an empty write window
    // because mode_ is now Closed.
    resetBufferPointers();
}

void FileStream::startBuffering(int requestedSize)
{
    endBuffering();
    // Example: a request of 1300 tries 1300, then 788, then 512, and gives up after 512 fails; a
    // request of 0 or less asks for a single byte.
    int size = std::max(requestedSize, 1);
    for (;;) {
        buffer_.reset(new (std::nothrow) uint8_t[size_t(size)]); // never read before it is filled
        if (buffer_ || size <= kMinBufferSize)
            break;
        size = std::max(size - 512, kMinBufferSize);
    }
    if (!buffer_)
        return; // unbuffered: every operation goes straight to the file
    bufferSize_ = size;
    resetBufferPointers();
}

void FileStream::resetBufferPointers()
{
    uint8_t* start = buffer_.get();
    readPtr_ = readEnd_ = fetchStart_ = start;
    writePtr_ = start;
    writeEnd_ = (start && mode_ == Mode::Write) ? start + bufferSize_ : start;
}

void FileStream::endBuffering()
{
    if (mode_ == Mode::Write)
        flushBuffer();
    else if (mode_ == Mode::Read && readPtr_ < readEnd_)
        seekFile(-(readEnd_ - readPtr_), SEEK_CUR); // give back what was fetched but not read
    buffer_.reset();
    bufferSize_ = 0;
    readPtr_ = readEnd_ = fetchStart_ = nullptr;
    writePtr_ = writeEnd_ = nullptr;
}

void FileStream::recordError(int err)
{
    // Only the first error is kept; an errno of 0 becomes EIO so that a failure is never stored as
    // success.
    if (error_ == 0)
        error_ = err ? err : EIO;
}

size_t FileStream::readFromFile(void* destination, size_t count)
{
    if (memory_ || (mode_ == Mode::Read && fd_ < 0)) {
        const size_t n = memoryPos_ < memorySize_ ? std::min(count, memorySize_ - memoryPos_) : 0;
        if (n)
            std::memcpy(destination, memory_ + memoryPos_, n);
        memoryPos_ += n;
        filePos_ += int64_t(n);
        return n;
    }
    size_t total = 0;
    auto* out = static_cast<uint8_t*>(destination);
    // A read error ends the loop just as end of file does and is not recorded; the caller sees a
    // short count.
    while (total < count) {
        const ssize_t got = ::read(fd_, out + total, count - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += size_t(got);
    }
    filePos_ += int64_t(total);
    return total;
}

size_t FileStream::writeToFile(const void* source, size_t count, const void* more, size_t moreCount)
{
    // One system call for both pieces where the system takes them at once.
    iovec pieces[2] = {{const_cast<void*>(source), count}, {const_cast<void*>(more), moreCount}};
    // With no second piece a single iovec is passed, so the null `more` pointer is never handed to
    // writev().
    return writePieces(pieces, moreCount ? 2 : 1);
}

size_t FileStream::writePieces(::iovec* pieces, int count)
{
    // After the first failure every later write does nothing, and EBADF does not replace the error
    // already stored.
    if (error_ || fd_ < 0) {
        recordError(EBADF);
        return 0;
    }
    iovec* next = pieces;
    int left = count;
    size_t total = 0;
    while (left > 0) {
        // Empty pieces are skipped, such as an empty pending buffer in front of a large block.
        if (next->iov_len == 0) {
            ++next;
            --left;
            continue;
        }
        const ssize_t put = ::writev(fd_, next, left);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A writev() that makes no progress is counted as a full disk.
            recordError(put < 0 ? errno : ENOSPC);
            break;
        }
        total += size_t(put);
        // writev() may take only part of the data. Example: pieces of 100 and 5000 bytes with 2000
        // written leave the second piece at offset 1900 with 3100 bytes left. The left > 1 test
        // keeps `next` from moving past the last piece.
        for (size_t done = size_t(put); done > 0;) {
            const size_t n = std::min(done, next->iov_len);
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + n;
            next->iov_len -= n;
            done -= n;
            if (next->iov_len == 0 && left > 1) {
                ++next;
                --left;
            }
        }
    }
    return total;
}

void FileStream::writeGathered(const uint8_t* const* pieces, size_t count, size_t pieceBytes)
{
    if (mode_ != Mode::Write) {
        recordError(EBADF);
        return;
    }
    // Buffered bytes go out first so that they come before the gathered pieces in the file.
    flushBuffer();
    constexpr size_t kGroup = 256; // pieces per system call, well under the system's limit
    iovec group[kGroup];
    for (size_t i = 0; i < count && !error_; i += kGroup) {
        const size_t n = std::min(kGroup, count - i);
        for (size_t k = 0; k < n; ++k)
            group[k] = {const_cast<uint8_t*>(pieces[i + k]), pieceBytes};
        writePieces(group, int(n));
    }
}

int64_t FileStream::seekFile(int64_t offset, int whence)
{
    if (memory_ || (mode_ == Mode::Read && fd_ < 0)) {
        // A target past the end is allowed, and reads there find 0 bytes; the check guards base +
        // offset against overflow, and a negative target fails.
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(memoryPos_) : int64_t(memorySize_);
        if (offset > 0 && base > INT64_MAX - offset)
            return -1;
        const int64_t target = base + offset;
        if (target < 0)
            return -1;
        memoryPos_ = size_t(target);
        filePos_ = target;
        return target;
    }
    if (fd_ < 0)
        return -1;
    const off_t pos = ::lseek(fd_, off_t(offset), whence);
    if (pos < 0)
        return -1;
    filePos_ = int64_t(pos);
    return int64_t(pos);
}

bool FileStream::refill()
{
    // Memory reading needs a buffer too, but only for its size: each refill exposes at most
    // bufferSize_ bytes of memory_ without copying them.
    if (!buffer_ || mode_ != Mode::Read)
        return false;
    if (memory_) {
        const size_t n = memoryPos_ < memorySize_ ? std::min(size_t(bufferSize_), memorySize_ - memoryPos_) : 0;
        readPtr_ = fetchStart_ = memory_ + memoryPos_;
        readEnd_ = readPtr_ + n;
        memoryPos_ += n;
        filePos_ += int64_t(n);
        if (n == 0)
            atEnd_ = true;
        return n > 0;
    }
    const size_t got = readFromFile(buffer_.get(), size_t(bufferSize_));
    readPtr_ = fetchStart_ = buffer_.get();
    readEnd_ = buffer_.get() + got;
    if (got == 0)
        atEnd_ = true;
    return got > 0;
}

uint8_t FileStream::readByteSlow()
{
    // Returns 0 at the end; refill() or the branch below sets the end flag.
    if (buffer_) {
        if (!refill())
            return 0;
        return *readPtr_++;
    }
    uint8_t value = 0;
    if (readFromFile(&value, 1) != 1) {
        atEnd_ = true;
        return 0;
    }
    return value;
}

uint16_t FileStream::read16()
{
    uint8_t b[2] = {};
    // b starts zeroed so that missing bytes read as 0; read() has already set the end flag after a
    // partial read.
    if (read(b, 2) == 0)
        atEnd_ = true;
    return getLE16(b);
}

uint32_t FileStream::read32()
{
    uint8_t b[4] = {};
    if (read(b, 4) == 0)
        atEnd_ = true;
    return getLE32(b);
}

size_t FileStream::read(void* destination, size_t count)
{
    if (mode_ != Mode::Read) {
        atEnd_ = true;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(destination);
    if (!buffer_) {
        const size_t got = readFromFile(out, count);
        if (got < count)
            atEnd_ = true;
        return got;
    }
    size_t copied = 0;
    while (copied < count) {
        if (readPtr_ == readEnd_) {
            // Large requests bypass the buffer once it is drained.
            if (count - copied >= size_t(bufferSize_)) {
                forgetFetched(); // the buffer no longer holds the bytes before filePos_
                const size_t got = readFromFile(out + copied, count - copied);
                copied += got;
                if (copied < count)
                    atEnd_ = true;
                return copied;
            }
            // refill() has set the end flag; the bytes copied so far are returned.
            if (!refill())
                return copied;
        }
        const size_t n = std::min(count - copied, size_t(readEnd_ - readPtr_));
        std::memcpy(out + copied, readPtr_, n);
        readPtr_ += n;
        copied += n;
    }
    return copied;
}

std::span<const uint8_t> FileStream::view(size_t count)
{
    if (!readsInPlace())
        return {};
    // memoryPos_ is ahead of the reader by the unread bytes of the last refill; pos is the logical
    // position, and the same sum holds unbuffered, where both pointers are null.
    const size_t pos = memoryPos_ - size_t(readEnd_ - readPtr_);
    const size_t n = pos < memorySize_ ? std::min(count, memorySize_ - pos) : 0;
    memoryPos_ = pos + n;
    filePos_ = int64_t(memoryPos_);
    forgetFetched();
    if (n < count)
        atEnd_ = true;
    return {memory_ + pos, n};
}

void FileStream::flushBuffer()
{
    if (!buffer_ || mode_ != Mode::Write)
        return;
    const size_t pending = size_t(writePtr_ - buffer_.get());
    if (pending)
        writeToFile(buffer_.get(), pending);
    // The buffer counts as empty after the write attempt whatever its outcome; a failure is kept
    // only in error_.
    writePtr_ = buffer_.get();
}

void FileStream::writeRaw(const void* source, size_t count)
{
    if (mode_ != Mode::Write) {
        recordError(EBADF);
        return;
    }
    if (!buffer_) {
        writeToFile(source, count);
        return;
    }
    if (count >= size_t(bufferSize_)) {
        // A large block goes straight to the file, after what is waiting.
        writeToFile(buffer_.get(), size_t(writePtr_ - buffer_.get()), source, count);
        writePtr_ = buffer_.get();
        return;
    }
    const auto* in = static_cast<const uint8_t*>(source);
    while (count > 0) {
        if (writePtr_ == writeEnd_)
            flushBuffer();
        const size_t n = std::min(count, size_t(writeEnd_ - writePtr_));
        std::memcpy(writePtr_, in, n);
        writePtr_ += n;
        in += n;
        count -= n;
    }
}

void FileStream::write16(uint16_t value)
{
    uint8_t b[2];
    putLE16(b, value);
    write(b, sizeof b);
}

void FileStream::write32(uint32_t value)
{
    uint8_t b[4];
    putLE32(b, value);
    write(b, sizeof b);
}

void FileStream::write(const void* source, size_t count)
{
    if (count == 0)
        return;
    // In read mode, or without a buffer, the window is empty, so writeRaw() handles the write and
    // records EBADF outside write mode.
    if (writeEnd_ - writePtr_ >= ptrdiff_t(count)) {
        std::memcpy(writePtr_, source, count);
        writePtr_ += count;
        return;
    }
    writeRaw(source, count);
}

int64_t FileStream::seek(int64_t offset, Origin origin)
{
    if (mode_ == Mode::Closed)
        return -1;
    // Any origin other than Current or End, 0 included, means Start.
    const int whence = origin == Origin::Current ? SEEK_CUR : origin == Origin::End ? SEEK_END : SEEK_SET;
    if (mode_ == Mode::Read && buffer_ && whence != SEEK_END) {
        // A target among the bytes of the last refill: move within the buffer.
        const int64_t before = readPtr_ - fetchStart_; // fetched bytes behind the position
        const int64_t after = readEnd_ - readPtr_;       // and ahead of it
        const int64_t logical = filePos_ - after;
        int64_t step = offset;
        if (whence == SEEK_SET)
            step = offset >= 0 ? offset - logical : INT64_MIN;
        // Example: after a refill of file bytes 0..10239 with 1000 read, before=1000, after=9240
        // and logical=1000; seek(500, Start) gives step -500, which is inside the window, so only
        // readPtr_ moves. A negative Start offset becomes INT64_MIN so that it fails in
        // seekFile().
        if (step >= -before && step <= after) {
            readPtr_ += step;
            return logical + step;
        }
    }
    if (mode_ == Mode::Write) {
        flushBuffer();
    } else if (buffer_) {
        // The file is ahead of the reader by the unread bytes: step back first.
        if (whence == SEEK_CUR)
            offset -= (readEnd_ - readPtr_);
        forgetFetched();
    }
    const int64_t pos = seekFile(offset, whence);
    // Seek failures count as stream errors only in write mode, where a later write would otherwise
    // go to the wrong place.
    if (pos < 0 && mode_ == Mode::Write)
        recordError(EINVAL);
    return pos;
}

int64_t FileStream::length()
{
    if (mode_ == Mode::Closed)
        return -1;
    // For a mapped file this is the size at mapping time; wasCut() tells whether the file has
    // shrunk since then.
    if (memory_ || fd_ < 0)
        return int64_t(memorySize_);
    // The flush lets fstat() count bytes still waiting in the buffer.
    if (mode_ == Mode::Write)
        flushBuffer();
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

bool FileStream::flushToDisk()
{
    if (mode_ != Mode::Write)
        return false;
    flushBuffer();
    // fsync() is skipped once an error has been recorded, and the result is false.
    if (fd_ >= 0 && !error_ && ::fsync(fd_) != 0)
        recordError(errno);
    return !error_;
}

} // namespace quill
