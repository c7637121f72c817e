/*
 * Tests text rendering two ways: through BlockFont, a rasterizer with fixed metrics whose ink
 * positions are known exactly, and through the system's FreeType and fontconfig fonts, whose
 * output is checked by size, tightness, colour mode and style differences. Point-size clamping and
 * font-family resolution are covered as well, with the fallback note read back from a HeadlessHost
 * installed for the test. RenderTextMask draws onto a padded canvas and CropTextToInk trims that
 * canvas to the inked box in the target's colour mode.
 */
#include "processing/text_render.h"

#include <gtest/gtest.h>

#include "core/host.h"
#include "core/pixel_access.h"
#include "processing/freetype_text.h"
#include "tests/support/color_fixtures.h"
#include "tests/support/image_helpers.h"

namespace quill {
namespace {

using testing::indicesOf;
using testing::paletteOf;
using testing::toOpacity;

// Each character is 4 pixels wide; a letter inks a 2 x 3 block at rows 2-4
// of its cell (half ink at its right column), a blank inks nothing.
class BlockFont final : public TextRasterizer {
public:
    // families() returns this list as it stands, so tests can edit it to see how resolution picks
    // a family.
    std::vector<std::string> names{"Block", "DejaVu Sans", "Other"};
    std::vector<std::string> families() override { return names; }
    std::optional<TextExtent> measure(const FontSpec&, std::string_view text) override
    {
        return TextExtent{4 * int(text.size()), 8};
    }
    // plane.ink is row-major with plane.width per row; for each non-blank character columns x + 4i
    // and x + 4i + 1 are inked over rows 2 to 4, the second at 128 only when anti-aliasing is on.
    bool draw(const FontSpec&, std::string_view text, int x, bool antialiased, InkPlane& plane) override
    {
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != ' ')
                for (int y = 2; y < 5; ++y) {
                    plane.ink[size_t(y * plane.width + x + 4 * int(i))] = 255;
                    plane.ink[size_t(y * plane.width + x + 4 * int(i) + 1)] = antialiased ? 128 : 255;
                }
        return true;
    }
};

TEST(TextOptions, SizesAreForcedIntoOneToHundred)
{
    for (auto [size, want] : {std::pair{0, 1}, {1, 1}, {2, 2}, {36, 36}, {100, 100}, {150, 100}, {-4, 1}})
        EXPECT_EQ(TextOptions::clampPointSize(size), want) << size;
    TextOptions options;
    options.pointSize = 150;
    options.bold = true;
    // fontSpec() carries the clamped size along with the style flags.
    EXPECT_EQ(options.fontSpec().pointSize, 100);
    EXPECT_TRUE(options.fontSpec().bold);
}

TEST(ResolveFontFamily, InstalledNamesOrDejaVuWithANote)
{
    HeadlessHost host;
    ScopedHost scope(host);
    BlockFont fonts;
    // Matching ignores case and returns the installed spelling; an empty name gives DejaVu Sans
    // with no message, while an unknown name gives it with a note.
    EXPECT_EQ(resolveFontFamily(fonts, "other"), "Other");
    EXPECT_EQ(resolveFontFamily(fonts, ""), "DejaVu Sans");
    EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(resolveFontFamily(fonts, "Missing Sans"), "DejaVu Sans");
    EXPECT_EQ(host.messages(),
              (std::vector<std::string>{prefixedMessage(
                  Severity::Note, "The font \"Missing Sans\" is not installed; DejaVu Sans is used instead.")}));
    fonts.names = {"Zeta", "Alpha"};
    // Without DejaVu Sans the first listed family is used, not the alphabetically first; with no
    // families there is no result.
    EXPECT_EQ(resolveFontFamily(fonts, "Missing"), "Zeta");
    fonts.names.clear();
    EXPECT_FALSE(resolveFontFamily(fonts, "Missing"));
}

TEST(RenderTextMask, CanvasHasTwoBlanksOfRoomAndTheMaskIsTheInk)
{
    BlockFont fonts;
    // "ab": 8 wide, plus twice the width of "  " (8): 24 x 8, drawn from x = 8.
    auto full = RenderTextMask(fonts, FontSpec{}, "ab", 24);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width(), 24);
    EXPECT_EQ(full->height(), 8);
    // All colour channels are black; the text lives only in the opacity mask.
    EXPECT_EQ(testing::toRgb(*full), std::vector<uint8_t>(24 * 8 * 3, 0));
    const auto mask = toOpacity(*full);
    // Row 2 starts at index 2 * 24: column 8 is the full ink of 'a', 9 its half-ink column, 12 the
    // start of 'b', and 7 the margin before the text.
    EXPECT_EQ(mask[2 * 24 + 8], 255);
    EXPECT_EQ(mask[2 * 24 + 9], 128);
    EXPECT_EQ(mask[2 * 24 + 12], 255);
    EXPECT_EQ(mask[2 * 24 + 7], 0);

