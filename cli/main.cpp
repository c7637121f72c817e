// quill: the command line of Quillonaire.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/desktop_settings.h"

namespace {

using namespace quill::cli;

// A row of the command table holds four things. They are the name matched against argv[1], the
// function that runs the command, the one-line summary for the general usage, and the command's
// full help text.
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
    {"import", runImport, "make one animation of a sequence of image files", importUsage},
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
    // %-10s pads each name to ten columns so the summaries line up.
    for (const Command& c : kCommands)
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fputs("\n"
               "  --help     print this help\n"
               "  --version  print the program version\n"
               "\n"
               "Every command also takes:\n"
               "  --quiet         no notes and no progress bar (warnings and errors still show)\n"
               "  --use-settings  start from the desktop program's stored choices (export,\n"
               "                  colour and batch options) instead of the built-in\n"
               "                  defaults; flags still decide; nothing is stored\n"
               "\n"
               "Exit status: 0 done, 1 a file failed (the others were still done), 2 a usage\n"
               "error (nothing done), 130 interrupted by Ctrl+C (no partial file left).\n",
               out);
}

// The options every command takes, taken out of the command's arguments.
struct CommonOptions {
    bool quiet = false;
    bool useSettings = false;
    std::vector<std::string> rest;
};

// Starts at argv[2] because argv[1] is the command name. The common options are removed wherever
// they appear, and every other argument keeps its order for the command's ArgReader.
CommonOptions commonOptions(int argc, char** argv)
{
    CommonOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--quiet" || arg == "-q")
            options.quiet = true;
        else if (arg == "--use-settings")
            options.useSettings = true;
        else
            options.rest.emplace_back(arg);
    }
    return options;
}

// Any --help or -h after the command is honoured before parsing, so help is printed even beside an
// invalid option.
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
    // Running with no command at all is a usage error, and the help goes to stderr rather than
    // stdout.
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
    // The command is found by an exact name match over the table; prefixes are not accepted.
    for (const Command& command : kCommands) {
        if (name != command.name)
            continue;
        if (asksForHelp(argc, argv)) {
            std::fputs(command.usage().c_str(), stdout);
            return kExitOk;
        }
        CommonOptions options = commonOptions(argc, argv);
        CliHost host;
        host.setQuiet(options.quiet);
        // With --use-settings, desktop settings that cannot be read stop the run with the usage
        // exit code before the command starts.
        if (options.useSettings) {
            std::string why;
            auto stored = openDesktopSettings(why);
            if (!stored) {
                std::fprintf(stderr, "quill: --use-settings: the desktop program's settings cannot be read: %s\n",
                             why.c_str());
                return kExitUsage;
            }
            host.useStoredSettings(std::move(stored));
        }
        // The host is installed for the rest of this scope, and the interrupt handler is set
        // before the command runs, so Ctrl+C during the command's work reaches the host.
        quill::ScopedHost scope(host);
        host.catchInterrupt();
        ArgReader args(std::move(options.rest));
        return command.run(args, host);
    }
    // A name matching no command, help or version word gets the general usage on stderr.
    std::fprintf(stderr, "quill: unknown command '%s'\n\n", argv[1]);
    printUsage(stderr);
    return kExitUsage;
}
