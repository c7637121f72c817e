/*
 * Builds image command declarations for colour conversion, inversion, kernel filters, emboss,
 * brightness and contrast, and transparency, for runImageCommand to carry out. Each declaration
 * sets its undo name and routine, and where needed its target rule, the colour modes it takes with
 * refusal wording, the menu rule in enabledFor, and MaskRule::Settle.
 */
#include "edit/image_commands.h"

#include "processing/color_convert.h"
#include "processing/tone.h"

namespace quill::edit {

namespace {

// Undo names for the kernel filters, looked up by the filter's enum value.
const char* const kFilterNames[] = {"", "Sharpen", "Sharpen More", "Blur", "Blur More"};

bool notFullColor(const RasterImage& image) { return image.bitsPerPixel() != 24; }
// An image counts as gray only at 8 bits with a grey-ramp palette; any other image enables
// Grayscale.
bool notGray(const RasterImage& image) { return image.bitsPerPixel() != 8 || !image.testGrayRamp(); }
bool fullColorOnly(const RasterImage& image) { return image.bitsPerPixel() == 24; }

// The whole-image conversions: the image, then the selection.
ImageCommand wholeImage(const char* undoName, const char* caption,
                        ImageResult (*convert)(const RasterImage&, const Callbacks&))
{
    // Whole-image conversions set no `accepts`, so they take every colour mode; their menu state
    // comes only from enabledFor.
    ImageCommand c;
    c.undoName = undoName;
    c.caption = caption;
    c.target = Target::ImageThenSelection;
    c.routine = convert;
    return c;
}

} // namespace

ImageCommand fullColorCommand()
{
    ImageCommand c = wholeImage("Convert To Full Color", "Converting to RGB Full Color", ConvertToFullColor);
    c.enabledFor = notFullColor;
    return c;
}

ImageCommand grayscaleCommand()
{
    ImageCommand c = wholeImage("Convert To Grayscale", "Converting to grayscale", ConvertToGrayscale);
    c.enabledFor = notGray;
    return c;
}

ImageCommand invertCommand() { return wholeImage("Invert Colors", "Inverting colors", InvertColors); }

ImageCommand filterCommand(KernelFilter filter)
{
    ImageCommand c;
    c.undoName = kFilterNames[int(filter)];
    c.caption = "Applying filter...";
    c.accepts = acceptsFilters;
    c.refusal = "needs a 24-bit or grayscale image";
    // The filter is captured by value, so the returned declaration can run after this call has
    // returned.
    c.routine = [filter](const RasterImage& image, const Callbacks& callbacks) {
        return ApplyKernel(image, int(filter), callbacks);
    };
    return c;
}

ImageCommand embossCommand(int azimuth, int elevation)
{
    // Emboss sets no caption, so no progress caption is shown, and its routine ignores the
    // callbacks.
    ImageCommand c;
    c.undoName = "Emboss";
    c.accepts = acceptsFilters;
    c.refusal = "needs a 24-bit or grayscale image";
    c.routine = [azimuth, elevation](const RasterImage& image, const Callbacks&) {
        return Emboss(image, azimuth, elevation);
    };
    return c;
}

ImageCommand brightnessContrastCommand(int brightness, int contrast)
{
    ImageCommand c;
    c.undoName = "Adjust Brightness/Contrast";
    // ImageOnly means a floating selection refuses the command instead of being adjusted.
    c.target = Target::ImageOnly;
    c.accepts = acceptsToneTable;
    c.refusal = "does not apply to 1-bit images";
    c.routine = [brightness, contrast](const RasterImage& image, const Callbacks&) {
        return AdjustBrightnessContrast(image, brightness, contrast);
    };
    return c;
}

ImageCommand transparencyCommand(int level)
{
    ImageCommand c;
    c.undoName = "Adjust Transparency";
    c.accepts = fullColorOnly;
    c.refusal = "needs a 24-bit image";
    // Settle makes a fully transparent result remove its target and an all-opaque result lose its
    // mask.
    c.maskRule = MaskRule::Settle;
    c.routine = [level](const RasterImage& image, const Callbacks&) { return AdjustTransparency(image, level); };
    return c;
}

} // namespace quill::edit
