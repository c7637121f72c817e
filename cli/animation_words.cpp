/*
 * Converts between the command line's words and the document's numbers for loop counts and
 * disposal methods. One table of disposal words serves both directions.
 */
#include "cli/animation_words.h"

#include "cli/arg_reader.h"

namespace quill::cli {

namespace {
// A word's position in this table is its disposal method number.
constexpr const char* kDisposalWords[] = {"unspecified", "keep", "background", "previous"};
}

std::optional<int16_t> parseLoopCount(std::string_view text)
{
    if (text == "forever")
        return int16_t(-1);
    if (text == "none")
        return int16_t(0);
    const auto n = ArgReader::parseInt(text);
    if (!n || *n < 0 || *n > 65535)
        return std::nullopt;
    // The document keeps repetitions in 16 signed bits; a GIF record's
    // 0 means forever.
    if (*n == 0)
        return int16_t(-1);
    // Values 32768..65535 pass the first check but do not fit 16 signed bits, so they are refused,
    // as loopCountError's range says.
    if (*n > INT16_MAX)
        return std::nullopt;
    return int16_t(*n);
}

std::string loopCountError(std::string_view flag, std::string_view text)
{
    return std::string(flag) + " takes forever, none or a count from 1 to 32767, not '" + std::string(text) + "'";
}

std::optional<int> parseDisposal(std::string_view text)
{
    for (int i = 0; i < 4; ++i)
        if (text == kDisposalWords[i])
            return i;
    return std::nullopt;
}

// Method numbers outside 0..3 give "undefined".
const char* disposalWord(int method) { return method >= 0 && method < 4 ? kDisposalWords[method] : "undefined"; }

} // namespace quill::cli
