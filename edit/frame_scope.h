// Which frames of a document a command works on.
//
// The desktop edits the current frame (as every command always has); the
// command line and the desktop's "apply to frames" choice name frames, or
// take them all. A command on several frames is still one undo step.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/animated_document.h"

namespace quill::edit {

class FrameScope {
public:
    static FrameScope current() { return FrameScope(Kind::Current, {}); }
    static FrameScope all() { return FrameScope(Kind::All, {}); }
    // Frames by index, in any order; repeats count once.
    static FrameScope chosen(std::vector<int> frames) { return FrameScope(Kind::Chosen, std::move(frames)); }
    // The frames selected in the frame strip.
    static FrameScope selectedInStrip() { return FrameScope(Kind::Selected, {}); }

    bool isCurrent() const { return kind_ == Kind::Current; }

    // The frames of the document it names, ascending; none when the document
    // has no current frame. A chosen index outside the list gives nothing
    // (with the index in `outside`).
    std::optional<std::vector<int>> resolve(const AnimatedDocument& document, int* outside = nullptr) const;

private:
    enum class Kind { Current, All, Chosen, Selected };
    FrameScope(Kind kind, std::vector<int> frames) : kind_(kind), frames_(std::move(frames)) {}

    Kind kind_;
    std::vector<int> frames_;
};

} // namespace quill::edit
