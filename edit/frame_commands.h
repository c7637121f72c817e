// The Animation menu's commands on the frame list, and the properties of
// frames, as calls with CommandResults like every other command. The list
// operations themselves are the document's (core/animated_document.h).
#pragma once

#include <cstdint>
#include <optional>

#include "edit/command_result.h"
#include "edit/frame_scope.h"

namespace quill::edit {

// "Expand": every frame rendered as a whole picture ("Expanding frames...",
// "Expand Frames"); at least two frames, none busy.
CommandResult expandFrames(AnimatedDocument& document, const Callbacks& callbacks = {});
// "New Frame", "Insert File..." (the imported frames), "Remove Frames" (those
// selected in the strip), "Create Duplicates..." (count copies).
CommandResult insertNewFrame(AnimatedDocument& document);
CommandResult insertFrames(AnimatedDocument& document, FrameList frames);
CommandResult removeFrames(AnimatedDocument& document);
CommandResult createDuplicates(AnimatedDocument& document, int count);

// The loop count in the command line's words: forever, none, or N >= 1
// repetitions (in the document: -1, 0, N).
inline constexpr int16_t kLoopForever = -1;
inline constexpr int16_t kNoLoop = 0;
// "Change Loop Count...": "Loop Count Change"; the same value changes nothing.
CommandResult changeLoopCount(AnimatedDocument& document, int16_t loopCount);

// What the Animation Properties dialog changes: each value when given.
struct AnimationProperties {
    std::optional<int16_t> loopCount;
    std::optional<uint16_t> delay; // hundredths of a second
    std::optional<int> disposal;   // 0 .. 3; setting it clears the transparency bit
};
// "Change Animation Properties" on the frames in scope (the dialog's: those
// selected in the strip). Nothing given changes nothing.
CommandResult setAnimationProperties(AnimatedDocument& document, const AnimationProperties& properties,
                                     const FrameScope& scope = FrameScope::selectedInStrip());

// "Step Forward" / "Step Backward": the next or previous frame becomes
// current (no undo).
bool stepForward(AnimatedDocument& document);
bool stepBackward(AnimatedDocument& document);

} // namespace quill::edit
