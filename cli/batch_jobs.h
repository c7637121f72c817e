// Running the files of a planned batch: one after the other in this
// process, or several at once, each in a worker process of its own.
//
// Workers are processes because the host, the progress state and the
// message sink are the process's: a worker converts one file with its own,
// holds its messages and hands them and its outcome back through a pipe.
// The parent passes the results on in plan order, so the report, the
// messages and (the names being planned) the files are those of one job.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "cli/cli_host.h"

namespace quill::cli {

struct FileResult {
    batch::FileOutcome outcome;
    std::vector<std::string> messages; // the message entries posted while it was converted
    double seconds = 0;
};

// Receives each file's result, in plan order.
using FileResultSink = std::function<void(size_t index, const FileResult& result)>;

// Converts the planned files, up to `jobs` at once, until all are done or
// Ctrl+C asks to stop (the files at hand end Aborted, leaving nothing
// behind; no further one starts). The messages of each file are shown on
// the host in plan order. False when stopped.
bool convertPlannedFiles(const batch::BatchRequest& request, const std::vector<batch::PlannedFile>& plan, int jobs,
                         CliHost& host, const FileResultSink& sink);

} // namespace quill::cli
