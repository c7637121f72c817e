// The commands of `quill` and what they share. Each command lives in its own
// unit and is listed once in main.cpp's table.
#pragma once

#include <filesystem>
#include <string>

#include "cli/arg_reader.h"
#include "cli/cli_host.h"
#include "core/animated_document.h"
#include "core/result_code.h"

namespace quill::cli {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailed = 1,       // a file could not be read or written
    kExitUsage = 2,        // the command line is wrong
    kExitInterrupted = 130 // Ctrl+C
};

// A command receives the arguments after its name.
using CommandFunction = int (*)(ArgReader& args, CliHost& host);

// Each command's usage text (with the help of the flag groups it takes).
using UsageFunction = std::string (*)();

int runConvert(ArgReader& args, CliHost& host);
std::string convertUsage();
int runInfo(ArgReader& args, CliHost& host);
std::string infoUsage();
int runEdit(ArgReader& args, CliHost& host);
std::string editUsage();
int runImport(ArgReader& args, CliHost& host);
std::string importUsage();
int runOptimize(ArgReader& args, CliHost& host);
std::string optimizeUsage();
int runRender(ArgReader& args, CliHost& host);
std::string renderUsage();

// Reports a failed result for a file on stderr, with its cause when known
// (codes already reported or aborted print nothing more), and returns the
// exit code for it.
int exitCodeFor(ResultCode code, const std::filesystem::path& file, std::string_view cause = {});
// exitCodeFor after a save: a target refused because it exists (no
// --overwrite) is reported with a hint at that flag.
int saveExitCodeFor(ResultCode code, const std::filesystem::path& file, std::string_view cause = {});
// Writes the document's frames, screen and loop count to the file (under the
// caption "Saving <file name>"), an existing file refused unless overwrite
// is set; returns the exit code (a failure reported with its cause).
int saveDocument(const AnimatedDocument& document, const std::filesystem::path& output, bool overwrite);
// Prints "quill: message", the command's usage lines and where its help is;
// returns kExitUsage.
int usageError(const std::string& message, const std::string& usage);

} // namespace quill::cli
