#include "core/animated_document.h"

#include <algorithm>
#include <new>

#include "core/frame_picture.h"

namespace quill {

namespace {
FrameList withNoneSelected(const FrameList& frames)
{
    FrameList out = frames;
    for (Frame& f : out)
        f.selected = false;
    return out;
}
} // namespace

void AnimatedDocument::load(DocumentState state)
{
    discardUndo();
    state_ = std::move(state);
    current_ = 0;
    modified_ = false;
    changed(true);
}

void AnimatedDocument::setScreenSize(int16_t width, int16_t height)
{
    state_.screenWidth = width;
    state_.screenHeight = height;
}

Frame* AnimatedDocument::currentFrameRecord()
{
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
    current_ = index;
    changed();
    return true;
}

bool AnimatedDocument::nextFrame() { return canStepForward() && setCurrentFrame(current_ + 1); }

bool AnimatedDocument::previousFrame() { return canStepBackward() && setCurrentFrame(current_ - 1); }

void AnimatedDocument::markSaved()
{
    modified_ = false;
    // Whatever the record holds now differs from the file just written, so
    // swapping it in must mark the document modified.
    if (!undoName_.empty())
        savedModified_ = true;
}

void AnimatedDocument::changed(bool sizeChanged) const
{
    if (listener_)
        listener_(sizeChanged);
}

bool AnimatedDocument::anyFrameBusy() const
{
    return std::any_of(state_.frames.begin(), state_.frames.end(), [](const Frame& f) { return f.busy; });
}

void AnimatedDocument::setAllBusy(bool busy)
{
    for (Frame& f : state_.frames)
        f.busy = busy;
}

bool AnimatedDocument::allFramesEmpty() const
{
    return std::none_of(state_.frames.begin(), state_.frames.end(),
                        [](const Frame& f) { return f.image || f.floating; });
}

int AnimatedDocument::countSelected() const
{
    return int(std::count_if(state_.frames.begin(), state_.frames.end(), [](const Frame& f) { return f.selected; }));
}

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
    if (undoName_.empty() || anyFrameBusy())
        return false;
    std::swap(modified_, savedModified_);
    const bool sizeChanged = saved_.screenWidth != state_.screenWidth || saved_.screenHeight != state_.screenHeight;
    std::swap(state_, saved_);
    // The current frame is not part of the record: keep it inside the list.
    current_ = std::clamp(current_, 0, std::max(0, frameCount() - 1));
    undoIsUndo_ = !undoIsUndo_;
    changed(sizeChanged);
    return true;
}

UndoMenuState AnimatedDocument::undoMenu() const
{
    if (undoName_.empty())
        return {"&Undo\tCtrl+Z", false};
    return {(undoIsUndo_ ? "&Undo " : "&Redo ") + undoName_ + "\tCtrl+Z", !anyFrameBusy()};
}

void AnimatedDocument::replaceFrames(FrameList newFrames, const std::string& undoName)
{
    recordUndo(undoName);
    state_.frames = std::move(newFrames);
    current_ = std::min(current_, frameCount() - 1);
    current_ = std::max(current_, 0);
    modified_ = true;
    changed();
}

bool AnimatedDocument::insertNewFrame()
{
    if (anyFrameBusy())
        return false;
    FrameList frames = withNoneSelected(state_.frames);
    const size_t at = std::min(size_t(current_ + 1), frames.size());
    Frame added;
    added.selected = true;
    frames.insert(frames.begin() + std::ptrdiff_t(at), added);
    replaceFrames(std::move(frames), "Insert New Frame");
    current_ = int(at);
    changed();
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
    replaceFrames(std::move(frames), "Insert File");
    current_ = int(at);
    changed();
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
    if (kept.empty())
        kept.emplace_back();
    replaceFrames(std::move(kept), "Remove Frames");
    return true;
}

ResultCode AnimatedDocument::createDuplicates(int count)
{
    const Frame* current = currentFrameRecord();
    if (anyFrameBusy() || count <= 0 || !current)
        return ResultCode::Ok;
    FrameList frames = withNoneSelected(state_.frames);
    FrameList copies;
    try {
        copies.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            Frame copy = *current;
            copy.selected = true;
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

bool AnimatedDocument::setAnimationProperties(int which, int16_t loopCount, uint16_t delay, uint8_t controlByte)
{
    if (which == 0 || anyFrameBusy())
        return false;
    recordUndo("Change Animation Properties");
    if (which & animation_property::kLoopCount)
        state_.loopCount = loopCount;
    for (Frame& f : state_.frames) {
        if (!f.selected)
            continue;
        if (which & animation_property::kDelay)
            f.delay = delay;
        if (which & animation_property::kControlFlags)
            f.controlByte = controlByte;
    }
    modified_ = true;
    changed();
    return true;
}

bool AnimatedDocument::changeLoopCount(int16_t loopCount)
{
    if (loopCount == state_.loopCount || anyFrameBusy())
        return false;
    recordUndo("Loop Count Change");
    state_.loopCount = loopCount;
    modified_ = true;
    return true;
}

bool AnimatedDocument::moveSelection(int dx, int dy)
{
    Frame* frame = currentFrameRecord();
    if (!frame || !frame->floating || (dx == 0 && dy == 0))
        return false;
    recordUndo("Move Selection");
    frame->floatRect.left += dx;
    frame->floatRect.right += dx;
    frame->floatRect.top += dy;
    frame->floatRect.bottom += dy;
    modified_ = true;
    changed();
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
    recordUndo("Expand Frames");
    state_.frames = std::move(composed);
    modified_ = true;
    changed();
    return ResultCode::Ok;
}

void AnimatedDocument::beginPlayback()
{
    if (playingViews_++ == 0)
        setAllBusy(true);
}

void AnimatedDocument::endPlayback()
{
    if (playingViews_ == 0)
        return;
    if (--playingViews_ == 0)
        setAllBusy(false);
}

} // namespace quill
