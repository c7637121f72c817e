// Offering words to one flag group the way a command does, for the flag
// groups' tests.
#pragma once

#include <string>
#include <vector>

#include "cli/arg_reader.h"

namespace quill::testing {

// Offers every word to `take` (a takeXxxFlag function). False at the first
// word the group refuses (error: its message) or does not take (error:
// "not mine: <word>").
template <class Flags, class Take>
bool takeEveryFlag(std::vector<std::string> words, Flags& flags, Take take, std::string& error)
{
    cli::ArgReader args(std::move(words));
    while (!args.done()) {
        const std::string flag(args.next());
        const cli::FlagResult r = take(flag, args, flags, error);
        if (r == cli::FlagResult::NotMine) {
            error = "not mine: " + flag;
            return false;
        }
        if (r == cli::FlagResult::Error)
            return false;
    }
    return true;
}

} // namespace quill::testing
