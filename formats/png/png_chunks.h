// PNG chunks on a FileStream: headers, whole small chunks with their CRC
// checked, skipping, and the records of the chunks the codec interprets.
// Failures are thrown as ErrorCode (Corrupt) and caught at ReadPng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "formats/png/png_format.h"

namespace quill::png {

struct ChunkHeader {
    uint32_t length = 0;
    uint32_t type = 0;
};

// A chunk type as its four letters, for messages: "IDAT".
std::string chunkName(uint32_t type);

// The CRC of a chunk: over its type and data.
uint32_t chunkCrc(uint32_t type, const uint8_t* data, size_t length);
uint32_t continueCrc(uint32_t crc, const uint8_t* data, size_t length);
uint32_t startCrc(uint32_t type);

// True when the stream starts with the eight signature bytes.
bool readSignature(FileStream& s);

// Reads the next chunk's length and type. False at the end of the file (no
// byte left); throws Corrupt for a header cut short or a length above 2^31 - 1.
bool readChunkHeader(FileStream& s, ChunkHeader& header);

// Reads a chunk's data and CRC after its header; throws Corrupt when the
// data is longer than maxLength, cut short or fails the CRC check.
std::vector<uint8_t> readChunkData(FileStream& s, const ChunkHeader& header, uint32_t maxLength);

// Passes over a chunk's data and CRC without checking them.
void skipChunkData(FileStream& s, const ChunkHeader& header);

// The records of the chunks the reader interprets; each throws Corrupt when
// the data is not valid for the chunk.
Header parseHeader(const std::vector<uint8_t>& data);
AnimationControl parseAnimationControl(const std::vector<uint8_t>& data);
FrameControl parseFrameControl(const std::vector<uint8_t>& data);

// The bytes of a whole chunk: length, type, data, CRC.
std::vector<uint8_t> chunkBytes(uint32_t type, const uint8_t* data, size_t length);
std::vector<uint8_t> headerChunk(const Header& header);
std::vector<uint8_t> animationControlChunk(const AnimationControl& control);
std::vector<uint8_t> frameControlChunk(const FrameControl& control);

} // namespace quill::png
