/*
 * Connects the PNG library's error callbacks to an ErrorState. onError keeps the first failure's
 * code and text, then jumps back to the recovery point. raise sets our own code before failing
 * through the library. causeOf turns the record into a sentence.
 */
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "formats/png/png_format.h"

namespace quill::png {

namespace {

ErrorState& stateOf(png_structp png) { return *static_cast<ErrorState*>(png_get_error_ptr(png)); }

bool mentionsMemory(const char* message)
{
    // Compares case-insensitively at every position, so "Out of Memory" counts; a null message
    // yields false.
    for (const char* p = message; p && *p; ++p)
        if (strncasecmp(p, "memory", 6) == 0)
            return true;
    return false;
}

} // namespace

void onError(png_structp png, png_const_charp message)
{
    ErrorState& state = stateOf(png);
    // A code set earlier, by raise or a previous error, is kept.
    if (state.failure == ResultCode::Ok)
        state.failure = mentionsMemory(message) ? ResultCode::Memory : ResultCode::Corrupt;
    if (state.message[0] == 0)
        std::snprintf(state.message, sizeof state.message, "%s", message ? message : "");
    std::longjmp(state.recovery, 1);
}

void onWarning(png_structp, png_const_charp) {}

void raise(png_structp png, ResultCode code, const char* message)
{
    ErrorState& state = stateOf(png);
    if (state.failure == ResultCode::Ok) {
        state.failure = code;
        // Marks the text as ours, so causeOf does not credit it to the library.
        state.raisedHere = true;
    }
    png_error(png, message);
}

std::string causeOf(const ErrorState& errors)
{
    if (errors.failure == ResultCode::Ok || errors.message[0] == 0)
        return {};
    std::string text = errors.message;
    // Trims trailing dots, spaces and newlines: "bad CRC.\n" becomes "bad CRC", which is then
    // reported as "The PNG library reports: bad CRC.".
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    if (!errors.raisedHere)
        return "The PNG library reports: " + text + ".";
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

} // namespace quill::png
