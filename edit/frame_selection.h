// The frame-level steps the selection commands and the conversions share:
// a frame's picture with its selection merged in, and a split picture
// installed back as image and selection.
#pragma once

#include "core/frame.h"
#include "processing/selection_ops.h"

namespace quill::edit {

// A frame's whole picture: its image with the selection merged in (or just
// the one of the two it has), and where that picture lies on the canvas.
struct FramePicture {
    ResultCode code = ResultCode::Ok; // Memory when the merge failed
    ImageRef picture;                 // null when the frame holds neither
    int64_t left = 0;                 // canvas position of the picture
    int64_t top = 0;
    Rect selection; // where the selection lay in the picture; empty without one
};
FramePicture pictureOf(const Frame& frame);

// Installs a picture lying at (left, top) on the canvas, split by a mask, as
// the frame's image and selection: the lifted part floats (its rectangle the
// mask's bounds), the rest is the image, cropped to what stays opaque when
// that is smaller (the position moving along); with nothing lifted the whole
// picture is the image and nothing floats; with nothing left the frame holds
// the selection only. Internal when a position leaves the 16-bit range.
ResultCode installSplit(Frame& frame, ImageRef picture, SplitSelection split, int64_t left, int64_t top);

} // namespace quill::edit
