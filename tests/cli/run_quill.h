// Running the built quill program as a user would, for the command-line tests.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quill::testing {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs quill with the arguments, stdout and stderr taken into files of dir.
Outcome runQuill(const TempDir& dir, std::vector<std::string> args);

} // namespace quill::testing
