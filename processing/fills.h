// Fills: one colour, or the current pattern, over every opaque pixel of an
// image; and the process-wide pattern itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/frame.h"
#include "core/image_result.h"
#include "core/raster_image.h"

namespace quill {

// A fill colour in the palette's order.
struct FillColor {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
};

// The pattern "Use Pattern" fills with: one image of any mode, with or
// without a mask, set by "Define Pattern" and cleared by "Discard Pattern".
// Images are shared and never change, so holding the reference is enough to
// keep the pattern steady while a fill runs.
class CurrentPattern {
public:
    const ImageRef& get() const { return pattern_; }
    // Installs a pattern (null clears it) and hands back the previous one.
    ImageRef set(ImageRef pattern)
    {
        pattern_.swap(pattern);
        return pattern;
    }

private:
    ImageRef pattern_;
};

// The application's pattern.
CurrentPattern& currentPattern();

struct PatternPixel {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
};

// A pattern tiled over the plane from (0, 0): the pixel at (x mod width,
// y mod height), its colour through the palette for indexed patterns, its
// alpha the mask value (a byte mask's byte; 255 or 0 for a bit mask), 255
// without a mask. The pattern is unpacked once, so sampling is a lookup.
class PatternSample {
public:
    explicit PatternSample(const RasterImage& pattern);
    bool valid() const { return width_ > 0; }
    PatternPixel at(int x, int y) const { return pixels_[size_t(y % height_) * size_t(width_) + size_t(x % width_)]; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<PatternPixel> pixels_;
};

// (new * alpha + (255 - alpha) * old) >> 8: the shift, not a division by 255,
// is the fill's own rule, so an opaque 255 over anything gives 254.
inline uint8_t Blend(int newValue, int oldValue, int alpha)
{
    return uint8_t((newValue * alpha + (255 - alpha) * oldValue) >> 8);
}

// A new image of the same size, mode, palette and mask whose opaque pixels
// (mask non-zero, or no mask) hold the colour and whose transparent pixels
// hold 0 (index 0, or black). Indexed images take the first palette entry
// equal to the colour. Posts "Color Fill: Invalid parameters !" (no image or
// no colour) or "Color Fill: Cannot find the color in the palette !" as
// errors and returns none with Reported; Memory as usual.
ImageResult FillWithColor(const RasterImage* image, const FillColor* color);

// "Use Color..." on an indexed selection whose palette lacks the colour:
// the colour goes into the lowest palette entry that no pixel of the
// selection merged into the frame's image uses (transparent pixels count
// too), in the palettes of both, so the fill can find it. The images come
// back as they were when the selection's palette holds the colour already or
// is not indexed; as copies with the new entry otherwise; as none when every
// entry is in use (after the error "Color cannot be found in the palette !").
struct PalettesWithColor {
    bool ok = false;
    ImageRef image;     // the frame's image (may be null)
    ImageRef selection; // the floating selection
};
PalettesWithColor putColorInPalettes(const ImageRef& image, const ImageRef& selection, const Rect& floatRect,
                                     const FillColor& color);

// A new image of the same size, mode and mask where every opaque pixel is
// the sample blended over it (Blend per channel; gray images blend the
// sample's luminance), and every transparent pixel is blended with a zero
// sample. Only 24-bit and gray images: any other mode posts "Pattern Fill:
// Works only on full color or gray level images !". Without an image, or
// without a sampler while no pattern is defined: "Pattern Fill: Invalid
// parameters !". Both give none with Reported. Without a sampler the current
// pattern is used.
ImageResult FillWithPattern(const RasterImage* image, const PatternSample* sampler = nullptr);

} // namespace quill
