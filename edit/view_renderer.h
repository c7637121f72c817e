// What a view shows of a document, as 32-bit rows: the toolkit only copies
// them to the screen (or the printer) and never touches a pixel itself.
//
// ViewPicture holds the layers of one frame's picture, bottom to top:
//   background  the frames under the current one that stay visible,
//               flattened into one 24-bit image with opacity when the
//               picture is built (so a repaint composites at most three
//               layers however long the animation)
//   frame       the current frame's image at its position
//   selection   its floating selection at the frame position plus its offset
//
// renderPicture draws a part of that picture at a zoom, in bands of rows,
// each band in named steps:
//   mapping       every target column's and row's canvas point, once
//   composite     the layers "over" each other at those points
//   backdrop      a checkerboard of white and light blue squares counted
//                 from the picture's top-left corner (so it scrolls with the
//                 picture), or white for printing, blended under the
//                 composite by its opacity
//   edges         the floating selection's outline, dashes of black and
//                 white that move with the phase
#pragma once

#include <cstdint>
#include <functional>

#include "core/animated_document.h"
#include "core/layer_stack.h"
#include "edit/view_zoom.h"

namespace quill::edit {

class ViewPicture {
public:
    ViewPicture() = default;
    ViewPicture(const ViewPicture&) = delete;
    ViewPicture& operator=(const ViewPicture&) = delete;

    // The picture of frame `index`; with currentOnly just the frame's own
    // image and selection. An index outside the list gives an empty picture.
    // False when there was no memory to flatten the frames below: the
    // picture then shows the frame alone.
    bool build(const FrameList& frames, int screenWidth, int screenHeight, int index, bool currentOnly = false);
    bool build(const AnimatedDocument& document, int index, bool currentOnly = false);
    void clear();

    int canvasWidth() const { return stack_.canvasWidth(); }
    int canvasHeight() const { return stack_.canvasHeight(); }
    Size canvas() const { return {canvasWidth(), canvasHeight()}; }
    bool isEmpty() const { return stack_.count() == 0; }
    const LayerStack& layers() const { return stack_; }

    // The composite at a canvas point: what the status bar reports under
    // the pointer. False for an empty picture.
    bool sample(int x, int y, LayerSample& out) const;

    // The floating selection and its top-left corner on the canvas; null
    // when the frame has none.
    const RasterImage* selection() const { return floating_.get(); }
    Point selectionOrigin() const { return selectionOrigin_; }

private:
    ImageRef background_; // kept alive with the images the stack points into
    ImageRef image_;
    ImageRef floating_;
    Point selectionOrigin_;
    LayerStack stack_;
};

// A 32-bit pixel as the rows hold it: 0xFFRRGGBB.
inline uint32_t packPixel(uint8_t red, uint8_t green, uint8_t blue)
{
    return 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

struct RenderRequest {
    Size picture;      // the whole picture in target pixels: the zoomed canvas (times the screen's pixel ratio)
    DisplayRect area;  // the part wanted, from the picture's top-left corner; clipped to the picture
    int checkerSquare = 16; // side of the backdrop's squares in target pixels; 0 for a white backdrop
    int bandRows = 128;
    int edgePhase = -1; // 0 .. 7: draw the selection's edges at this phase; negative: none
    int edgeUnit = 1;   // target pixels per step of the edges' dashes (the screen's pixel ratio)
};

// Receives one band: its first row (counted from the area's top), its row
// count, and rows of area.width pixels each, one after the other.
using BandSink = std::function<void(int top, int rowCount, const uint32_t* rows)>;

// Renders the area band by band. False (nothing more drawn) when no memory
// for a band could be had; an empty area or picture draws nothing.
bool renderPicture(const ViewPicture& picture, const RenderRequest& request, const BandSink& sink);

// The backdrop's colour at a target point: light blue (192, 192, 255) where
// the square's column and row numbers add up even, white where odd; white
// everywhere when square is 0.
uint32_t backdropPixel(int x, int y, int square);

// The phase after `phase`: edges move by one pixel per step, eight steps a turn.
inline int nextEdgePhase(int phase) { return (phase + 1) % 8; }

} // namespace quill::edit
