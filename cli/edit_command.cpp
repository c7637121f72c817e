#include "cli/edit_command.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/edit_ops.h"
#include "core/host.h"
#include "core/result_code.h"
#include "formats/image_file.h"

namespace quill::cli {

namespace {

constexpr const char* kEditUsage = "usage: quill edit IN -o OUT [--force] [operations]\n"
                                   "\n"
                                   "Reads IN, applies the operations in the order given and writes OUT\n"
                                   "(the format follows OUT's extension). An existing OUT is replaced only\n"
                                   "with --force; a failed run leaves it as it was.\n"
                                   "\n";

int usageError(const std::string& message)
{
    std::fprintf(stderr, "quill edit: %s\n(see quill edit --help)\n", message.c_str());
    return 2;
}

int fileError(const std::filesystem::path& path, ResultCode code, const char* action)
{
    const std::string_view message = resultMessage(code);
    std::fprintf(stderr, "quill edit: cannot %s %s%s%.*s\n", action, path.string().c_str(), message.empty() ? "" : ": ",
                 int(message.size()), message.data());
    return 1;
}

} // namespace

int runEditCommand(ArgReader& args)
{
    std::filesystem::path input, output;
    bool force = false;
    EditFlags flags;
    std::string error;
    while (!args.done()) {
        const std::string_view arg = args.next();
        if (arg == "--help" || arg == "-h") {
            std::fputs(kEditUsage, stdout);
            std::fputs(kEditFlagsHelp, stdout);
            return 0;
        }
        if (arg == "-o" || arg == "--output") {
            const auto v = args.value(arg, error);
            if (!v)
                return usageError(error);
            output = std::string(*v);
            continue;
        }
        if (arg == "--force") {
            force = true;
            continue;
        }
        switch (takeEditFlag(arg, args, flags, error)) {
        case FlagResult::Taken: continue;
        case FlagResult::Error: return usageError(error);
        case FlagResult::NotMine: break;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return usageError("unknown option '" + std::string(arg) + "'");
        if (!input.empty())
            return usageError("one input file only ('" + input.string() + "' and '" + std::string(arg) + "')");
        input = std::string(arg);
    }
    if (!finishEditFlags(flags, error))
        return usageError(error);
    if (input.empty() || output.empty())
        return usageError("needs an input file and -o OUTPUT");

    ImageFileRequest read;
    read.fileName = input;
    read.callbacks = appProgress().callbacks();
    const ResultCode readCode = readImageFile(read);
    if (readCode != ResultCode::Ok)
        return fileError(input, readCode, "read");

    EditTarget target{std::move(read.frames), read.screenWidth, read.screenHeight};
    if (!applyEdits(target, flags.ops, appProgress().callbacks(), error)) {
        std::fprintf(stderr, "quill edit: %s\n", error.c_str());
        return 1;
    }
    if (target.screenWidth > INT16_MAX || target.screenHeight > INT16_MAX) {
        std::fprintf(stderr, "quill edit: the edited canvas (%d x %d) is larger than a file can hold (32767)\n",
                     target.screenWidth, target.screenHeight);
        return 1;
    }
    bool anything = false;
    for (const Frame& f : target.frames)
        anything = anything || f.image || f.floating;
    if (!anything) {
        std::fprintf(stderr, "quill edit: nothing is left to save (every frame became transparent)\n");
        return 1;
    }

    ImageFileRequest write;
    write.fileName = output;
    write.callbacks = appProgress().callbacks();
    write.frames = std::move(target.frames);
    write.screenWidth = int16_t(target.screenWidth);
    write.screenHeight = int16_t(target.screenHeight);
    write.loopCount = read.loopCount;
    const ResultCode writeCode = writeImageFile(write, force ? OverwriteMode::Replace : OverwriteMode::Refuse);
    if (writeCode == ResultCode::Exists)
        return usageError(output.string() + " exists; add --force to replace it");
    if (writeCode != ResultCode::Ok)
        return fileError(output, writeCode, "write");
    return 0;
}

} // namespace quill::cli
