/*
 * Holds an animation's state (screen size, loop count and frame list) together with the current
 * frame, a modified flag, listeners and a one-step undo record. Edits build the next DocumentState
 * and hand it to commit, which saves the prior state for undo, keeps the current frame inside the
 * list, marks the document modified and tells listeners what changed through a DocumentChange.
 * undoOrRedo swaps the saved and live states, so one record serves as undo and then as redo. While
 * any frame is busy, during playback or expansion, the edits that check for it refuse, and so does
 * the undo swap.
 */
#include "core/animated_document.h"

#include <algorithm>
#include <new>

#include "core/frame_picture.h"

namespace quill {

namespace {

// Returns a copy with every selection cleared, so that frames inserted afterwards become the only
// selected ones.
FrameList withNoneSelected(const FrameList& frames)
{
    FrameList out = frames;
    for (Frame& f : out)
        f.selected = false;
    return out;
}

// Every part bit except Busy: load and a change in frame count report all of these, while busy
// changes are reported only by setAllBusy and setBusy.
constexpr unsigned kEverything = ~0u & ~unsigned(DocumentChange::Busy);

DocumentChange everyFrame(unsigned parts)
{
    DocumentChange change;
    change.parts = parts;
    change.allFrames = true;
    return change;
}

DocumentChange oneFrame(unsigned parts, int index)
{
    DocumentChange change;
    change.parts = parts;
    change.frames = {index};
    return change;
}

// busy is left out, so two records that differ only in their busy flag count as the same frame.
bool sameRecord(const Frame& a, const Frame& b)
{
    return a.image == b.image && a.floating == b.floating && a.floatRect == b.floatRect && a.left == b.left &&
           a.top == b.top && a.delay == b.delay && a.controlByte == b.controlByte && a.selected == b.selected;
}

// What swapping `before` for `after` changed: the frames whose records
// differ, or every frame when the count differs.
DocumentChange differences(const DocumentState& before, const DocumentState& after)
{
    // Modified and Undo are always reported, since a swap always changes both.
    DocumentChange change;
    change.parts = DocumentChange::Modified | DocumentChange::Undo;
    if (before.screenWidth != after.screenWidth || before.screenHeight != after.screenHeight)
        change.parts |= DocumentChange::ScreenSize;
    if (before.loopCount != after.loopCount)
        change.parts |= DocumentChange::LoopCount;
    // When the count differs, comparing by index means nothing: every part of every frame is
    // reported instead.
    if (before.frames.size() != after.frames.size()) {
        change.parts |= kEverything;
        change.allFrames = true;
        return change;
    }
    for (size_t i = 0; i < after.frames.size(); ++i)
        if (!sameRecord(before.frames[i], after.frames[i])) {
            // Indices are pushed in increasing order, so frames stays sorted as touches' binary
            // search requires.
            change.frames.push_back(int(i));
            change.parts |= DocumentChange::Pixels | DocumentChange::Selection | DocumentChange::Palette |
                            DocumentChange::Positions | DocumentChange::FrameProperties;
        }
    return change;
}

} // namespace

// Relies on frames being sorted: commit and setBusy sort theirs, and differences builds its list
// in order.
bool DocumentChange::touches(int index) const
{
    return allFrames || std::binary_search(frames.begin(), frames.end(), index);
}

void AnimatedDocument::load(DocumentState state)
{
    // The undo record is dropped, so undo cannot bring back a state from the previous content.
    discardUndo();
    state_ = std::move(state);
    current_ = 0;
    modified_ = false;
    notify(everyFrame(kEverything));
}

// Neither notifies nor records undo; callers that need either must do it themselves.
void AnimatedDocument::setScreenSize(int16_t width, int16_t height)
{
    state_.screenWidth = width;
    state_.screenHeight = height;
}

Frame* AnimatedDocument::currentFrameRecord()
{
    // Null when the list is empty or current_ lies outside it.
    return current_ >= 0 && current_ < frameCount() ? &state_.frames[size_t(current_)] : nullptr;
}

const Frame* AnimatedDocument::currentFrameRecord() const
{
    return current_ >= 0 && current_ < frameCount() ? &state_.frames[size_t(current_)] : nullptr;
}

bool AnimatedDocument::setCurrentFrame(int index)
{
    if (index < 0 || index >= frameCount())
        return false;
    // Choosing the frame that is already current returns true but sends no change.
    if (index != current_) {
        current_ = index;
        DocumentChange change;
        change.parts = DocumentChange::CurrentFrame;
        notify(change);
    }
    return true;
}

bool AnimatedDocument::nextFrame() { return canStepForward() && setCurrentFrame(current_ + 1); }

bool AnimatedDocument::previousFrame() { return canStepBackward() && setCurrentFrame(current_ - 1); }

void AnimatedDocument::setModified(bool modified)
{
    if (modified == modified_)
        return;
    modified_ = modified;
    DocumentChange change;
    change.parts = DocumentChange::Modified;
    notify(change);
}

// After edit, save and then undo, the swap brings back savedModified_, which is true here, so the
// document shows as modified again.
void AnimatedDocument::markSaved()
{
    // Whatever the record holds now differs from the file just written, so
    // swapping it in must mark the document modified.
    if (!undoName_.empty())
        savedModified_ = true;
    setModified(false);
}

AnimatedDocument::ListenerId AnimatedDocument::addListener(Listener listener)
{
    const ListenerId id = nextListenerId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void AnimatedDocument::removeListener(ListenerId id)
{
    std::erase_if(listeners_, [id](const ListenerEntry& e) { return e.id == id; });
}

// Listeners are found again by id on each call, so one removed by an earlier listener is skipped
// and one added during the walk is not called this time.
void AnimatedDocument::notify(const DocumentChange& change) const
{
    // Listeners may add or remove listeners while being told: walk the ids
    // known now, and call each only if it is still there.
    std::vector<ListenerId> ids;
    ids.reserve(listeners_.size());
    for (const ListenerEntry& e : listeners_)
        ids.push_back(e.id);
    for (ListenerId id : ids) {
        const auto it =
            std::find_if(listeners_.begin(), listeners_.end(), [id](const ListenerEntry& e) { return e.id == id; });
        if (it == listeners_.end())
            continue;
        // Copied because the listener may remove its own entry, which would destroy the stored
        // function while it runs.
        const Listener listener = it->listener; // the entry may go while it runs
        listener(*this, change);
    }
}

bool AnimatedDocument::anyFrameBusy() const
{
    return std::any_of(state_.frames.begin(), state_.frames.end(), [](const Frame& f) { return f.busy; });
}

void AnimatedDocument::setAllBusy(bool busy)
{
    for (Frame& f : state_.frames)
        f.busy = busy;
    notify(everyFrame(DocumentChange::Busy));
}

// Out-of-range indices are ignored; the rest are sorted for touches.
void AnimatedDocument::setBusy(const std::vector<int>& frames, bool busy)
{
    DocumentChange change;
    change.parts = DocumentChange::Busy;
    for (int i : frames)
        if (i >= 0 && i < frameCount()) {
            state_.frames[size_t(i)].busy = busy;
            change.frames.push_back(i);
        }
    std::sort(change.frames.begin(), change.frames.end());
    notify(change);
}

bool AnimatedDocument::allFramesEmpty() const
{
    // An empty list counts as all empty, since none_of over no frames is true.
    return std::none_of(state_.frames.begin(), state_.frames.end(),
                        [](const Frame& f) { return f.image || f.floating; });
}

int AnimatedDocument::countSelected() const
{
    return int(std::count_if(state_.frames.begin(), state_.frames.end(), [](const Frame& f) { return f.selected; }));
}

// Sets the screen to the furthest right and bottom edges of the frames that have images, capped at
// INT16_MAX. For example, a frame at left 10 and 100 wide and one at left 0 and 50 wide give width
// 110. Returns false when no frame has an image or the size is unchanged; neither notifies nor
// records undo.
bool AnimatedDocument::fitScreenToFrames()
{
    int64_t width = 0;
    int64_t height = 0;
    for (const Frame& f : state_.frames) {
        if (!f.image)
            continue;
        width = std::max<int64_t>(width, int64_t(f.left) + f.image->width());
        height = std::max<int64_t>(height, int64_t(f.top) + f.image->height());
    }
    if (width <= 0 || height <= 0)
        return false;
    const auto w = int16_t(std::min<int64_t>(width, INT16_MAX));
    const auto h = int16_t(std::min<int64_t>(height, INT16_MAX));
    if (w == state_.screenWidth && h == state_.screenHeight)
        return false;
    setScreenSize(w, h);
    return true;
}

void AnimatedDocument::recordUndo(const std::string& name)
{
    discardUndo();
    // Busy flags are cleared in the record, so a later swap never restores frames marked busy.
    saved_ = state_; // frame records copied, images shared
    for (Frame& f : saved_.frames)
        f.busy = false;
    undoName_ = name;
    savedModified_ = modified_;
    undoIsUndo_ = true;
}

void AnimatedDocument::discardUndo()
{
    saved_ = DocumentState{};
    undoName_.clear();
    savedModified_ = false;
    undoIsUndo_ = true;
}

bool AnimatedDocument::undoOrRedo()
{
    // Refused while any frame is busy, so the state cannot be swapped away during playback or
    // expansion.
    if (undoName_.empty() || anyFrameBusy())
        return false;
    std::swap(modified_, savedModified_);
    // Computed before the swap, comparing the live state with the one about to replace it.
    DocumentChange change = differences(state_, saved_);
    std::swap(state_, saved_);
    // The current frame is not part of the record: keep it inside the list.
    const int current = std::clamp(current_, 0, std::max(0, frameCount() - 1));
    if (current != current_)
        change.parts |= DocumentChange::CurrentFrame;
    current_ = current;
    undoIsUndo_ = !undoIsUndo_;
    notify(change);
    return true;
}

UndoAction AnimatedDocument::undoAction() const
{
    if (undoName_.empty())
        return {};
    // The second value is true once an undo has been done, so the next swap redoes; the third is
    // false while any frame is busy.
    return {undoName_, !undoIsUndo_, !anyFrameBusy()};
}

void AnimatedDocument::commit(const std::string& undoName, DocumentState next, DocumentChange change)
{
    // The undo record is taken before state_ changes, so it holds the state before this edit, and
    // the comparisons below still see the old values.
    recordUndo(undoName);
    if (next.screenWidth != state_.screenWidth || next.screenHeight != state_.screenHeight)
        change.parts |= DocumentChange::ScreenSize;
    if (next.loopCount != state_.loopCount)
        change.parts |= DocumentChange::LoopCount;
    state_ = std::move(next);
    const int current = std::clamp(current_, 0, std::max(0, frameCount() - 1));
    if (current != current_)
        change.parts |= DocumentChange::CurrentFrame;
    current_ = current;
    modified_ = true;
    change.parts |= DocumentChange::Modified | DocumentChange::Undo;
    // Sorted and made unique so that touches can binary-search the list.
    std::sort(change.frames.begin(), change.frames.end());
    change.frames.erase(std::unique(change.frames.begin(), change.frames.end()), change.frames.end());
    notify(change);
}

void AnimatedDocument::replaceFrames(FrameList newFrames, const std::string& undoName, int newCurrent)
{
    DocumentState next;
    next.screenWidth = state_.screenWidth;
    next.screenHeight = state_.screenHeight;
    next.loopCount = state_.loopCount;
    next.frames = std::move(newFrames);
    // Set before commit so that commit's clamp also keeps the new index inside the new list.
    if (newCurrent >= 0)
        current_ = newCurrent; // commit keeps it inside the new list
    // The indices of the list changed: everything about every frame, and
    // which one is current, may differ.
    commit(undoName, std::move(next),
           everyFrame(DocumentChange::FrameList | DocumentChange::Pixels | DocumentChange::Selection |
                      DocumentChange::Palette | DocumentChange::Positions | DocumentChange::FrameProperties |
                      DocumentChange::CurrentFrame));
}

bool AnimatedDocument::insertNewFrame()
{
    if (anyFrameBusy())
        return false;
    FrameList frames = withNoneSelected(state_.frames);
    // The insert point is just after the current frame, limited to the list's end: with 5 frames
    // and frame 4 current it is 5, and with an empty list it is 0.
    const size_t at = std::min(size_t(current_ + 1), frames.size());
    Frame added;
    added.selected = true;
    frames.insert(frames.begin() + std::ptrdiff_t(at), added);
    replaceFrames(std::move(frames), "Insert New Frame", int(at));
    return true;
}

bool AnimatedDocument::insertFrames(FrameList added)
{
    if (anyFrameBusy() || added.empty())
        return false;
    FrameList frames = withNoneSelected(state_.frames);
    const size_t at = std::min(size_t(current_ + 1), frames.size());
    for (Frame& f : added) {
        f.selected = true;
        f.busy = false;
    }
    frames.insert(frames.begin() + std::ptrdiff_t(at), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    replaceFrames(std::move(frames), "Insert File", int(at));
    return true;
}

bool AnimatedDocument::removeFrames()
{
    if (anyFrameBusy() || countSelected() == 0)
        return false;
    FrameList kept;
    for (const Frame& f : state_.frames)
        if (!f.selected)
            kept.push_back(f);
    // Removing every frame leaves one blank frame, so this path never ends with an empty list.
    if (kept.empty())
        kept.emplace_back();
    replaceFrames(std::move(kept), "Remove Frames");
    return true;
}

ResultCode AnimatedDocument::createDuplicates(int count)
{
    const Frame* current = currentFrameRecord();
    // A busy frame, a count of zero or less, or no current frame returns Ok with nothing changed.
    if (anyFrameBusy() || count <= 0 || !current)
        return ResultCode::Ok;
    FrameList frames = withNoneSelected(state_.frames);
    FrameList copies;
    try {
        copies.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            Frame copy = *current;
            copy.selected = true;
            // Each copy gets its own cloned image and floating selection; a failed clone returns
            // Memory, dropping the copies made so far and leaving the document unchanged.
            if (current->image && !(copy.image = current->image->clone()))
                return ResultCode::Memory;
            if (current->floating && !(copy.floating = current->floating->clone()))
                return ResultCode::Memory;
            copies.push_back(std::move(copy));
        }
        frames.insert(frames.begin() + current_ + 1, std::make_move_iterator(copies.begin()),
                      std::make_move_iterator(copies.end()));
    } catch (const std::bad_alloc&) {
        return ResultCode::Memory;
    }
    replaceFrames(std::move(frames), "Create Duplicates");
    return ResultCode::Ok;
}

bool AnimatedDocument::changeLoopCount(int16_t loopCount)
{
    // An unchanged loop count returns false without adding an undo record.
    if (loopCount == state_.loopCount || anyFrameBusy())
        return false;
    DocumentState next = state_;
    next.loopCount = loopCount;
    // Passes an empty change; commit adds LoopCount itself because the counts differ.
    commit("Loop Count Change", std::move(next), {});
    return true;
}

bool AnimatedDocument::moveSelection(int dx, int dy)
{
    Frame* frame = currentFrameRecord();
    if (!frame || !frame->floating || (dx == 0 && dy == 0))
        return false;
    DocumentState next = state_;
    // All four edges move by the same amount, so the selection keeps its size.
    Rect& r = next.frames[size_t(current_)].floatRect;
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    commit("Move Selection", std::move(next), oneFrame(DocumentChange::Selection, current_));
    return true;
}

ResultCode AnimatedDocument::expandFrames(const Callbacks& callbacks)
{
    if (anyFrameBusy())
        return ResultCode::Internal;
    setAllBusy(true);
    FrameList composed;
    ResultCode rc;
    {
        ProgressScope progress("Expanding frames...");
        rc = composeFrames(state_.frames, state_.screenWidth, state_.screenHeight, callbacks, composed);
    }
    setAllBusy(false);
    if (!succeeded(rc))
        return rc;
    DocumentState next = state_;
    next.frames = std::move(composed);
    commit("Expand Frames", std::move(next),
           everyFrame(DocumentChange::Pixels | DocumentChange::Selection | DocumentChange::Palette |
                      DocumentChange::Positions | DocumentChange::FrameProperties));
    return ResultCode::Ok;
}

void AnimatedDocument::beginPlayback()
{
    // Counts playing views: only the first to start marks the frames busy, and only the last to
    // stop clears them.
    if (playingViews_++ == 0)
        setAllBusy(true);
}

void AnimatedDocument::endPlayback()
{
    // An endPlayback without a matching begin is ignored, so the count never goes below zero.
    if (playingViews_ == 0)
        return;
    if (--playingViews_ == 0)
        setAllBusy(false);
}

} // namespace quill
