// Rotation by quarter turns or by any whole number of degrees, and mirroring.
#pragma once

#include <memory>
#include <string>

#include "core/host.h"
#include "core/raster_image.h"
#include "core/result_code.h"

namespace quill {

// An angle in whole degrees (positive clockwise) brought into 0 .. 359.
int normalizeAngle(long long degrees);

// The image rotated clockwise by the angle (normalised first). 90, 180 and
// 270 are exact quarter turns (RotateQuarter); every other angle, 0 included,
// resamples: 24-bit images bilinearly, weighting colours by opacity; 1-, 4- and
// 8-bit images by nearest neighbour, keeping their palette and indices. The
// general result always has a mask (opaque where the source covered it) and is
// trimmed to its opaque pixels; when none stays opaque the result is none
// with Ok. Any colour mode. Memory when the result cannot be allocated
// (including a rotated size beyond 32767). The caller owns the result.
std::unique_ptr<RasterImage> RotateImage(const RasterImage& image, long long degrees, ResultCode* result = nullptr);

// Exact quarter turns, clockwise; pixels and mask move without arithmetic:
//
//     source W x H        90: H x W        180: W x H       270: H x W
//       a b c               d a              f e d            c f
//       d e f               e b              c b a            b e
//                           f c                               a d
//
// Only 90, 180 and 270; any other angle, or an allocation failure, gives none.
// Any colour mode; the palette is copied. The caller owns the result.
std::unique_ptr<RasterImage> RotateQuarter(const RasterImage& image, int degrees);

namespace flip {
inline constexpr int kVertical = 1;   // reverse the order of rows
inline constexpr int kHorizontal = 2; // reverse the pixels within each row
} // namespace flip

// A mirrored copy: rows reversed for kVertical, pixels within rows reversed
// for kHorizontal (both: a half turn). The mask is mirrored the same way.
// Any colour mode; none only when the copy cannot be allocated. The caller
// owns the result.
std::unique_ptr<RasterImage> FlipImage(const RasterImage& image, int axes);

// Where a rotated image goes so that its centre stays put: new left = old
// centre x - new width / 2, new top = old centre y - new height / 2, the
// centre being left + width / 2, top + height / 2 (integer halves).
struct Placement {
    int left = 0;
    int top = 0;
};
Placement keepCentre(int left, int top, int oldWidth, int oldHeight, int newWidth, int newHeight);

// The rotate dialog's record: direction and angle 0 .. 360.
class RotateOptions final : public OptionsPrompt {
public:
    bool clockwise = true;
    int angle = 0;

    // The angle handed to the rotation: negated for counter-clockwise.
    int signedAngle() const { return clockwise ? angle : -angle; }

    std::string title() const override { return "Rotate"; }
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

} // namespace quill
