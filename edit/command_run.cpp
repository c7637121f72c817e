/*
 * Brackets a command's edit. The constructor checks the frames, marks them busy and copies the
 * document state as a draft. commit writes the draft back as one undo step. Either commit or the
 * destructor frees the frames and takes down the progress caption, through finish.
 */
#include "edit/command_run.h"

#include <algorithm>

namespace quill::edit {

CommandRun::CommandRun(AnimatedDocument& document, std::vector<int> frames, const std::string& caption,
                       bool wholeDocument)
    : document_(document), frames_(std::move(frames)), whole_(wholeDocument)
{
    if (whole_) {
        frames_.clear();
        for (int i = 0; i < document_.frameCount(); ++i)
            frames_.push_back(i);
    }
    const FrameList& list = document_.frames();
    // An index outside the list counts as busy, so a bad frame list refuses the run just as a busy
    // frame would.
    const bool busy = whole_ ? document_.anyFrameBusy() : std::any_of(frames_.begin(), frames_.end(), [&](int i) {
        return i < 0 || i >= int(list.size()) || list[size_t(i)].busy;
    });
    if (busy)
        return;
    started_ = true;
    draft_ = document_.state();
    // The draft is copied before setBusy and its flags are cleared, so a committed draft never
    // carries busy flags into the document.
    for (Frame& f : draft_.frames)
        f.busy = false;
    document_.setBusy(frames_, true);
    if (!caption.empty())
        progress_.emplace(caption);
}

CommandRun::~CommandRun() { finish(); }

void CommandRun::finish()
{
    // Makes the destructor after commit, or after a run that never started, do nothing.
    if (!started_ || finished_)
        return;
    finished_ = true;
    progress_.reset();
    document_.setBusy(frames_, false);
}

void CommandRun::commit(const std::string& undoName, unsigned parts)
{
    if (!started_ || finished_)
        return;
    finish();
    DocumentChange change;
    change.parts = parts;
    if (whole_) {
        change.allFrames = true;
        document_.commit(undoName, std::move(draft_), std::move(change));
        return;
    }
    // Starts from the current state, so edits committed meanwhile on frames outside this run are
    // kept.
    DocumentState next = document_.state();
    for (int i : frames_) {
        Frame& target = next.frames[size_t(i)];
        Frame edited = std::move(draft_.frames[size_t(i)]);
        // The frame-strip flags come from the current state, so selection or preview changes made
        // while the run worked survive the commit.
        edited.selected = target.selected;
        edited.showPreview = target.showPreview;
        edited.busy = false;
        target = std::move(edited);
    }
    change.frames = frames_;
    document_.commit(undoName, std::move(next), std::move(change));
}

} // namespace quill::edit
