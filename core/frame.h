// Frame: one picture of a document placed on its logical screen.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/raster_image.h"

namespace quill {

using ImageRef = std::shared_ptr<const RasterImage>;

// Graphic-control flags of a frame (GIF's packed byte).
namespace control {
inline constexpr uint8_t kTransparent = 0x01; // the frame has transparent pixels
inline constexpr uint8_t kUserInput = 0x02;   // wait for user input
inline constexpr uint8_t kDisposalMask = 0x1C;
inline constexpr int kDisposalShift = 2;
// Disposal methods (bits 2-4).
inline constexpr int kNoDisposal = 0;        // "No disposal specified"
inline constexpr int kDoNotDispose = 1;      // "Do not dispose"
inline constexpr int kRestoreBackground = 2; // "Restore to background color"
inline constexpr int kRestorePrevious = 3;   // "Restore to previous"
inline int disposal(uint8_t controlByte) { return (controlByte & kDisposalMask) >> kDisposalShift; }
// The name a disposal method is shown with; methods 4 .. 7 are not defined.
inline const char* disposalName(int method)
{
    switch (method) {
    case kNoDisposal: return "No disposal specified";
    case kDoNotDispose: return "Do not dispose";
    case kRestoreBackground: return "Restore to background color";
    case kRestorePrevious: return "Restore to previous";
    default: return "Undefined";
    }
}
inline uint8_t withDisposal(uint8_t controlByte, int method)
{
    return uint8_t((controlByte & ~kDisposalMask) | ((method & 7) << kDisposalShift));
}
} // namespace control

struct Frame {
    // Images are shared, never edited once a document holds them: copying a
    // Frame shares its images (undo records and duplicated lists rely on it).
    ImageRef image;   // the frame's pixels; null for an empty frame
    int16_t left = 0; // position on the logical screen
    int16_t top = 0;
    uint16_t delay = 0;      // hundredths of a second
    uint8_t controlByte = 0; // see namespace control
    ImageRef floating;       // floating selection, or null
    Rect floatRect;          // of the floating selection, relative to left/top
    bool busy = false;       // a long operation, a save or playback uses it
    bool selected = false;   // selected in the frame strip
    bool showPreview = true; // the frame strip shows its thumbnail row
};

using FrameList = std::vector<Frame>;

// A new list of count empty frames.
inline FrameList makeFrames(size_t count) { return FrameList(count); }

} // namespace quill
