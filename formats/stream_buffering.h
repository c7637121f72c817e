// Buffers a stream for the lifetime of a codec call and releases the buffer
// on every return path. A stream the caller has already buffered (tests use a
// tiny buffer so that refills land inside headers) is left as it is.
#pragma once

#include "core/file_stream.h"

namespace quill {

class StreamBuffering {
public:
    explicit StreamBuffering(FileStream& stream) : stream_(stream), owned_(stream.bufferSize() == 0)
    {
        if (owned_)
            stream_.startBuffering(FileStream::kBulkBufferSize);
    }
    ~StreamBuffering()
    {
        if (owned_)
            stream_.endBuffering();
    }
    StreamBuffering(const StreamBuffering&) = delete;
    StreamBuffering& operator=(const StreamBuffering&) = delete;

private:
    FileStream& stream_;
    bool owned_;
};

} // namespace quill
