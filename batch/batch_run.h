// The batch conversion run: every listed file read with all its frames,
// its colour mode changed when asked, written in the target format under
// the names planned for it, its original moved into the trash when asked,
// and a report of how many were converted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_plan.h"
#include "core/progress.h"

namespace quill::batch {

// What became of one file.
struct FileOutcome {
    ResultCode code = ResultCode::Ok;           // Ok: converted
    std::vector<std::filesystem::path> outputs; // the files written
    bool originalKept = false; // asked to go into the trash, but no trash took it (a Warning says so)
};

// What a run shows while it works: the status text ("Reading", "Converting
// color mode", "Writing", "" between steps) and each file as it is done
// (the "Overall" bar). The per-file bar and stopping are the Callbacks'.
class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    virtual void status(std::string_view) {}
    virtual void fileDone(size_t /*index in the plan*/, const PlannedFile&, const FileOutcome&) {}
};

// Converts one planned file. Failures are posted (an Error naming the file
// with the code's message), the original is back under its own name, and
// nothing the file wrote is left behind. Aborted when the callbacks asked
// to stop.
FileOutcome convertPlannedFile(const BatchRequest& request, const PlannedFile& file, const Callbacks& callbacks,
                               BatchProgress* progress = nullptr);

struct BatchReport {
    size_t listed = 0;    // n: files in the list when the run started
    size_t converted = 0; // k
    bool stopped = false; // the run was asked to stop
    // The entries still listed afterwards (failed or never started), in the
    // list's order.
    std::vector<std::filesystem::path> remaining;

    void count(const FileOutcome& outcome)
    {
        converted += outcome.code == ResultCode::Ok ? 1 : 0;
        stopped = stopped || outcome.code == ResultCode::Aborted;
    }
};

// Plans the names, then converts the files in run order until all are done
// or the callbacks ask to stop (the file at hand ends Aborted, no further
// one starts). A cancelled GIF options prompt converts nothing.
BatchReport RunBatch(const BatchRequest& request, const Callbacks& callbacks, BatchProgress* progress = nullptr);

// The report: "Failed to convert any of the selected files." (k = 0),
// "3 files have been successfully converted.\n" (k = n) or
// "1 file has been successfully converted and 1 file failed.".
std::string reportText(size_t listed, size_t converted);
// What the desktop's report asks after a run that converted everything.
inline constexpr const char* kReportQuestion =
    "\nPress Yes to continue to convert more files or\npress No to end this session.";

} // namespace quill::batch
