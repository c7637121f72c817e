/*
 * Measures and draws text with FreeType, finding font files through fontconfig.
 * makeFreeTypeRasterizer starts both libraries and hands them to a FreeTypeRasterizer that owns
 * and releases them. measure and draw each call select first, which keeps one face loaded and
 * reuses it while family, size, bold and italic stay the same. They then load glyphs one by one,
 * adding synthetic slant or weight when the matched file lacks the style. draw writes coverage
 * into an InkPlane and adds underline and strikeout bars; systemTextRasterizer shares one instance
 * across the process.
 */
#include "processing/freetype_text.h"

#include <algorithm>
#include <set>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace quill {

namespace {

// Sizes are set at 96 dots per inch, so 12 points give a 16-pixel em (12 x 96 / 72).
constexpr int kDotsPerInch = 96;

// Code points of UTF-8 text; a malformed sequence gives U+FFFD and the
// decoding goes on at the next byte.
std::u32string decodeUtf8(std::string_view text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four. Any other lead, such as a stray continuation byte, gets length 0 and is
        // invalid. The lead's payload bits start c.
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        // A sequence that runs past the end, or a following byte not of the form 10xxxxxx, is
        // invalid. C3 A9 gives (0x03 << 6) | 0x29 = U+00E9, while C3 41 gives U+FFFD and then 'A'
        // from the second byte.
        bool valid = length > 0 && i + size_t(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Four-byte leads can encode values above U+10FFFF; those are rejected too.
        if (!valid || c > 0x10FFFF) {
            out.push_back(0xFFFD);
            ++i;
        } else {
            out.push_back(c);
            i += size_t(length);
        }
    }
    return out;
}

// These round 26.6 fixed-point values to whole pixels: 80 (1.25 px) gives 2 from ceilPixels and 1
// from roundPixels.
int ceilPixels(FT_Pos v) { return int((v + 63) >> 6); }
int roundPixels(FT_Pos v) { return int((v + 32) >> 6); }

class FreeTypeRasterizer final : public TextRasterizer {
public:
    FreeTypeRasterizer(FT_Library library, FcConfig* config) : library_(library), config_(config) {}
    ~FreeTypeRasterizer() override
    {
        // The face belongs to the library, so it is released before the library; the fontconfig
        // configuration goes last.
        if (face_)
            FT_Done_Face(face_);
        FT_Done_FreeType(library_);
        FcConfigDestroy(config_);
    }
    FreeTypeRasterizer(const FreeTypeRasterizer&) = delete;
    FreeTypeRasterizer& operator=(const FreeTypeRasterizer&) = delete;

    // Listed once: the fonts installed while the program runs are the ones
    // it started with.
    std::vector<std::string> families() override
    {
        // An empty list counts as not yet listed, so a system with no families is listed again on
        // every call.
        if (families_.empty())
            families_ = listFamilies();
        return families_;
    }

    std::optional<TextExtent> measure(const FontSpec& font, std::string_view utf8) override
    {
        if (!select(font))
            return std::nullopt;
        // Advances are summed in 26.6 units and rounded up once. Control characters below U+0020
        // and glyphs that fail to load add nothing.
        FT_Pos pen = 0;
        for (char32_t c : decodeUtf8(utf8))
            if (c >= 0x20 && loadGlyph(c, false))
                pen += face_->glyph->advance.x;
        return TextExtent{ceilPixels(pen), lineHeight()};
    }

