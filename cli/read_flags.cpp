#include "cli/read_flags.h"

#include "cli/cli_host.h"

namespace quill::cli {

const char* const kReadFlagsHelp = "\nReading:\n"
                                   "  --max-megapixels N  let one file decode to N million pixels over all its\n"
                                   "                      frames (default 268.4; a larger picture is refused)\n";

namespace {
// A million megapixels: far beyond any picture a file can hold (32767 x 32767
// pixels a frame), and far from overflowing the pixel count.
constexpr int kMostMegapixels = 1000000;
} // namespace

FlagResult takeReadFlag(std::string_view flag, ArgReader& args, ReadFlags& out, std::string& error)
{
    if (flag != "--max-megapixels")
        return FlagResult::NotMine;
    const auto n = args.intValue(flag, 1, kMostMegapixels, error);
    if (!n)
        return FlagResult::Error;
    out.maxPixels = uint64_t(*n) * 1000000;
    return FlagResult::Taken;
}

void applyReadFlags(const ReadFlags& flags, CliHost& host)
{
    if (flags.maxPixels)
        host.setPixelLimitPerFile(*flags.maxPixels);
}

} // namespace quill::cli
