/*
 * Turns "Add Text" settings into a floating-selection image through the TextRasterizer interface.
 * RenderText clamps the point size and resolves the family: a case-insensitive match, else the
 * fallback, else the first listed family. It then renders a shape with blank margins whose mask
 * holds the ink, and crops that shape to its ink in the target's depth and palette. The target
 * decides the depth twice: a 24-bit target gets anti-aliased byte masks, anything else a bilevel
 * bit mask.
 */
#include "processing/text_render.h"

#include <algorithm>
#include <cctype>

#include "core/pixel_access.h"
#include "core/result_code.h"

namespace quill {

// 0, 1 and negative sizes become 1, 150 becomes 100, and 2 to 100 pass unchanged.
int TextOptions::clampPointSize(int size) { return size < 2 ? 1 : std::min(size, kMaxPointSize); }

FontSpec TextOptions::fontSpec() const
{
    return FontSpec{fontName, clampPointSize(pointSize), bold, italic, underline, strikeout};
}

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower gets each byte as unsigned char, so bytes above 127 are valid input;
               // letters are folded byte by byte.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::optional<std::string> resolveFontFamily(TextRasterizer& fonts, const std::string& name)
{
    const std::vector<std::string> families = fonts.families();
    const std::string* fallback = nullptr;
    for (const std::string& family : families) {
        // An exact match returns at once, before the fallback is looked for any further.
        if (!name.empty() && sameName(family, name))
            return family;
        if (sameName(family, kFallbackFontFamily))
            fallback = &family;
    }
    if (!fallback && families.empty()) {
        postMessage(Severity::Error, "No font is installed.");
        return std::nullopt;
    }
    // Without the fallback installed, the first listed family is used. fallback points into
    // families, so the name is copied out while the vector still exists.
    const std::string chosen = fallback ? *fallback : families.front();
    // An empty name takes the chosen family without a note.
    if (!name.empty())
        postMessage(Severity::Note, "The font \"" + name + "\" is not installed; " + chosen + " is used instead.");
    return chosen;
}

std::unique_ptr<RasterImage> RenderTextMask(TextRasterizer& fonts, const FontSpec& font, std::string_view text,
                                            int bitsPerPixel)
{
    const auto extent = fonts.measure(font, text);
    const auto blank = fonts.measure(font, "  ");
    if (text.empty() || !extent || !blank || extent->height <= 0)
        return nullptr;
    // The width is in 64 bits so a huge measure cannot overflow before the kMaxSide check: text
    // 200 wide with a blank of 10 gives 220, with the text drawn from x = 10.
    const int64_t width = int64_t(extent->width) + 2 * int64_t(blank->width);
    if (width < 1 || width > RasterImage::kMaxSide || extent->height > RasterImage::kMaxSide)
        return nullptr;

    InkPlane plane{int(width), extent->height, {}};
    plane.ink.assign(size_t(plane.width) * size_t(plane.height), 0);
    const bool antialiased = bitsPerPixel == 24;
    if (!fonts.draw(font, text, blank->width, antialiased, plane))
        return nullptr;

    auto image = RasterImage::make(plane.width, plane.height, antialiased ? 24 : 1);
    if (!image || !image->createMask())
        return nullptr;
    ImageLock lock(*image);
    if (!antialiased) {
        // 1-bit shapes get black at index 0 and white at 1. Pixels stay at their initial values;
        // only the mask receives the ink.
        lock.palette()[0] = PaletteEntry{0, 0, 0, 0};
        lock.palette()[1] = PaletteEntry{255, 255, 255, 0};
    }
    for (int y = 0; y < plane.height; ++y) {
        const uint8_t* ink = plane.ink.data() + size_t(y) * size_t(plane.width);
        uint8_t* mask = lock.maskRow(y);
        for (int x = 0; x < plane.width; ++x) {
            if (antialiased)
                mask[x] = ink[x];
            else
                setBit(mask, x, ink[x] != 0);
        }
    }
    return image;
}

std::unique_ptr<RasterImage> CropTextToInk(const RasterImage& textImage, const RasterImage* target)
{
    if (textImage.isEmpty() || !textImage.hasMask())
        return nullptr;
    const bool byteIn = textImage.bitsPerPixel() == 24;
    auto opacityAt = [byteIn](const uint8_t* maskRow, int x) {
        return byteIn ? maskRow[x] : uint8_t(getBit(maskRow, x) ? 255 : 0);
    };
    // Starting inverted means left >= right afterwards exactly when no pixel had ink.
    Rect box{textImage.width(), textImage.height(), 0, 0};
    {
        ConstImageLock lock(textImage);
        for (int y = 0; y < textImage.height(); ++y) {
            const uint8_t* m = lock.maskRow(y);
            for (int x = 0; x < textImage.width(); ++x)
                if (opacityAt(m, x))
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1)};
        }
    }
    if (box.left >= box.right)
        return nullptr;

    // Without a non-empty target the crop is 24-bit; otherwise it takes the target's depth and,
    // when indexed, its palette.
    const int bpp = target && !target->isEmpty() ? target->bitsPerPixel() : 24;
    auto image = RasterImage::make(box.right - box.left, box.bottom - box.top, bpp);
    if (!image || !image->createMask())
        return nullptr;
    ConstImageLock in(textImage);
    ImageLock out(*image);
    if (bpp != 24) {
        ConstImageLock palette(*target);
        std::copy_n(palette.palette(), target->paletteSize(), out.palette());
    }
    for (int y = 0; y < image->height(); ++y) {
        const uint8_t* from = in.maskRow(y + box.top);
        uint8_t* to = out.maskRow(y);
        for (int x = 0; x < image->width(); ++x) {
            // Bit masks read as 0 or 255, so a 1-bit shape cropped into a 24-bit image gets fully
            // opaque mask bytes, and a 24-bit shape cropped into an indexed image becomes a set
            // bit on any non-zero coverage.
            const uint8_t a = opacityAt(from, x + box.left);
            if (bpp == 24)
                to[x] = a;
            else
                setBit(to, x, a != 0);
        }
    }
    image->testGrayRamp();
    return image;
}

ImageResult RenderText(TextRasterizer& fonts, const TextOptions& options, const RasterImage* target)
{
    if (options.text.empty())
        return ImageResult::none();
    FontSpec font = options.fontSpec();
    const auto family = resolveFontFamily(fonts, font.family);
    // Reported, because resolveFontFamily has already posted the error.
    if (!family)
        return ImageResult::none(ResultCode::Reported);
    font.family = *family;
    // Only a non-empty 24-bit target gets anti-aliased rendering.
    const bool fullColor = target && !target->isEmpty() && target->bitsPerPixel() == 24;
    const auto shape = RenderTextMask(fonts, font, options.text, fullColor ? 24 : 1);
    if (!shape)
        return ImageResult::none();
    auto cropped = CropTextToInk(*shape, target);
    return cropped ? ImageResult(std::move(cropped)) : ImageResult::none();
}

} // namespace quill
