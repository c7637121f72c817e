// JPEG: the glue between the JPEG library (release 6 interface) and the
// program: an error manager that never ends the process, and the named
// numbers both the reader and the writer use.
//
// A library failure (error_exit) comes back through runGuarded
// (formats/library_guard.h): the callbacks the jump may cross are the source,
// the destination and the progress monitor.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <string>

#include <jpeglib.h>

#include <jerror.h>

#include "core/result_code.h"
#include "formats/library_guard.h"

namespace quill::jpeg {

// Stream traffic goes in blocks of this size, both ways.
inline constexpr size_t kStreamBlockSize = 64 * 1024;

// The icon record travels in an APP6 segment; its length field (16 bits)
// counts itself, so the data may hold at most 65533 bytes.
inline constexpr int kIconMarker = JPEG_APP0 + 6;
inline constexpr size_t kMaxMarkerData = 65533;

// A progressive file with more scans than this is refused: each scan can
// make the library pass over the whole image again, so a small hostile file
// could otherwise take minutes.
inline constexpr int kMaxScans = 500;

// Our messages, after the library's own codes.
enum AddOnMessage : int {
    kMessageAborted = 1000,
    kMessageUnknownColorSpace = 1001,
    kMessageTooManyScans = 1002,
};

struct ErrorManager {
    jpeg_error_mgr base; // first member: the library holds a pointer to it
    std::jmp_buf recovery;
    char message[JMSG_LENGTH_MAX] = {}; // the library's text of the last failure
};

// Sets up the library's standard error manager with our exit, a silent
// output_message and our message table.
void installErrorManager(ErrorManager& errors);

// The result code of the failure the library (or we, through it) reported:
// Aborted for an abort, Memory when the library ran out of memory, Corrupt
// for a file with too many scans, Unknown for everything else.
ResultCode resultOfFailure(const ErrorManager& errors);

// The cause to add to the result's message: the library's own text
// ("The JPEG library reports: Bogus marker length."); empty for an abort and
// when there is no text.
std::string causeOfFailure(const ErrorManager& errors);

// Raises one of our messages through the library's error path. Only from
// code the library calls (a callback), inside runGuarded.
[[noreturn]] void raise(j_common_ptr cinfo, AddOnMessage message);

} // namespace quill::jpeg
