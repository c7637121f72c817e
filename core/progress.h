// Abort and progress: how long work stays responsive and can be stopped.
//
// Routines poll Callbacks::aborted() and call Callbacks::report() at the rates
// their units state (never more than once per row). The application's
// callbacks are those of ProgressState, which keeps nested captions and
// percentages and drives the host's progress display.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace quill {

using AbortCallback = std::function<bool()>;                               // true: stop now
using ProgressCallback = std::function<void(int32_t done, int32_t total)>; // units, as a rule rows

// The two callbacks a long routine receives; either may be absent.
struct Callbacks {
    AbortCallback abort;
    ProgressCallback progress;

    bool aborted() const { return abort && abort(); }
    void report(int32_t done, int32_t total) const
    {
        if (progress)
            progress(done, total);
    }
};

// Nested progress captions of the application (one per process). Each level
// remembers its caption and last percentage so that closing an inner level
// shows the outer one as it was.
class ProgressState {
public:
    static constexpr int kMaxStoredDepth = 127;

    void begin(const std::string& caption);
    void progress(int32_t done, int32_t total);
    // Pumps the host's events; true when the user asked to stop or a close
    // request is pending.
    bool aborted();
    void end();

    int depth() const { return depth_; }
    // Caption and percentage stored for a level (1 .. 127).
    const std::string& caption(int level) const { return levels_[size_t(level - 1)].caption; }
    int percent(int level) const { return levels_[size_t(level - 1)].percent; }

    // The main window's close request. While an operation runs the close is
    // refused and turned into an abort request (returns false; the caller
    // posts the close again). With no operation running the flag is cleared
    // and the close may go ahead (returns true).
    bool requestClose();
    bool abortRequested() const { return abortRequested_; }

    // Callbacks bound to this state, for handing to routines.
    Callbacks callbacks();

private:
    struct Level {
        std::string caption;
        int percent = 0;
    };
    int depth_ = 0;
    bool abortRequested_ = false;
    std::array<Level, kMaxStoredDepth> levels_{};
};

// The application's progress state and its entry points.
ProgressState& appProgress();
void beginProgress(const std::string& caption);
void progressCallback(int32_t done, int32_t total);
bool abortCallback();
void endProgress();

// Pairs beginProgress/endProgress on every path.
class ProgressScope {
public:
    explicit ProgressScope(const std::string& caption) { beginProgress(caption); }
    ~ProgressScope() { endProgress(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

} // namespace quill
