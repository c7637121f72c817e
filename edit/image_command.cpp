/*
 * Runs declared image and frame commands over the frames a scope selects, and gives the menu state
 * for each. A run checks every frame first through framesToRun; then it either edits each frame's
 * targets where they are (editTargets and place) or transforms the whole animation when
 * wholeAnimation allows it. Runner works on the draft held by CommandRun and gathers in changed_,
 * onSelection_ and parts_ what commit needs. Commit happens only after every routine has succeeded
 * and something changed. canRunOn applies the same busy and refusal checks without running
 * anything.
 */
#include "edit/image_command.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "edit/command_run.h"
#include "processing/rotate.h"

namespace quill::edit {

namespace {

// Frame positions are stored as int16_t, so every new left or top is computed in 64 bits and
// checked here before it is narrowed.
bool fitsPosition(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// The targets of a frame under a rule: pointers to the frame's image and/or
// floating references, in the order they are worked on.
std::vector<ImageRef Frame::*> targetsOf(const Frame& frame, Target rule)
{
    // The returned member pointers are read as frame.*member, so the caller can both read a target
    // and replace it in the frame record.
    switch (rule) {
    case Target::SelectionElseImage:
        if (frame.floating)
            return {&Frame::floating};
        if (frame.image)
            return {&Frame::image};
        return {};
    case Target::ImageThenSelection: {
        std::vector<ImageRef Frame::*> both;
        if (frame.image)
            both.push_back(&Frame::image);
        if (frame.floating)
            both.push_back(&Frame::floating);
        return both;
    }
    // A floating selection gives no targets here; refusalFor turns that case into a refusal before
    // any routine runs.
    case Target::ImageOnly:
        if (frame.image && !frame.floating)
            return {&Frame::image};
        return {};
    }
    return {};
}

// The target the desktop's menu rule looks at: the image (or, without one,
// the selection) for whole-image conversions, else the target itself.
const RasterImage* menuTarget(const Frame& frame, Target rule)
{
    // Whole-image conversions judge the menu by the image even when a selection also floats, and
    // by the selection only when there is no image.
    if (rule == Target::ImageThenSelection)
        return frame.image ? frame.image.get() : frame.floating.get();
    const auto targets = targetsOf(frame, rule);
    return targets.empty() ? nullptr : (frame.*targets.front()).get();
}

// Why the command does not apply to a frame; empty when it does (or when
// the frame has nothing for it to do).
std::string refusalFor(const Frame& frame, const ImageCommand& command)
{
    // This refusal is checked before `accepts`, so ImageOnly commands are refused with a selection
    // even when they have no `accepts` test.
    if (command.target == Target::ImageOnly && frame.floating)
        return "works on the whole image: not while a selection floats";
    if (!command.accepts)
        return {};
    // Only the first target the routine does not take is reported, with its colour mode, for
    // example "needs a 24-bit image, not 8-bit indexed colour".
    for (auto member : targetsOf(frame, command.target)) {
        const RasterImage& image = *(frame.*member);
        if (!command.accepts(image))
            return command.refusal + ", not " + colorModeName(image);
    }
    return {};
}

bool wholeAnimation(const AnimatedDocument& document, const ImageCommand& command, const FrameScope& scope,
                    const std::vector<int>& frames)
{
    // The whole-animation form needs geometry, a scope other than the current frame, and as many
    // frames in the list as the document holds. Any floating selection falls back to editing each
    // target where it is.
    if (!command.animation || scope.isCurrent() || int(frames.size()) != document.frameCount())
        return false;
    return std::none_of(document.frames().begin(), document.frames().end(),
                        [](const Frame& f) { return bool(f.floating); });
}

// Releases an all-opaque mask; true when the result is wholly transparent
// (the target is then removed).
bool settle(RasterImage& result)
{
    // Only the two extreme states act: an opaque mask is dropped, a transparent result reports
    // removal, and a partial mask is kept.
    const MaskState state = result.maskState();
    if (state == MaskState::Opaque)
        result.releaseMask();
    return state == MaskState::Transparent;
}

// The frames in scope, when the command can start on them; otherwise none,
// with the refusal: a frame outside the list, a busy frame, or what
// `refuse` says of a frame (a failed result; Ok when it applies).
template <class Refuse>
std::optional<std::vector<int>> framesToRun(const AnimatedDocument& document, const FrameScope& scope, Refuse refuse,
                                            CommandResult& refusal)
{
    // resolve sets `outside` to the frame number that is not in the document, so the refusal can
    // name it.
    int outside = -1;
    auto frames = scope.resolve(document, &outside);
    if (!frames) {
        refusal = CommandResult::refused("there is no frame " + std::to_string(outside), outside);
        return std::nullopt;
    }
    for (int i : *frames) {
        const Frame& f = document.frames()[size_t(i)];
        // A busy frame is refused before `refuse` is asked about it. The first result that tests
        // false stops the scan, so `refusal` holds that frame's failure; nothing() lets the frame
        // pass.
        refusal = f.busy ? CommandResult::refused("the frame is busy", i) : refuse(f, i);
        if (!refusal)
            return std::nullopt;
    }
    return frames;
}

class Runner {
public:
    Runner(AnimatedDocument& document, const ImageCommand& command, const Callbacks& callbacks)
        : document_(document), command_(command), callbacks_(callbacks)
    {
    }

    CommandResult run(const FrameScope& scope)
    {
        CommandResult refusal;
        const auto frames = framesToRun(
            document_, scope,
            [&](const Frame& f, int i) {
                std::string why = refusalFor(f, command_);
                if (why.empty())
                    return CommandResult::nothing();
                // Refusing an ImageOnly command because a selection floats is reported as
                // Internal; a target in the wrong colour mode is reported as ColorMode.
                const bool selection = command_.target == Target::ImageOnly && f.floating;
                return CommandResult::failed(selection ? ResultCode::Internal : ResultCode::ColorMode, i,
                                             std::move(why));
            },
            refusal);
        if (!frames)
            return refusal;
        const bool whole = wholeAnimation(document_, command_, scope, *frames);
        // CommandRun is told about the whole-animation form. The busy frames and caption are set
        // up inside it, and started() is false when a frame could not be taken.
        CommandRun run(document_, *frames, command_.caption, whole);
        if (!run.started())
            return CommandResult::refused("a frame is busy");
        CommandResult result = whole ? transformAnimation(run) : editTargets(run);
        // Failures are posted only for commands that ask for it; the failed result is returned
        // either way.
        if (!result && command_.reportsFailure)
            reportResult(result.code);
        // A failure, or a run in which no target changed, returns without commit, so no undo step
        // is recorded.
        if (!result || !changed_)
            return result;
        // The selection undo name is used when at least one edited target was a floating
        // selection, for example "Flip Selection" instead of "Flip Image".
        const std::string& name =
            onSelection_ && !command_.undoNameOnSelection.empty() ? command_.undoNameOnSelection : command_.undoName;
        run.commit(name, parts_);
        return CommandResult::done();
    }

private:
    CommandResult fail(ResultCode code, int frame, std::string reason = {})
    {
        // A failed routine result whose code is still Ok is reported as Memory, so a failure never
        // comes back with the Ok code.
        return CommandResult::failed(code == ResultCode::Ok ? ResultCode::Memory : code, frame, std::move(reason));
    }

    // Each frame's targets in place, following the command's anchor.
    CommandResult editTargets(CommandRun& run)
    {
        for (int i : run.frames()) {
            Frame& frame = run.draft().frames[size_t(i)];
            for (auto member : targetsOf(frame, command_.target)) {
                // The old target is kept in `before` because place needs its size after the frame
                // member has been replaced.
                const ImageRef before = frame.*member;
                ImageResult made = command_.routine(*before, callbacks_);
                if (made.failed())
                    return fail(made.code, i);
                // A result that is neither failed nor made means the routine had nothing to
                // change, for example a resize to the same size. The target is left as it was and
                // counts as no change.
                if (!made)
                    continue;
                const bool isSelection = member == &Frame::floating;
                // Settle runs before place, but place still uses the result's size; the target is
                // removed only after its position has been accepted.
                const bool gone = command_.maskRule == MaskRule::Settle && settle(*made);
                if (!place(frame, isSelection, *before, *made))
                    return fail(ResultCode::Internal, i, "the frame would move beyond the position range");
                if (gone) {
                    frame.*member = nullptr;
                    // A removed selection also loses its rectangle, so no empty float area is left
                    // behind.
                    if (isSelection)
                        frame.floatRect = Rect{};
                } else {
                    frame.*member = made.take();
                }
                changed_ = true;
                onSelection_ = onSelection_ || isSelection;
                // Each edited target adds pixels and palette to the change parts; only selection
                // targets add Selection.
                parts_ |=
                    DocumentChange::Pixels | DocumentChange::Palette | (isSelection ? DocumentChange::Selection : 0u);
            }
        }
        return CommandResult::nothing();
    }

    // Places a target's result: a selection's rectangle within the frame, an
    // image's position on the screen.
    bool place(Frame& frame, bool isSelection, const RasterImage& before, const RasterImage& after)
    {
        if (isSelection) {
            Rect& r = frame.floatRect;
            // keepCentre sets the selection's left and top. With TopLeft they stay as they were,
            // and in both cases right and bottom follow the new size.
            if (command_.anchor == Anchor::Centre) {
                const quill::Placement p =
                    keepCentre(r.left, r.top, before.width(), before.height(), after.width(), after.height());
                r.left = p.left;
                r.top = p.top;
            }
            r.right = r.left + after.width();
            r.bottom = r.top + after.height();
            return true;
        }
        if (command_.anchor == Anchor::TopLeft)
            return true;
        // Integer halves, for example left 10, width 101 becoming 51: 10 + 50 - 25 = 35. The sum
        // is 64-bit so it can be range-checked before it is narrowed.
        const int64_t left = int64_t(frame.left) + before.width() / 2 - after.width() / 2;
        const int64_t top = int64_t(frame.top) + before.height() / 2 - after.height() / 2;
        if (!fitsPosition(left) || !fitsPosition(top))
            return false;
        // Positions is reported only when the frame actually moved. A centred flip, which keeps
        // the size, leaves the position unchanged.
        if (left != frame.left || top != frame.top)
            parts_ |= DocumentChange::Positions;
        frame.left = int16_t(left);
        frame.top = int16_t(top);
        return true;
    }

    // The whole animation: a new screen, every frame's image transformed and
    // placed on it.
    CommandResult transformAnimation(CommandRun& run)
    {
        const AnimationGeometry& geometry = *command_.animation;
        DocumentState& state = run.draft();
        const AnimationGeometry::Size before{state.screenWidth, state.screenHeight};
        const AnimationGeometry::Size after = geometry.screen(before);
        // The new screen must be 1 .. 32767 on each side, because screen sizes are stored as
        // int16_t (narrowed below).
        if (after.width < 1 || after.height < 1 || after.width > INT16_MAX || after.height > INT16_MAX)
            return fail(ResultCode::Internal, -1,
                        "the canvas would be " + std::to_string(after.width) + " x " + std::to_string(after.height) +
                            ", beyond 32767 x 32767");
        for (size_t i = 0; i < state.frames.size(); ++i) {
            Frame& frame = state.frames[i];
            // Frames without an image are skipped. No frame has a selection in this form, because
            // wholeAnimation required none to float.
            if (!frame.image)
                continue;
            ImageResult made = geometry.routine ? geometry.routine(*frame.image, before, after, callbacks_)
                                                : command_.routine(*frame.image, callbacks_);
            if (made.failed())
                return fail(made.code, int(i));
            // With placeUnchanged, an unchanged image is still given a new position on the new
            // screen; otherwise the frame keeps both its image and position.
            if (!made && !geometry.placeUnchanged)
                continue;
            const RasterImage& placed = made ? *made : *frame.image;
            const AnimationGeometry::Point p = geometry.place(frame, *frame.image, placed, before, after);
            // The position is checked before the image is replaced, so a failure stops the loop;
            // the draft is then left uncommitted by run.
            if (!fitsPosition(p.x) || !fitsPosition(p.y))
                return fail(ResultCode::Internal, int(i), "the frame would move beyond the position range");
            frame.left = int16_t(p.x);
            frame.top = int16_t(p.y);
            if (made) {
                if (command_.maskRule == MaskRule::Settle && settle(*made))
                    frame.image = nullptr;
                else
                    frame.image = made.take();
            }
        }
        state.screenWidth = int16_t(after.width);
        state.screenHeight = int16_t(after.height);
        changed_ = true;
        // This assigns rather than adds the parts: the whole form changes pixels, palette and
        // positions, never a selection.
        parts_ = DocumentChange::Pixels | DocumentChange::Palette | DocumentChange::Positions;
        return CommandResult::nothing();
    }

    AnimatedDocument& document_;
    const ImageCommand& command_;
    const Callbacks& callbacks_;
    bool changed_ = false;
    bool onSelection_ = false;
    unsigned parts_ = 0;
};

} // namespace

std::string colorModeName(const RasterImage& image)
{
    switch (image.bitsPerPixel()) {
    case 1: return "1-bit";
    case 4: return "4-bit indexed colour";
    case 8: return image.testGrayRamp() ? "8-bit grayscale" : "8-bit indexed colour";
    // Every depth other than 1, 4 and 8 is named 24-bit colour. At 8 bits the grey-ramp test
    // separates grayscale from indexed colour.
    default: return "24-bit colour";
    }
}

namespace {

// The menu state over the frames in scope: none busy or refused, and at
// least one with something to do.
template <class Refuses, class HasWork>
bool canRunOn(const AnimatedDocument& document, const FrameScope& scope, Refuses refuses, HasWork hasWork)
{
    // A scope that names a frame outside the document disables the command.
    const auto frames = scope.resolve(document);
    if (!frames)
        return false;
    bool anything = false;
    for (int i : *frames) {
        const Frame& f = document.frames()[size_t(i)];
        // One busy or refused frame disables the command, even when other frames could run it.
        if (f.busy || refuses(f))
            return false;
        // At least one frame must have work; a scope with no frames, or with only empty frames,
        // gives false.
        anything = anything || hasWork(f);
    }
    return anything;
}

} // namespace

bool canRun(const AnimatedDocument& document, const ImageCommand& command, const FrameScope& scope)
{
    return canRunOn(
        document, scope, [&](const Frame& f) { return !refusalFor(f, command).empty(); },
        [&](const Frame& f) {
            const RasterImage* target = menuTarget(f, command.target);
            // A frame with no menu target has no work. Otherwise enabledFor, when set, adds the
            // desktop's rule on top of `accepts`.
            return target && (!command.enabledFor || command.enabledFor(*target));
        });
}

CommandResult runImageCommand(AnimatedDocument& document, const ImageCommand& command, const FrameScope& scope,
                              const Callbacks& callbacks)
{
    return Runner(document, command, callbacks).run(scope);
}

bool canRun(const AnimatedDocument& document, const FrameCommand& command, const FrameScope& scope)
{
    return canRunOn(
        document, scope, [&](const Frame& f) { return command.refusal && !command.refusal(f).empty(); },
        [&](const Frame& f) { return !command.enabledFor || command.enabledFor(f); });
}

CommandResult runFrameCommand(AnimatedDocument& document, const FrameCommand& command, const FrameScope& scope,
                              const Callbacks& callbacks)
{
    CommandResult refusal;
    const auto frames = framesToRun(
        document, scope,
        [&](const Frame& f, int i) {
            // A frame command's refusal is always reported as ColorMode for the first frame
            // refused.
            std::string why = command.refusal ? command.refusal(f) : std::string();
            return why.empty() ? CommandResult::nothing() : CommandResult::failed(ResultCode::ColorMode, i, why);
        },
        refusal);
    if (!frames)
        return refusal;
    CommandRun run(document, *frames, command.caption);
    if (!run.started())
        return CommandResult::refused("a frame is busy");
    // Every frame edit sees the draft's screen size, so commands such as paste can place content
    // against the screen.
    const FrameContext context{run.draft().screenWidth, run.draft().screenHeight, callbacks};
    bool anyChanged = false;
    for (int i : run.frames()) {
        bool changed = false;
        // Frames are edited in the draft in list order. The first code other than Ok returns at
        // once with that frame's index, and nothing is committed.
        const ResultCode code = command.edit(run.draft().frames[size_t(i)], context, changed);
        if (code != ResultCode::Ok) {
            if (command.reportsFailure)
                reportResult(code);
            return CommandResult::failed(code, i);
        }
        anyChanged = anyChanged || changed;
    }
    // A run in which no frame reports a change records no undo step.
    if (!anyChanged)
        return CommandResult::nothing();
    run.commit(command.undoName, command.parts);
    return CommandResult::done();
}

} // namespace quill::edit
