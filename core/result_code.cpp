/*
 * Turns result codes into message-window text and posts it. Each code maps to a fixed message, and
 * a cause can follow that message. Every entry is stored behind a one-character severity prefix,
 * which severityOfEntry reads back when the entry is drawn. reportResult chains these steps, so
 * codes with no message post nothing at all.
 */
#include "core/result_code.h"

#include "core/host.h"

namespace quill {

std::string_view resultMessage(ResultCode code)
{
    switch (code) {
    case ResultCode::Memory: return "Not enough memory !";
    case ResultCode::Format: return "File format is not supported !";
    case ResultCode::Compression: return "Compression method is not supported !";
    case ResultCode::Corrupt: return "File either is corrupted or contains invalid data !";
    case ResultCode::Exists: return "File already exists !";
    case ResultCode::ColorMode: return "Color mode is not supported for this operation !";
    case ResultCode::Internal: return "Application internal error !";
    case ResultCode::Unknown: return "Unknown error !";
    default: return {};
    }
}

std::string resultMessage(ResultCode code, std::string_view cause)
{
    std::string text(resultMessage(code));
    // A cause alone is dropped: a code without a message gives empty text, which reportResult then
    // skips.
    if (!text.empty() && !cause.empty())
        text.append(" ").append(cause);
    return text;
}

std::string prefixedMessage(Severity severity, std::string_view text)
{
    // Severity values 0, 1 and 2 become the characters '1', '2' and '3', so Warning (1) followed
    // by "Low" gives "2Low".
    std::string entry(1, char('1' + static_cast<int>(severity)));
    entry += text;
    return entry;
}

Severity severityOfEntry(std::string_view entry)
{
    if (!entry.empty() && entry[0] == '1')
        return Severity::Note;
    if (!entry.empty() && entry[0] == '2')
        return Severity::Warning;
    return Severity::Error;
}

void postMessage(Severity severity, std::string_view text)
{
    currentHost().appendMessage(prefixedMessage(severity, text));
}

void reportResult(ResultCode code, std::string_view cause)
{
    const std::string text = resultMessage(code, cause);
    if (!text.empty())
        postMessage(Severity::Error, text);
}

} // namespace quill
