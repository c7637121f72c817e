// Reading every truncation of a file and the file with each byte damaged:
// every run must end in a result code, with an image exactly when it is 0
// (the sanitizers catch any access outside the data).
#pragma once

#include <gtest/gtest.h>
#include <vector>

#include "tests/formats/codec_runner.h"

namespace quill::testing {

inline ::testing::AssertionResult endsCleanly(CodecFunction reader, const std::vector<uint8_t>& bytes)
{
    for (int bufferSize : kReadBufferSizes) {
        const ReadOutcome read = readWith(reader, bytes, bufferSize);
        if (succeeded(read.code) != bool(read.image))
            return ::testing::AssertionFailure()
                   << "result " << toInt(read.code) << " with" << (read.image ? "" : "out") << " an image";
    }
    return ::testing::AssertionSuccess();
}

// Bytes in [plainFrom, plainTo) are plain pixel data: the file is cut inside
// them only every 97 bytes, and they are not damaged.
inline void expectDamageEndsCleanly(CodecFunction reader, const std::vector<uint8_t>& file, size_t plainFrom = 0,
                                    size_t plainTo = 0)
{
    auto plain = [&](size_t at) { return at >= plainFrom && at < plainTo; };
    for (size_t length = 0; length < file.size(); ++length) {
        if (plain(length) && (length - plainFrom) % 97 != 0)
            continue;
        EXPECT_TRUE(endsCleanly(reader, std::vector<uint8_t>(file.begin(), file.begin() + long(length))))
            << "cut to " << length << " bytes";
    }
    for (size_t at = 0; at < file.size(); ++at)
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(file[at] ^ 0x10)}) {
            if (plain(at))
                continue;
            std::vector<uint8_t> damaged = file;
            damaged[at] = value;
            EXPECT_TRUE(endsCleanly(reader, damaged)) << "byte " << at << " set to " << int(value);
        }
}

} // namespace quill::testing
