/*
 * Wraps the document's frame-list operations and frame-property edits as calls that return a
 * CommandResult. Simple operations report done when the document says it changed. When it did not,
 * busyOr separates a refusal because a frame is busy from plain no-op. Property changes go through
 * a whole-document CommandRun, which edits a draft and commits it as one undo step.
 */
#include "edit/frame_commands.h"

#include "edit/command_run.h"

namespace quill::edit {

namespace {

// Called after the document operation has returned. When nothing was done, a busy frame makes it a
// refusal, otherwise the command simply did nothing.
CommandResult busyOr(const AnimatedDocument& document, bool done)
{
    if (done)
        return CommandResult::done();
    return document.anyFrameBusy() ? CommandResult::refused("a frame is busy") : CommandResult::nothing();
}

} // namespace

CommandResult expandFrames(AnimatedDocument& document, const Callbacks& callbacks)
{
    if (document.anyFrameBusy())
        return CommandResult::refused("a frame is busy");
    const ResultCode code = document.expandFrames(callbacks);
    return code == ResultCode::Ok ? CommandResult::done() : CommandResult::failed(code);
}

CommandResult insertNewFrame(AnimatedDocument& document) { return busyOr(document, document.insertNewFrame()); }

CommandResult insertFrames(AnimatedDocument& document, FrameList frames)
{
    return busyOr(document, document.insertFrames(std::move(frames)));
}

CommandResult removeFrames(AnimatedDocument& document) { return busyOr(document, document.removeFrames()); }

CommandResult createDuplicates(AnimatedDocument& document, int count)
{
    if (document.anyFrameBusy())
        return CommandResult::refused("a frame is busy");
    // The frame count before duplicating tells whether duplicates were actually added, since
    // success alone does not say so.
    const int frames = document.frameCount();
    const ResultCode code = document.createDuplicates(count);
    if (code != ResultCode::Ok)
        return CommandResult::failed(code);
    return document.frameCount() != frames ? CommandResult::done() : CommandResult::nothing();
}

CommandResult changeLoopCount(AnimatedDocument& document, int16_t loopCount)
{
    return busyOr(document, document.changeLoopCount(loopCount));
}

CommandResult setAnimationProperties(AnimatedDocument& document, const AnimationProperties& properties,
                                     const FrameScope& scope)
{
    int outside = -1;
    const auto frames = scope.resolve(document, &outside);
    // An out-of-range chosen index is reported by number, e.g. frame 7 of a five-frame document
    // gives "there is no frame 7".
    if (!frames)
        return CommandResult::refused("there is no frame " + std::to_string(outside), outside);
    // When no property is given, nothing changes and no undo step is made.
    if (!properties.loopCount && !properties.delay && !properties.disposal)
        return CommandResult::nothing();
    // The run fails to start when a frame is busy. All changes are made on its draft, so nothing
    // reaches the document before commit.
    CommandRun run(document, {}, {}, CommandRun::kWholeDocument);
    if (!run.started())
        return CommandResult::refused("a frame is busy");
    DocumentState& next = run.draft();
    if (properties.loopCount)
        next.loopCount = *properties.loopCount;
    for (int i : *frames) {
        Frame& f = next.frames[size_t(i)];
        if (properties.delay)
            f.delay = *properties.delay;
        if (properties.disposal)
            f.controlByte = uint8_t((*properties.disposal & 7) << control::kDisposalShift);
    }
    // Records every change of this call as one undo step named "Change Animation Properties".
    run.commit("Change Animation Properties", DocumentChange::FrameProperties);
    return CommandResult::done();
}

bool stepForward(AnimatedDocument& document) { return document.nextFrame(); }
bool stepBackward(AnimatedDocument& document) { return document.previousFrame(); }

} // namespace quill::edit
