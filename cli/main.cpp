// quill: the command line of Quillonaire.
#include <cstdio>
#include <string_view>

#include "cli/commands.h"

namespace {

using namespace quill::cli;

struct Command {
    const char* name;
    CommandFunction run;
    const char* summary;
    UsageFunction usage;
};

// One line per command.
const Command kCommands[] = {
    {"convert", runConvert, "convert an image file to another format", convertUsage},
    {"info", runInfo, "describe image files: format, screen, frames", infoUsage},
    {"edit", runEdit, "resize, rotate, flip, filter or adjust every frame", editUsage},
    {"optimize", runOptimize, "make an animation smaller without changing what it shows", optimizeUsage},
    {"render", runRender, "write what the desktop view shows of a frame at a zoom", renderUsage},
};

void printUsage(std::FILE* out)
{
    std::fputs("usage: quill COMMAND [options] [files]\n"
               "       quill COMMAND --help\n"
               "\n"
               "Commands:\n",
               out);
    for (const Command& c : kCommands)
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fputs("\n"
               "  --help     print this help\n"
               "  --version  print the program version\n",
               out);
}

bool asksForHelp(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printUsage(stderr);
        return kExitUsage;
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(stdout);
        return kExitOk;
    }
    if (name == "--version") {
        std::printf("quill %s\n", QUILL_VERSION);
        return kExitOk;
    }
    for (const Command& command : kCommands) {
        if (name != command.name)
            continue;
        if (asksForHelp(argc, argv)) {
            std::fputs(command.usage().c_str(), stdout);
            return kExitOk;
        }
        CliHost host;
        quill::ScopedHost scope(host);
        host.catchInterrupt();
        ArgReader args(argc, argv, 2);
        return command.run(args, host);
    }
    std::fprintf(stderr, "quill: unknown command '%s'\n\n", argv[1]);
    printUsage(stderr);
    return kExitUsage;
}
