// Buffers a codec's stream for the codec's run, unless the caller already
// chose a buffer (tests pick tiny ones so that refills land inside headers
// and rows). Ending the buffering flushes pending writes.
#pragma once

#include "core/file_stream.h"

namespace quill {

class StreamBuffering {
public:
    explicit StreamBuffering(FileStream& stream) : stream_(stream), owned_(stream.bufferSize() == 0)
    {
        if (owned_)
            stream_.startBuffering();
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
