/*
 * Escapes text into JSON string literals and writes loop counts as JSON values. jsonString walks
 * the bytes once and escapes ASCII where JSON requires it. Each byte from 0x80 up starts a check
 * by utf8Length, which either lets the whole sequence be copied or has one bad byte replaced, so
 * the output is always well-formed UTF-8.
 */
#include "cli/json_text.h"

#include <cstdio>

namespace quill::cli {

namespace {

// The length of the UTF-8 sequence starting at text[i], or 0 when the bytes
// there are no well-formed sequence (overlong forms and surrogates included).
size_t utf8Length(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    // low and high bound only the first continuation byte. They are narrowed for the E0, ED, F0
    // and F4 leads, which rejects overlong forms, surrogates and values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as ill-formed.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

} // namespace

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t length = utf8Length(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                // Only the lead byte is replaced, and the scan resumes at the very next byte. E.g.
                // a lone 0xFF between two ASCII letters becomes one U+FFFD between them.
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += char(c);
            }
        }
        ++i;
    }
    return out + "\"";
}

std::string jsonLoop(int loopCount)
{
    // Every negative count is written as forever, not only -1.
    if (loopCount < 0)
        return "\"forever\"";
    if (loopCount == 0)
        return "\"none\"";
    return std::to_string(loopCount);
}

} // namespace quill::cli
