/*
 * Keeps the application's nested progress levels. begin pushes a caption, progress stores and
 * shows the innermost level's percentage, and end pops a level and restores the outer one's
 * caption and percentage. aborted polls the host. The free functions and callbacks() all reach the
 * single state returned by appProgress().
 */
#include "core/progress.h"

#include <algorithm>

#include "core/host.h"

namespace quill {

void ProgressState::begin(const std::string& caption)
{
    Host& host = currentHost();
    ++depth_;
    // Only the outermost level opens the host display; inner levels just replace its text.
    if (depth_ == 1)
        host.showProgress(caption);
    if (depth_ <= kMaxStoredDepth) {
        levels_[size_t(depth_ - 1)] = Level{caption, 0};
        host.setProgressText(caption);
    }
}

void ProgressState::progress(int32_t done, int32_t total)
{
    // A zero or negative total would divide by zero: it shows 0 %.
    const int64_t raw = total > 0 ? int64_t(done) * 100 / total : 0;
    // The product uses 64 bits, so done * 100 cannot overflow; 300 done of 200 gives 150, clamped
    // to 100.
    const int percent = int(std::clamp<int64_t>(raw, 0, 100));
    if (depth_ >= 1 && depth_ <= kMaxStoredDepth)
        levels_[size_t(depth_ - 1)].percent = percent;
    currentHost().setProgressPercent(percent);
}

bool ProgressState::aborted()
{
    if (abortRequested_)
        return true;
    // The flag is read again after pumping, so a close request made while events ran stops the
    // work at once.
    const bool userStop = currentHost().pumpEvents();
    return userStop || abortRequested_;
}

void ProgressState::end()
{
    if (depth_ == 0)
        return;
    if (depth_ <= kMaxStoredDepth)
        levels_[size_t(depth_ - 1)] = Level{};
    --depth_;
    Host& host = currentHost();
    if (depth_ == 0) {
        host.hideProgress();
        return;
    }
    // Levels deeper than 127 were never stored, so ending one of them shows level 127 as it was
    // last left.
    const Level& outer = levels_[size_t(std::min(depth_, kMaxStoredDepth) - 1)];
    host.setProgressText(outer.caption);
    host.setProgressPercent(outer.percent);
}

bool ProgressState::requestClose()
{
    if (depth_ > 0) {
        abortRequested_ = true;
        return false;
    }
    abortRequested_ = false;
    return true;
}

Callbacks ProgressState::callbacks()
{
    return Callbacks{[this] { return aborted(); }, [this](int32_t done, int32_t total) { progress(done, total); }};
}

ProgressState& appProgress()
{
    static ProgressState state;
    return state;
}

void beginProgress(const std::string& caption) { appProgress().begin(caption); }
void progressCallback(int32_t done, int32_t total) { appProgress().progress(done, total); }
bool abortCallback() { return appProgress().aborted(); }
void endProgress() { appProgress().end(); }

} // namespace quill