    auto bilevel = RenderTextMask(fonts, FontSpec{}, "ab", 1);
    ASSERT_TRUE(bilevel);
    // At 1 bit per pixel anti-aliasing is off, so the half column reads 255, and the palette is
    // black then white.
    EXPECT_EQ(bilevel->bitsPerPixel(), 1);
    EXPECT_EQ(paletteOf(*bilevel), (std::vector<PaletteEntry>{testing::rgb(0, 0, 0), testing::rgb(255, 255, 255)}));
    EXPECT_EQ(toOpacity(*bilevel)[2 * 24 + 9], 255);
    EXPECT_FALSE(RenderTextMask(fonts, FontSpec{}, "", 24));
}

TEST(CropTextToInk, TightInTheTargetsMode)
{
    BlockFont fonts;
    // "a b" is 12 wide plus 16 of margin, so 'a' inks x 8 and 9 and 'b' x 16 and 17, both in rows
    // 2 to 4.
    auto shape = RenderTextMask(fonts, FontSpec{}, "a b", 1);
    auto target = testing::makePatternImage(5, 5, 8);
    auto cropped = CropTextToInk(*shape, target.get());
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->width(), 10); // from the first letter's x = 8 to the last one's x = 17
    EXPECT_EQ(cropped->height(), 3);
    EXPECT_EQ(cropped->bitsPerPixel(), 8);
    EXPECT_EQ(paletteOf(*cropped), paletteOf(*target));
    // The crop takes the target's 8 bits and palette with every index 0; only the mask carries the
    // letters.
    EXPECT_EQ(indicesOf(*cropped), std::vector<int>(30, 0));
    // Each of the three 10-pixel rows is 255 at columns 0, 1, 8 and 9 and 0 between.
    EXPECT_EQ(toOpacity(*cropped),
              (std::vector<uint8_t>{255, 255, 0, 0,   0,   0,   0,   0, 255, 255, 255, 255, 0, 0,   0,
                                    0,   0,   0, 255, 255, 255, 255, 0, 0,   0,   0,   0,   0, 255, 255}));
    // Without a target: 24-bit. Without ink: nothing.
    EXPECT_EQ(CropTextToInk(*shape, nullptr)->bitsPerPixel(), 24);
    // Two blanks ink nothing, so there is no box to crop to and no image.
    EXPECT_FALSE(CropTextToInk(*RenderTextMask(fonts, FontSpec{}, "  ", 1), target.get()));
}

// The installed fonts through FreeType and fontconfig.
class FreeTypeText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A null rasterizer skips the whole fixture instead of failing it.
        fonts_ = systemTextRasterizer();
        if (!fonts_)
            GTEST_SKIP() << "FreeType or fontconfig could not start";
    }
    TextRasterizer* fonts_ = nullptr;
};

