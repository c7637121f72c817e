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

// quill started and not yet waited for (to be interrupted, as by Ctrl+C).
class RunningQuill {
public:
    RunningQuill(const TempDir& dir, std::vector<std::string> args);
    ~RunningQuill();
    RunningQuill(const RunningQuill&) = delete;
    RunningQuill& operator=(const RunningQuill&) = delete;

    void interrupt(); // SIGINT, as Ctrl+C sends it
    Outcome wait();

private:
    const TempDir& dir_;
    int pid_ = -1;
};

} // namespace quill::testing
