// PNG: the file's records and constants, and the glue that keeps the PNG
// library's failures inside the program. (NOTES.md walks a small file byte
// by byte.)
//
// A library failure comes back through runGuarded (formats/library_guard.h):
// the callbacks the jump may cross are the byte source and sink.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <string>

#include <png.h>

#include "core/byte_order.h"
#include "core/result_code.h"
#include "formats/library_guard.h"

namespace quill::png {

inline constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr int kSignatureBytes = 8;

// Chunk types as the big-endian number of their four letters.
constexpr uint32_t chunkType(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}
inline constexpr uint32_t kIHDR = chunkType("IHDR");
inline constexpr uint32_t kPLTE = chunkType("PLTE");
inline constexpr uint32_t kTRNS = chunkType("tRNS");
inline constexpr uint32_t kIDAT = chunkType("IDAT");
inline constexpr uint32_t kIEND = chunkType("IEND");
inline constexpr uint32_t kACTL = chunkType("acTL"); // animation control
inline constexpr uint32_t kFCTL = chunkType("fcTL"); // frame control
inline constexpr uint32_t kFDAT = chunkType("fdAT"); // frame data

// Bit 5 of the first letter: lower case marks a chunk a decoder may skip.
inline bool isCritical(uint32_t type) { return (type & 0x20000000u) == 0; }

// Chunk lengths are at most 2^31 - 1.
inline constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;
// Every chunk: length (4), type (4), data, CRC (4).
inline constexpr int kChunkHeaderBytes = 8;
inline constexpr int kCrcBytes = 4;

// Colour types of the header (bit 0 palette, bit 1 colour, bit 2 alpha).
enum ColorType : uint8_t {
    kGray = 0,
    kRgb = 2,
    kPalette = 3,
    kGrayAlpha = 4,
    kRgba = 6,
};

inline constexpr int kHeaderBytes = 13;
struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colorType = 0;
    uint8_t interlace = 0; // 0 none, 1 Adam7
};

// Animation control (acTL): frames and plays (0 = forever).
inline constexpr int kAnimationControlBytes = 8;
struct AnimationControl {
    uint32_t frameCount = 0;
    uint32_t plays = 0;
};

// Frame control (fcTL).
inline constexpr int kFrameControlBytes = 26;
enum DisposeOp : uint8_t { kDisposeNone = 0, kDisposeBackground = 1, kDisposePrevious = 2 };
enum BlendOp : uint8_t { kBlendSource = 0, kBlendOver = 1 };
struct FrameControl {
    uint32_t sequence = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t left = 0;
    uint32_t top = 0;
    uint16_t delayNumerator = 0;
    uint16_t delayDenominator = 0; // 0 means 100
    uint8_t disposeOp = kDisposeNone;
    uint8_t blendOp = kBlendSource;
};
// A frame data chunk (fdAT) starts with its sequence number.
inline constexpr int kSequenceBytes = 4;

// The library's failures, and ours raised through it.
struct ErrorState {
    std::jmp_buf recovery;
    ResultCode failure = ResultCode::Ok;
    char message[160] = {};  // the first failure's text
    bool raisedHere = false; // by raise (the codec), not by the library
};

// The error and warning functions to create the library's structures with
// (error pointer: the ErrorState). Errors record Memory for the library's
// out-of-memory failures and Corrupt for everything else, unless raise set a
// code first; warnings are silent.
void onError(png_structp png, png_const_charp message);
void onWarning(png_structp png, png_const_charp message);

// The failure as sentences for the message ("The PNG library reports: ...");
// empty when nothing failed.
std::string causeOf(const ErrorState& errors);

// Fails the running library call with our code. Only from code the library
// calls (the byte source or sink), inside runGuarded.
[[noreturn]] void raise(png_structp png, ResultCode code, const char* message);

} // namespace quill::png
