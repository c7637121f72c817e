#include "edit/image_commands.h"

#include "processing/color_convert.h"
#include "processing/tone.h"

namespace quill::edit {

namespace {

const char* const kFilterNames[] = {"", "Sharpen", "Sharpen More", "Blur", "Blur More"};

bool notFullColor(const RasterImage& image) { return image.bitsPerPixel() != 24; }
bool notGray(const RasterImage& image) { return image.bitsPerPixel() != 8 || !image.testGrayRamp(); }
bool fullColorOnly(const RasterImage& image) { return image.bitsPerPixel() == 24; }

} // namespace

ImageCommand fullColorCommand()
{
    ImageCommand c;
    c.undoName = "Convert To Full Color";
    c.caption = "Converting to RGB Full Color";
    c.target = Target::ImageThenSelection;
    c.enabledFor = notFullColor;
    c.routine = [](const RasterImage& image, const Callbacks& callbacks) {
        return ConvertToFullColor(image, callbacks);
    };
    return c;
}

ImageCommand grayscaleCommand()
{
    ImageCommand c;
    c.undoName = "Convert To Grayscale";
    c.caption = "Converting to grayscale";
    c.target = Target::ImageThenSelection;
    c.enabledFor = notGray;
    c.routine = [](const RasterImage& image, const Callbacks& callbacks) {
        return ConvertToGrayscale(image, callbacks);
    };
    return c;
}

ImageCommand invertCommand()
{
    ImageCommand c;
    c.undoName = "Invert Colors";
    c.caption = "Inverting colors";
    c.target = Target::ImageThenSelection;
    c.routine = [](const RasterImage& image, const Callbacks& callbacks) { return InvertColors(image, callbacks); };
    return c;
}

ImageCommand filterCommand(KernelFilter filter)
{
    ImageCommand c;
    c.undoName = kFilterNames[int(filter)];
    c.caption = "Applying filter...";
    c.accepts = acceptsFilters;
    c.refusal = "needs a 24-bit or grayscale image";
    c.routine = [filter](const RasterImage& image, const Callbacks& callbacks) {
        return ApplyKernel(image, int(filter), callbacks);
    };
    return c;
}

ImageCommand embossCommand(int azimuth, int elevation)
{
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
    c.maskRule = MaskRule::Settle;
    c.routine = [level](const RasterImage& image, const Callbacks&) { return AdjustTransparency(image, level); };
    return c;
}

} // namespace quill::edit