    bool draw(const FontSpec& font, std::string_view utf8, int x, bool antialiased, InkPlane& plane) override
    {
        if (!select(font))
            return false;
        // The plane's top row is the top of the ascent; each glyph's rows go below it by
        // bitmap_top.
        const int baseline = ceilPixels(face_->size->metrics.ascender);
        // pen stays in 26.6 units and each glyph lands at its rounded value, so rounding does not
        // build up along the line. A glyph whose rendering fails still advances the pen.
        FT_Pos pen = 0;
        for (char32_t c : decodeUtf8(utf8)) {
            if (c < 0x20 || !loadGlyph(c, !antialiased))
                continue;
            FT_GlyphSlot slot = face_->glyph;
            const FT_Pos advance = slot->advance.x;
            if (FT_Render_Glyph(slot, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0)
                blit(slot->bitmap, x + roundPixels(pen) + slot->bitmap_left, baseline - slot->bitmap_top, plane);
            pen += advance;
        }
        const int width = ceilPixels(pen);
        const FT_Fixed scale = face_->size->metrics.y_scale;
        // The font's underline thickness is scaled from font units to the size and kept at least
        // one pixel; the strikeout falls back on it.
        const int underlineThickness = std::max(1, roundPixels(FT_MulFix(face_->underline_thickness, scale)));
        if (font.underline) {
            // underline_position is measured upward from the baseline, so the bar's centre is
            // baseline minus it; the bar spans the drawn width.
            const int centre = baseline - roundPixels(FT_MulFix(face_->underline_position, scale));
            fill(plane, x, centre - underlineThickness / 2, width, underlineThickness);
        }
        if (font.strikeout) {
            // Without a positive OS/2 strikeout size, the bar's top sits one third of the ascent
            // above the baseline: baseline 15 gives top 10.
            int top = baseline - baseline / 3;
            int thickness = underlineThickness;
            if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
                os2 && os2->yStrikeoutSize > 0) {
                top = baseline - roundPixels(FT_MulFix(os2->yStrikeoutPosition, scale));
                thickness = std::max(1, roundPixels(FT_MulFix(os2->yStrikeoutSize, scale)));
            }
            fill(plane, x, top, width, thickness);
        }
        return true;
    }

private:
    // Collects every family name of every installed font, since an empty pattern matches all of
    // them. A font with several names adds each, and the set drops duplicates. Names are then
    // ordered ignoring ASCII case, and the stable sort keeps the set's byte order among names that
    // differ only in case.
    std::vector<std::string> listFamilies()
    {
        std::set<std::string> names;
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        if (FcFontSet* fonts = FcFontList(config_, pattern, objects)) {
            for (int f = 0; f < fonts->nfont; ++f) {
                FcChar8* name = nullptr;
                for (int i = 0; FcPatternGetString(fonts->fonts[f], FC_FAMILY, i, &name) == FcResultMatch; ++i)
                    names.insert(reinterpret_cast<const char*>(name));
            }
            FcFontSetDestroy(fonts);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        std::vector<std::string> sorted(names.begin(), names.end());
        std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
            });
        });
        return sorted;
    }

    struct FaceKey {
        std::string family;
        int pointSize = 0;
        bool bold = false;
        bool italic = false;
        bool operator==(const FaceKey&) const = default;
    };

    // Makes the font's face current; fontconfig picks the file of the
    // family's style nearest to the one asked for.
    bool select(const FontSpec& font)
    {
        // Sizes are clamped to 1 .. 1000 points before keying, so an out-of-range size reuses the
        // clamped size's face.
        const FaceKey key{font.family, std::clamp(font.pointSize, 1, 1000), font.bold, font.italic};
        if (face_ && key == key_)
            return true;
        // The old face is released before matching, so after any failure below face_ is null and
        // the next call tries again.
        if (face_)
            FT_Done_Face(face_);
        face_ = nullptr;

        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Config substitution and then default substitution must come before FcFontMatch, so
        // aliases and defaults fill the pattern.
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config_, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match)
            return false;
        FcChar8* file = nullptr;
        // Weight and slant default to regular and roman when the match lacks them; index picks the
        // face within a collection file.
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetString(match, FC_FILE, 0, &file);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        const bool loaded = file && FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &face_) == 0;
        FcPatternDestroy(match);
        if (!loaded) {
            face_ = nullptr;
            return false;
        }
        if (FT_Set_Char_Size(face_, 0, FT_F26Dot6(key.pointSize) * 64, kDotsPerInch, kDotsPerInch) != 0) {
            FT_Done_Face(face_);
            face_ = nullptr;
            return false;
        }
        key_ = key;
        // Synthetic bold only when bold was asked for and the matched file is lighter than
        // demibold; synthetic slant only when italic was asked for and the file is upright, so an
        // italic or oblique file is not slanted again.
        emboldenGlyphs_ = font.bold && weight < FC_WEIGHT_DEMIBOLD;
        slantGlyphs_ = font.italic && slant == FC_SLANT_ROMAN;
        return true;
    }

    int lineHeight() const
    {
        // descender is negative, so its negation adds the depth below the baseline to the ascent.
        return ceilPixels(face_->size->metrics.ascender) + ceilPixels(-face_->size->metrics.descender);
    }

    bool loadGlyph(char32_t c, bool bilevel)
    {
        // A character the face lacks maps to glyph 0, which is loaded and drawn like any other.
        const FT_UInt glyph = FT_Get_Char_Index(face_, FT_ULong(c));
        if (FT_Load_Glyph(face_, glyph, bilevel ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL) != 0)
            return false;
        if (slantGlyphs_)
            FT_GlyphSlot_Oblique(face_->glyph);
        if (emboldenGlyphs_)
            FT_GlyphSlot_Embolden(face_->glyph);
        return true;
    }

    // Puts a rendered glyph bitmap on the plane with its top-left at (left, top), skipping rows
    // and columns outside the plane. Mono bitmaps hold one bit per pixel, most significant first,
    // expanded to 0 or 255; gray bitmaps hold one byte per pixel. Ink is combined by maximum, so
    // overlapping glyphs keep each other's ink.
    static void blit(const FT_Bitmap& bitmap, int left, int top, InkPlane& plane)
    {
        for (int row = 0; row < int(bitmap.rows); ++row) {
            const int y = top + row;
            if (y < 0 || y >= plane.height)
                continue;
            const unsigned char* from = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
            uint8_t* to = plane.ink.data() + size_t(y) * size_t(plane.width);
            for (int col = 0; col < int(bitmap.width); ++col) {
                const int x = left + col;
                if (x < 0 || x >= plane.width)
                    continue;
                const uint8_t ink = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                        ? ((from[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0)
                                        : from[col];
                to[x] = std::max(to[x], ink);
            }
        }
    }

    // Sets a rectangle to full ink, clipped to the plane; a zero or negative width or height
    // writes nothing.
    static void fill(InkPlane& plane, int left, int top, int width, int height)
    {
        const int x0 = std::clamp(left, 0, plane.width);
        const int x1 = std::clamp(left + width, 0, plane.width);
        for (int y = std::max(top, 0); y < std::min(top + height, plane.height) && x0 < x1; ++y)
            std::fill_n(plane.ink.begin() + long(y) * plane.width + x0, x1 - x0, uint8_t(255));
    }

    FT_Library library_;
    FcConfig* config_;
    std::vector<std::string> families_;
    FT_Face face_ = nullptr;
    FaceKey key_;
    bool emboldenGlyphs_ = false;
    bool slantGlyphs_ = false;
};

} // namespace

// Null when FreeType or fontconfig fails to start; when fontconfig fails, the FreeType library is
// released first. The rasterizer takes ownership of both.
std::unique_ptr<TextRasterizer> makeFreeTypeRasterizer()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return nullptr;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        FT_Done_FreeType(library);
        return nullptr;
    }
    return std::make_unique<FreeTypeRasterizer>(library, config);
}

TextRasterizer* systemTextRasterizer()
{
    // Made once on the first call, as a function-local static, and kept until exit; if creation
    // failed it stays null.
    static const std::unique_ptr<TextRasterizer> rasterizer = makeFreeTypeRasterizer();
    return rasterizer.get();
}

} // namespace quill