// Every edge row and column of the mask holds ink.
void expectTight(const RasterImage& image)
{
    const auto mask = toOpacity(image);
    const int w = image.width(), h = image.height();
    auto inkAt = [&](int x, int y) { return mask[size_t(y * w + x)] != 0; };
    bool top = false, bottom = false, left = false, right = false;
    for (int x = 0; x < w; ++x) {
        top = top || inkAt(x, 0);
        bottom = bottom || inkAt(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        left = left || inkAt(0, y);
        right = right || inkAt(w - 1, y);
    }
    EXPECT_TRUE(top && bottom && left && right) << w << " x " << h;
}

TEST_F(FreeTypeText, LetterAOnAnIndexedImage)
{
    const auto families = fonts_->families();
    // Families must come back sorted with case ignored, and DejaVu Sans must be among them for the
    // fallback test below.
    ASSERT_TRUE(std::is_sorted(families.begin(), families.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return std::tolower(x) < std::tolower(y); });
    }));
    ASSERT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end())
        << "fonts-dejavu-core is part of the install";

    TextOptions options;
    options.text = "A";
    options.fontName = "DejaVu Sans";
    auto target = testing::makePatternImage(10, 10, 8, 4);
    auto a = RenderText(*fonts_, options, target.get());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->bitsPerPixel(), 8);
    EXPECT_EQ(paletteOf(*a), paletteOf(*target));
    // On an indexed target the text takes the target's palette with index 0 throughout, the
    // letter's shape living in the mask.
    EXPECT_EQ(indicesOf(*a), std::vector<int>(size_t(a->width() * a->height()), 0));
    expectTight(*a);
    // 36 points at 96 dpi: a 48-pixel em; a capital A is about 35 pixels high.
    EXPECT_GE(a->height(), 30);
    EXPECT_LE(a->height(), 40);
    const auto mask = toOpacity(*a);
    // An indexed target gets a bi-level mask, with no partial opacity.
    EXPECT_TRUE(std::all_of(mask.begin(), mask.end(), [](uint8_t m) { return m == 0 || m == 255; }));

    // On a 24-bit image the edges are anti-aliased.
    auto smooth = RenderText(*fonts_, options, testing::makePatternImage(4, 4, 24).get());
    ASSERT_TRUE(smooth);
    expectTight(*smooth);
    const auto soft = toOpacity(*smooth);
    EXPECT_TRUE(std::any_of(soft.begin(), soft.end(), [](uint8_t m) { return m > 0 && m < 255; }));
}

TEST_F(FreeTypeText, StylesChangeTheShape)
{
    HeadlessHost host;
    ScopedHost scope(host);
    TextOptions options;
    options.text = "Hello";
    options.fontName = "DejaVu Sans";
    options.pointSize = 20;
    auto plain = RenderText(*fonts_, options, nullptr);
    ASSERT_TRUE(plain);
    options.bold = true;
    auto bold = RenderText(*fonts_, options, nullptr);
    ASSERT_TRUE(bold);
    // Bold widens the inked box of the same word; underlining adds ink below the baseline and so
    // makes the box taller.
    EXPECT_GT(bold->width(), plain->width());
    options.bold = false;
    options.underline = true;
    auto underlined = RenderText(*fonts_, options, nullptr);
    ASSERT_TRUE(underlined);
    EXPECT_GT(underlined->height(), plain->height()); // the line lies below the baseline
    options.underline = false;
    options.strikeout = true;
    auto struck = RenderText(*fonts_, options, nullptr);
    ASSERT_TRUE(struck);
    EXPECT_NE(toOpacity(*struck), toOpacity(*plain));
    options.strikeout = false;
    options.pointSize = 0; // forced to 1: a line about 2 pixels high
    // measure is called directly with the spec, whose size is already clamped to 1.
    const auto tiny = fonts_->measure(options.fontSpec(), options.text);
    ASSERT_TRUE(tiny);
    EXPECT_LE(tiny->height, 3);

    // A font that is not installed falls back to DejaVu Sans, and says so.
    options.pointSize = 20;
    options.fontName = "No Such Font Family";
    auto fallback = RenderText(*fonts_, options, nullptr);
    ASSERT_TRUE(fallback);
    // The fallback renders exactly as the explicit DejaVu Sans request did, and is the only render
    // here that posts a message.
    EXPECT_EQ(toOpacity(*fallback), toOpacity(*plain));
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].find("No Such Font Family"), std::string::npos);

    options.text = "   ";
    // Text of blanks only has no ink, so no image is made.
    EXPECT_FALSE(RenderText(*fonts_, options, nullptr));
}

} // namespace
} // namespace quill
