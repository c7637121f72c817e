// A file mapped into memory for reading, safe against the file being cut
// short while it is mapped.
//
// Reading a large file through a mapping saves the kernel's copy of every
// byte into a buffer, and lets decoders work on the bytes in place. Its one
// danger: when another program truncates the file, touching a page beyond
// the new end raises SIGBUS, which would kill the process. A process-wide
// handler catches exactly those faults (an address inside a live mapping of
// ours), puts zero pages over the rest of that mapping, and marks it cut;
// the faulting read then goes on with zeros and the owner reports the file
// as cut short (wasCut()). Any other SIGBUS goes to the disposition that was
// in place before.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quill {

class MappedFile {
public:
    // Maps the first `size` bytes of an open file read-only; null when the
    // system refuses, or when too many files are mapped at once (callers
    // then read the file the ordinary way).
    static std::unique_ptr<MappedFile> map(int fd, size_t size);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    // True once a read met the end of a file that shrank after it was
    // mapped; from that page on the mapping reads as zeros.
    bool wasCut() const;

private:
    MappedFile(const uint8_t* data, size_t size, int slot) : data_(data), size_(size), slot_(slot) {}

    const uint8_t* data_;
    size_t size_;
    int slot_; // in the table the fault handler looks at
};

} // namespace quill
