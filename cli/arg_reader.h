// Walking the command line: flags, their values and the positional arguments.
//
// Each group of flags (colour mode, GIF options, edit operations, ...) lives
// in its own unit with one function of the shape
//     FlagResult takeXxxFlag(std::string_view flag, ArgReader& args, XxxFlags& out, std::string& error);
// that a command offers every flag it sees, so commands compose groups
// without knowing their flags: offerFlag below hands a flag to a command's
// groups in order.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::cli {

enum class FlagResult {
    NotMine, // not a flag of this group
    Taken,   // recognised and consumed (with its value)
    Error,   // recognised but malformed; the error text says why
};

class ArgReader {
public:
    ArgReader(int argc, char** argv, int first) : args_(argv + first, argv + argc) {}
    explicit ArgReader(std::vector<std::string> args) : args_(std::move(args)) {}

    bool done() const { return pos_ >= args_.size(); }
    std::string_view next() { return args_[pos_++]; }

    // The value after a flag ("--colors 16"); an error when it is missing.
    std::optional<std::string_view> value(std::string_view flag, std::string& error)
    {
        if (done()) {
            error = "missing value after " + std::string(flag);
            return std::nullopt;
        }
        return next();
    }

    // An integer value within [min, max].
    std::optional<int> intValue(std::string_view flag, int min, int max, std::string& error)
    {
        auto text = value(flag, error);
        if (!text)
            return std::nullopt;
        auto parsed = parseInt(*text);
        if (!parsed || *parsed < min || *parsed > max) {
            error = std::string(flag) + " takes a whole number from " + std::to_string(min) + " to " +
                    std::to_string(max) + ", not '" + std::string(*text) + "'";
            return std::nullopt;
        }
        return parsed;
    }

    static std::optional<int> parseInt(std::string_view text)
    {
        int v = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, v);
        if (ec != std::errc() || ptr != end)
            return std::nullopt;
        return v;
    }

private:
    std::vector<std::string> args_;
    size_t pos_ = 0;
};

// One group of a command's flags: its taker and the flags it fills.
template <typename Flags> struct FlagGroup {
    FlagResult (*take)(std::string_view flag, ArgReader& args, Flags& out, std::string& error);
    Flags& out;
};
// (Spelled out for compilers that deduce no aggregate's arguments.)
template <typename Flags>
FlagGroup(FlagResult (*)(std::string_view, ArgReader&, Flags&, std::string&), Flags&) -> FlagGroup<Flags>;

// Offers a flag to each group in turn until one recognises it: that group's
// Taken or Error (with the error text), or NotMine when no group knows it.
template <typename... Flags>
FlagResult offerFlag(std::string_view flag, ArgReader& args, std::string& error, FlagGroup<Flags>... groups)
{
    FlagResult result = FlagResult::NotMine;
    const auto offer = [&](auto& group) {
        if (result == FlagResult::NotMine)
            result = group.take(flag, args, group.out, error);
    };
    (offer(groups), ...);
    return result;
}

} // namespace quill::cli
