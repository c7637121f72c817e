// quill: the command line of Quillonaire.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/host.h"

namespace {

constexpr const char* kUsage = "usage: quill <command> [options]\n"
                               "\n"
                               "Commands:\n"
                               "  --version   print the program version\n"
                               "  --help      print this help\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("quill %s\n", QUILL_VERSION);
        return 0;
    }
    std::fprintf(stderr, "quill: unknown command '%s'\n%s", argv[1], kUsage);
    return 2;
}
