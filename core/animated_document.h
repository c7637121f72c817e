// AnimatedDocument: an open file as the engine sees it. A logical screen on
// which an ordered list of frames is placed, the current frame, the loop
// count, the modified flag and one level of undo. Plain C++: the GUI's
// document class wraps it, the command line uses it as is.
//
// Images are never changed once the document holds them: an operation
// makes new images and stores them. Frames share their images with the undo
// record (ImageRef), so recording costs a copy of the frame records only,
// and undo is a swap of the two states.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/progress.h"
#include "core/result_code.h"

namespace quill {

// The part of a document that undo swaps.
struct DocumentState {
    int16_t screenWidth = 0;
    int16_t screenHeight = 0;
    FrameList frames;
    int16_t loopCount = 0; // 0 play once, -1 forever, N > 0 N repetitions
};

// What a change of a document touched, so that each listener redoes only
// what it must: a view redraws the frames named, a frame strip redraws their
// thumbnails, the palette editor looks again when a palette changed.
struct DocumentChange {
    enum Part : unsigned {
        Pixels = 1u << 0,          // images of the frames named
        Selection = 1u << 1,       // floating selections or their rectangles
        Palette = 1u << 2,         // palettes (with or without pixel changes)
        Positions = 1u << 3,       // frame positions on the screen
        ScreenSize = 1u << 4,      // the logical screen's size
        FrameList = 1u << 5,       // frames inserted, removed or reordered
        FrameProperties = 1u << 6, // delays, control flags, strip selection
        LoopCount = 1u << 7,
        CurrentFrame = 1u << 8,
        Modified = 1u << 9, // the modified flag may differ
        Undo = 1u << 10,    // the undo name or direction may differ
        Busy = 1u << 11,    // frames became busy or free (menu states)
    };

    unsigned parts = 0;
    // The frames whose records changed, by index after the change, ascending.
    // Ignored when allFrames is set (a new list, an undo that changed the
    // frame count, a load).
    std::vector<int> frames;
    bool allFrames = false;

    bool has(unsigned part) const { return (parts & part) != 0; }
    // Whether frame `index` may look different now.
    bool touches(int index) const;
};

// What the Edit menu needs to say about undo; its text is the front end's.
struct UndoAction {
    std::string name;  // the command to undo or redo; empty: nothing to undo
    bool redo = false; // true after an undo: the record holds the state undone
    bool enabled = false;
};

class AnimatedDocument {
public:
    using Listener = std::function<void(const AnimatedDocument&, const DocumentChange&)>;
    using ListenerId = int;

    AnimatedDocument() = default;
    // Not copied: listeners hold on to the one document they listen to.
    AnimatedDocument(const AnimatedDocument&) = delete;
    AnimatedDocument& operator=(const AnimatedDocument&) = delete;

    // Takes a new content (a file just read, a new image, an imported
    // sequence): current frame 0, not modified, nothing to undo.
    void load(DocumentState state);

    int16_t screenWidth() const { return state_.screenWidth; }
    int16_t screenHeight() const { return state_.screenHeight; }
    void setScreenSize(int16_t width, int16_t height);
    const FrameList& frames() const { return state_.frames; }
    FrameList& frames() { return state_.frames; }
    int frameCount() const { return int(state_.frames.size()); }
    int16_t loopCount() const { return state_.loopCount; }
    const DocumentState& state() const { return state_; }

    int currentFrame() const { return current_; }
    // The current frame, or null when the index is outside the list.
    Frame* currentFrameRecord();
    const Frame* currentFrameRecord() const;
    // Makes a frame current when the index is inside the list.
    bool setCurrentFrame(int index);
    bool canStepForward() const { return frameCount() > 1 && current_ + 1 < frameCount(); }
    bool canStepBackward() const { return frameCount() > 1 && current_ > 0; }
    bool nextFrame();
    bool previousFrame();

    bool isModified() const { return modified_; }
    void setModified(bool modified = true);
    // After a save: not modified, and the undo record now differs from the file.
    void markSaved();

    // Every listener is told of every change, in the order they were added,
    // after the change is complete. A listener may add or remove listeners
    // (one removed meanwhile is not called).
    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);
    void notify(const DocumentChange& change) const;

    bool anyFrameBusy() const;
    void setAllBusy(bool busy);
    // Marks the frames (indices inside the list) busy or free.
    void setBusy(const std::vector<int>& frames, bool busy);
    bool allFramesEmpty() const;
    int countSelected() const;

    // Sets the screen to the largest right and bottom edge of the frames'
    // images; false (and unchanged) when that is the size already or no
    // frame has an image.
    bool fitScreenToFrames();

    // One level of undo. recordUndo is called once an operation has decided
    // to change the document, before it changes anything.
    void recordUndo(const std::string& name);
    void discardUndo();
    // Swaps the recorded state with the current one; false when there is
    // nothing to undo or a frame is busy.
    bool undoOrRedo();
    UndoAction undoAction() const;
    const std::string& undoName() const { return undoName_; }

    // The common end of every command: records the undo state under the
    // name, installs the new state as given, keeps the current frame inside
    // the list, marks the document modified and notifies (the change, plus
    // ScreenSize, LoopCount and CurrentFrame when they differ, plus Modified
    // and Undo).
    void commit(const std::string& undoName, DocumentState next, DocumentChange change);

    // The common end of the operations that change the frame list: commit
    // with the same screen and loop count; newCurrent (when not negative)
    // becomes the current frame.
    void replaceFrames(FrameList newFrames, const std::string& undoName, int newCurrent = -1);

    // Frame-list operations; each does nothing (false) while a frame is busy.
    bool insertNewFrame();                  // an empty frame after the current one, made current
    bool insertFrames(FrameList added);     // after the current frame (Insert File), the first made current
    bool removeFrames();                    // the selected frames; all of them leave one empty frame
    ResultCode createDuplicates(int count); // deep copies of the current frame after it
    bool changeLoopCount(int16_t loopCount);
    // Moves the current frame's floating selection ("Move Selection").
    bool moveSelection(int dx, int dy);
    // Renders every frame as a whole picture ("Expanding frames..."). Ok,
    // Aborted or Memory (the document then stays as it was), Internal while busy.
    ResultCode expandFrames(const Callbacks& callbacks);

    // Views playing the animation: the first one marks every frame busy, the
    // last one clears them.
    void beginPlayback();
    void endPlayback();
    int playingViews() const { return playingViews_; }

private:
    DocumentState state_;
    int current_ = 0;
    bool modified_ = false;
    int playingViews_ = 0;
    struct ListenerEntry {
        ListenerId id;
        Listener listener;
    };
    std::vector<ListenerEntry> listeners_;
    ListenerId nextListenerId_ = 1;

    // The undo record: the state before the last operation (undoIsUndo_) or
    // the state undone (after an undo).
    DocumentState saved_;
    std::string undoName_; // empty: nothing to undo
    bool savedModified_ = false;
    bool undoIsUndo_ = true;
};

} // namespace quill
