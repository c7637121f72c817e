#include "core/file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "core/byte_order.h"

namespace quill {

FileStream::~FileStream()
{
    close();
    endBuffering();
}

bool FileStream::open(const std::filesystem::path& path, Mode mode)
{
    close();
    int flags = O_CLOEXEC;
    if (mode == Mode::Read)
        flags |= O_RDONLY;
    else if (mode == Mode::Write)
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    else
        return false;
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    fd_ = fd;
    mode_ = mode;
    atEnd_ = false;
    error_ = 0;
    resetBufferPointers();
    return true;
}

bool FileStream::openMemory(const void* data, size_t size)
{
    close();
    memory_ = static_cast<const uint8_t*>(data);
    memorySize_ = data ? size : 0;
    memoryPos_ = 0;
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
    if (fd_ >= 0 && ::close(fd_) != 0 && mode_ == Mode::Write)
        recordError(errno);
    fd_ = -1;
    memory_ = nullptr;
    memorySize_ = memoryPos_ = 0;
    mode_ = Mode::Closed;
    resetBufferPointers();
}

void FileStream::startBuffering(int requestedSize)
{
    endBuffering();
    int size = std::max(requestedSize, 1);
    for (;;) {
        buffer_.reset(new (std::nothrow) uint8_t[size_t(size)]());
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
    readPtr_ = readEnd_ = start;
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
    readPtr_ = readEnd_ = nullptr;
    writePtr_ = writeEnd_ = nullptr;
}

void FileStream::recordError(int err)
{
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
        return n;
    }
    size_t total = 0;
    auto* out = static_cast<uint8_t*>(destination);
    while (total < count) {
        const ssize_t got = ::read(fd_, out + total, count - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += size_t(got);
    }
    return total;
}

size_t FileStream::writeToFile(const void* source, size_t count)
{
    if (error_ || fd_ < 0) {
        recordError(EBADF);
        return 0;
    }
    size_t total = 0;
    const auto* in = static_cast<const uint8_t*>(source);
    while (total < count) {
        const ssize_t put = ::write(fd_, in + total, count - total);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            recordError(put < 0 ? errno : ENOSPC);
            break;
        }
        total += size_t(put);
    }
    return total;
}

int64_t FileStream::seekFile(int64_t offset, int whence)
{
    if (memory_ || (mode_ == Mode::Read && fd_ < 0)) {
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(memoryPos_) : int64_t(memorySize_);
        if (offset > 0 && base > INT64_MAX - offset)
            return -1;
        const int64_t target = base + offset;
        if (target < 0)
            return -1;
        memoryPos_ = size_t(target);
        return target;
    }
    if (fd_ < 0)
        return -1;
    const off_t pos = ::lseek(fd_, off_t(offset), whence);
    return pos < 0 ? -1 : int64_t(pos);
}

bool FileStream::refill()
{
    if (!buffer_ || mode_ != Mode::Read)
        return false;
    const size_t got = readFromFile(buffer_.get(), size_t(bufferSize_));
    readPtr_ = buffer_.get();
    readEnd_ = buffer_.get() + got;
    if (got == 0)
        atEnd_ = true;
    return got > 0;
}

uint8_t FileStream::readByteSlow()
{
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
                const size_t got = readFromFile(out + copied, count - copied);
                copied += got;
                if (copied < count)
                    atEnd_ = true;
                return copied;
            }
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

void FileStream::flushBuffer()
{
    if (!buffer_ || mode_ != Mode::Write)
        return;
    const size_t pending = size_t(writePtr_ - buffer_.get());
    if (pending)
        writeToFile(buffer_.get(), pending);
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
    const auto* in = static_cast<const uint8_t*>(source);
    while (count > 0) {
        if (writePtr_ == writeEnd_) {
            flushBuffer();
            if (count >= size_t(bufferSize_)) { // a large block goes straight to the file
                writeToFile(in, count);
                return;
            }
        }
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
    const int whence = origin == Origin::Current ? SEEK_CUR : origin == Origin::End ? SEEK_END : SEEK_SET;
    if (mode_ == Mode::Write) {
        flushBuffer();
    } else if (buffer_) {
        // The file is ahead of the reader by the unread bytes: step back first.
        if (whence == SEEK_CUR)
            offset -= (readEnd_ - readPtr_);
        readPtr_ = readEnd_ = buffer_.get();
    }
    const int64_t pos = seekFile(offset, whence);
    if (pos < 0 && mode_ == Mode::Write)
        recordError(EINVAL);
    return pos;
}

int64_t FileStream::length()
{
    if (mode_ == Mode::Closed)
        return -1;
    if (memory_ || fd_ < 0)
        return int64_t(memorySize_);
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
    if (fd_ >= 0 && !error_ && ::fsync(fd_) != 0)
        recordError(errno);
    return !error_;
}

} // namespace quill
