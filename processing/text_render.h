// Text as a floating selection: one line of text rendered as a shape (the
// mask), its pixels colour 0 of the image it is added to, cropped to its ink.
//
// Fonts are a platform service reached through TextRasterizer, so nothing
// here depends on a toolkit; the one implementation (freetype_text) serves
// the command line and the desktop alike, which therefore draw the same text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/image_result.h"
#include "core/raster_image.h"

namespace quill {

struct FontSpec {
    std::string family;
    int pointSize = 36; // points at 96 dots per inch
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
};

// Ink coverage: 0 paper, 255 full ink, one byte per pixel, top row first.
struct InkPlane {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink;
};

struct TextExtent {
    int width = 0;  // the advance of the whole text
    int height = 0; // the line: ascent + descent
};

class TextRasterizer {
public:
    virtual ~TextRasterizer() = default;
    // The installed font families, each once, sorted by name.
    virtual std::vector<std::string> families() = 0;
    // Nothing when the font cannot be loaded.
    virtual std::optional<TextExtent> measure(const FontSpec& font, std::string_view utf8) = 0;
    // Draws the text with the top of its line at (x, 0), adding ink to the
    // plane (clipped to it): anti-aliased coverage, or bilevel (0 or 255).
    virtual bool draw(const FontSpec& font, std::string_view utf8, int x, bool antialiased, InkPlane& plane) = 0;
};

// The font used when the chosen one is not installed (the package
// fonts-dejavu-core is part of the install).
inline constexpr const char* kFallbackFontFamily = "DejaVu Sans";

// The settings of "Add Text" (the dialog's values).
struct TextOptions {
    static constexpr int kMaxPointSize = 100;

    std::string text;
    std::string fontName;
    int pointSize = 36;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;

    // Sizes below 2 become 1, above 100 become 100.
    static int clampPointSize(int size);
    FontSpec fontSpec() const;
};

// The installed family matching name (case ignored). A name that is not
// installed gives kFallbackFontFamily with a Note saying so; an empty name
// gives it silently. Nothing (with an Error) when no font is installed at all.
std::optional<std::string> resolveFontFamily(TextRasterizer& fonts, const std::string& name);

// One line of text as a shape: an image of the text's width plus two blanks'
// width, the line's height, all pixels 0, drawn from one blank's width in.
// 24-bit (an opacity byte per pixel, anti-aliased) or 1-bit (palette black,
// white; a bit mask of the ink). Null for empty text or a font that cannot
// be loaded.
std::unique_ptr<RasterImage> RenderTextMask(TextRasterizer& fonts, const FontSpec& font, std::string_view text,
                                            int bitsPerPixel);

// The shape cut to the smallest rectangle holding ink, in the target's mode
// with its palette (24-bit without a target), every pixel 0 and the mask
// carried over (byte or bit as the mode needs). Null when there is no ink.
std::unique_ptr<RasterImage> CropTextToInk(const RasterImage& textImage, const RasterImage* target);

// The whole of "Add Text" before the document takes it: the font resolved,
// the text rendered for the target's mode (anti-aliased for a 24-bit target,
// bilevel otherwise) and cropped to its ink. None with Ok for empty text or
// text without ink; Reported when no font is installed (the message is out).
ImageResult RenderText(TextRasterizer& fonts, const TextOptions& options, const RasterImage* target);

} // namespace quill
