// The bracket every command runs in.
//
//     CommandRun run(document, frames, "Applying filter...");
//     if (!run.started()) return refused;          // a frame was busy
//     ... make new records in run.draft() ...       // frames busy, caption shown
//     run.commit("Blur", DocumentChange::Pixels);   // undo, store, modified, notify
//
// The document changes only in commit(), after the routine succeeded, so a
// failure or an abort anywhere before leaves it exactly as it was. On every
// path the frames are freed and the caption taken down when the run ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/animated_document.h"
#include "core/progress.h"

namespace quill::edit {

class CommandRun {
public:
    // A run on the given frames (indices inside the list), or on the whole
    // document (every frame, the screen, the list, the loop count). It starts
    // only when none of its frames is busy (the whole document: no frame).
    // An empty caption shows no progress.
    static constexpr bool kWholeDocument = true;
    CommandRun(AnimatedDocument& document, std::vector<int> frames, const std::string& caption,
               bool wholeDocument = false);
    ~CommandRun();
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    bool started() const { return started_; }
    const std::vector<int>& frames() const { return frames_; }
    const AnimatedDocument& document() const { return document_; }

    // The document's state when the run started (busy flags cleared), to be
    // edited into the new state. Only the run's own frames (and, for a whole
    // document run, everything else) are taken from it at commit.
    DocumentState& draft() { return draft_; }

    // Installs the draft as one undo step under the name and tells the
    // listeners which parts of the run's frames changed. For a run on some
    // frames, only those frames' records are taken from the draft (each
    // keeping its frame-strip flags as they are now); the rest of the
    // document stays as it is.
    void commit(const std::string& undoName, unsigned parts);

private:
    void finish();

    AnimatedDocument& document_;
    std::vector<int> frames_;
    bool whole_;
    bool started_ = false;
    bool finished_ = false;
    DocumentState draft_;
    std::optional<ProgressScope> progress_;
};

} // namespace quill::edit
