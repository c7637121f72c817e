// The animation's canvas (logical screen): typed dimensions, or the bounding
// box of everything the frames show.
#pragma once

#include <cstdint>
#include <string>

#include "core/animated_document.h"
#include "core/frame.h"
#include "core/host.h"
#include "core/result_code.h"

namespace quill {

// The canvas dialog's record. Fields start at the current canvas size.
class CanvasOptions final : public OptionsPrompt {
public:
    static constexpr int kMaxSide = 65535; // the dialog's field range is 1 .. 65535

    CanvasOptions(int startWidth, int startHeight) : width(startWidth), height(startHeight) {}

    int width;
    int height;
    bool sizeToFit = false; // "Size To Fit Image": the size fields are ignored

    std::string title() const override { return "Canvas Size"; }
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

struct CanvasChange {
    ResultCode code = ResultCode::Ok;
    FrameList frames; // the new list (images shared with the old one)
    int width = 0;    // the new canvas size
    int height = 0;
    bool changed = false; // false: same size and nothing moved, so nothing to record
};

// The frames on a new canvas. Typed size (1 .. 65535 each): the frames keep
// their positions. Size to fit: the canvas becomes the union of every frame's
// image and floating selection at their places, and the content moves so the
// union starts at (0, 0): a frame with an image moves its position (its
// selection, placed relative to the frame, moves along); a frame holding only
// a selection moves the selection's rectangle. With nothing to fit, nothing
// changes.
//
//     frames at (-3, 2) and (4, -1)        after fitting
//       ...BBB                               ...BBB      canvas = union,
//       AAABBB            ->                 AAABBB      A at (0, 3),
//       AAA                                  AAA         B at (7, 0)
//
// Internal when a typed size is out of range, or when fitting would need a
// canvas beyond 65535 or a frame position beyond the signed 16-bit range;
// the frames are then returned unchanged.
CanvasChange ChangeCanvas(const FrameList& frames, int screenWidth, int screenHeight, const CanvasOptions& options);

// The canvas command on a document, with the dialog's record already
// answered: when the size or any position changes, records the undo state
// "Canvas Size Change", installs the moved frames and the new size, marks the
// document modified and tells the views the size changed. Ok also when
// nothing changes (nothing is recorded); Internal when ChangeCanvas fails or
// the new canvas exceeds what a document holds (32767).
ResultCode ChangeDocumentCanvas(AnimatedDocument& document, const CanvasOptions& options);

} // namespace quill
