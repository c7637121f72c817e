// What a frame of an animation looks like: the frames shown with it, and
// every frame rendered as a whole picture (Expand Frames).
#pragma once

#include "core/frame.h"
#include "core/layer_stack.h"
#include "core/progress.h"
#include "core/result_code.h"

namespace quill {

// Whether a frame stays visible under the frames that follow it: disposal
// 0 ("No disposal specified") and 1 ("Do not dispose") leave it in place;
// 2 and 3 ("Restore to background color", "Restore to previous") remove it
// once its own time is over.
inline bool staysVisible(uint8_t controlByte) { return (controlByte & 0x0C) == 0 || (controlByte & 0x0C) == 4; }

// Adds a frame's layers to the stack: its image at its position, then its
// floating selection at the position plus the selection's offset.
void addFrameLayers(const Frame& frame, LayerStack& stack);

// Fills the stack (canvas = the screen) with the picture of frame `index`:
// bottom to top, every earlier frame that stays visible and the frame itself,
// each as its image and then its floating selection. With currentOnly, only
// the frame's own image and selection. The frames must outlive the stack.
//
//   disposal 1, 2, 1: the picture of frame 2 holds frames 0 and 2, not 1.
void buildFramePicture(const FrameList& frames, int index, int screenWidth, int screenHeight, LayerStack& stack,
                       bool currentOnly = false);

// Every frame rendered with the frames it shows: a 24-bit image with an
// opacity mask cut to what is not transparent, placed where that part lies.
// Each new frame keeps delay, selection, preview flag and the control byte
// without its transparency bit (set again when some pixels are transparent);
// a frame that renders fully transparent has no image. Ok, Aborted or
// Memory (out is then left empty). The input is not modified.
ResultCode composeFrames(const FrameList& frames, int screenWidth, int screenHeight, const Callbacks& callbacks,
                         FrameList& out);

} // namespace quill
