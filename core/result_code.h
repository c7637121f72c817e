// Result codes: how every reader, writer and long routine reports its outcome.
#pragma once

#include <string>
#include <string_view>

namespace quill {

enum class ResultCode : int {
    Ok = 0,
    Reported = 1, // failed, and the user has already been told (no message)
    Memory = 2,
    Format = 3,
    Compression = 4,
    Corrupt = 5,
    Exists = 6,
    ColorMode = 7,
    Aborted = 8, // silent
    Internal = 9,
    Unknown = 10,
};

inline bool succeeded(ResultCode code) { return code == ResultCode::Ok; }
inline int toInt(ResultCode code) { return static_cast<int>(code); }

// The message of a code, or empty for codes without one (0, 1, 8, above 10).
std::string_view resultMessage(ResultCode code);

// Thrown by codecs that report failures by exception; the codec's entry
// catches it and turns it back into a ResultCode (and its cause, when known,
// into the job's resultCause).
struct ErrorCode {
    ResultCode code;
    std::string cause = {};
};

// The code's message followed by the cause, when there is one:
// "File format is not supported ! TIFF files with 16-bit samples cannot be read."
std::string resultMessage(ResultCode code, std::string_view cause);

enum class Severity : int { Note = 0, Warning = 1, Error = 2 };

// A message window entry: the text behind "1" (Note), "2" (Warning) or "3" (Error).
std::string prefixedMessage(Severity severity, std::string_view text);
// The severity an entry is drawn with: "1" Note, "2" Warning, anything else Error.
Severity severityOfEntry(std::string_view entry);

// Appends an entry to the host's message window.
void postMessage(Severity severity, std::string_view text);
// Posts the code's message as an Error; codes without a message show nothing.
// The cause, when given, follows the message.
void reportResult(ResultCode code, std::string_view cause = {});

} // namespace quill
