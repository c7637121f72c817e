/*
 * Answers whether each menu command is enabled, using one rule function per Command in a table
 * indexed by the command's number. Most rules start from freeFrame, which returns the current
 * frame only while it is not busy. Several rules build the real command and ask canRun, so the
 * menu state follows that command's own test. A compile-time check keeps the table in step with
 * the enumeration: one row per value, in order, ending at Close.
 */
#include "edit/commands.h"

#include <iterator>
#include <utility>

#include "edit/geometry_commands.h"
#include "edit/image_commands.h"
#include "edit/routine_commands.h"
#include "edit/selection_commands.h"

namespace quill::edit {

namespace {

using Rule = bool (*)(const AnimatedDocument&);

// Returns the current frame only when it exists and is not busy. Any rule built on it is therefore
// false while the current frame is busy, and false when there is no current frame.
const Frame* freeFrame(const AnimatedDocument& d)
{
    const Frame* f = d.currentFrameRecord();
    return f && !f->busy ? f : nullptr;
}

// The target: the selection when one floats, else the image.
const RasterImage* target(const Frame& f) { return f.floating ? f.floating.get() : f.image.get(); }
// The image, or without one the selection (the conversions' menu rule).
const RasterImage* imageElseSelection(const Frame& f) { return f.image ? f.image.get() : f.floating.get(); }

// True when the current frame is free and holds either a floating selection or an image.
bool hasTarget(const AnimatedDocument& d)
{
    const Frame* f = freeFrame(d);
    return f && target(*f);
}

bool hasSelection(const AnimatedDocument& d)
{
    const Frame* f = freeFrame(d);
    return f && f->floating;
}

// Looks at the image when there is one and at the selection only without it. So a 1-bit image
// disables Bitmap even when a deeper selection floats over it.
bool notBitmap(const AnimatedDocument& d)
{
    const Frame* f = freeFrame(d);
    const RasterImage* image = f ? imageElseSelection(*f) : nullptr;
    return image && image->bitsPerPixel() != 1;
}

// Only 4-bit and 8-bit pictures count as having an indexed palette. As in notBitmap, the image
// takes precedence over the selection.
bool hasIndexedPalette(const AnimatedDocument& d)
{
    const Frame* f = freeFrame(d);
    const RasterImage* image = f ? imageElseSelection(*f) : nullptr;
    return image && (image->bitsPerPixel() == 4 || image->bitsPerPixel() == 8);
}

bool noneBusy(const AnimatedDocument& d) { return !d.anyFrameBusy(); }

// Builds the command from its factory and asks canRun. The menu then uses exactly the same test as
// running that command.
template <ImageCommand (*Make)()> bool runnable(const AnimatedDocument& d) { return canRun(d, Make()); }
template <KernelFilter Filter> bool filterRunnable(const AnimatedDocument& d)
{
    return canRun(d, filterCommand(Filter));
}

// Looked up by position: row i must hold the Command whose value is i. A new command needs its row
// at the matching place.
constexpr std::pair<Command, Rule> kRules[] = {
    {Command::ResizeImage, hasTarget},
    {Command::CanvasSize, noneBusy},
    {Command::Crop, canCrop},
    {Command::FlipHorizontal, hasTarget},
    {Command::FlipVertical, hasTarget},
    {Command::Rotate90, hasTarget},
    {Command::Rotate180, hasTarget},
    {Command::Rotate270, hasTarget},
    {Command::RotateArbitrary, hasTarget},
    {Command::FullColor, runnable<fullColorCommand>},
    {Command::Grayscale, runnable<grayscaleCommand>},
    {Command::Bitmap, notBitmap},
    {Command::IndexedColor, hasTarget},
    {Command::InvertColors, runnable<invertCommand>},
    {Command::BrightnessContrast, [](const AnimatedDocument& d) { return canRun(d, brightnessContrastCommand(0, 0)); }},
    {Command::Transparency, [](const AnimatedDocument& d) { return canRun(d, transparencyCommand(64)); }},
    {Command::EditColorPalette, hasIndexedPalette},
    {Command::SaveColorPalette, hasIndexedPalette},
    {Command::Blur, filterRunnable<KernelFilter::Blur>},
    {Command::BlurMore, filterRunnable<KernelFilter::BlurMore>},
    {Command::Sharpen, filterRunnable<KernelFilter::Sharpen>},
    {Command::SharpenMore, filterRunnable<KernelFilter::SharpenMore>},
    {Command::Emboss, [](const AnimatedDocument& d) { return canRun(d, embossCommand(0, 45)); }},
    {Command::Undo, [](const AnimatedDocument& d) { return d.undoAction().enabled; }},
    {Command::Copy,
     [](const AnimatedDocument& d) {
         // Reads the frame without freeFrame's busy check. Copy is therefore enabled whenever a
         // selection floats, even on a busy frame, while Cut and Delete are not.
         const Frame* f = d.currentFrameRecord();
         return f && f->floating;
     }},
    {Command::Cut, hasSelection},
    {Command::Delete, hasSelection},
    {Command::Paste, [](const AnimatedDocument& d) { return freeFrame(d) != nullptr; }},
    {Command::SelectAll,
     [](const AnimatedDocument& d) {
         const Frame* f = freeFrame(d);
         return f && f->image;
     }},
    {Command::SelectNone, hasSelection},
    {Command::SelectInverse, hasSelection},
    {Command::ExpandFrames, [](const AnimatedDocument& d) { return d.frameCount() >= 2 && !d.anyFrameBusy(); }},
    {Command::NewFrame, noneBusy},
    {Command::InsertFile, noneBusy},
    {Command::RemoveFrames, [](const AnimatedDocument& d) { return !d.anyFrameBusy() && d.countSelected() > 0; }},
    {Command::CreateDuplicates, noneBusy},
    {Command::LoopCount, [](const AnimatedDocument& d) { return d.frameCount() > 1 && !d.anyFrameBusy(); }},
    {Command::StepForward, [](const AnimatedDocument& d) { return d.canStepForward(); }},
    {Command::StepBackward, [](const AnimatedDocument& d) { return d.canStepBackward(); }},
    {Command::DefinePattern,
     [](const AnimatedDocument& d) {
         // Like Copy, this needs only a floating selection on the current frame and ignores
         // whether the frame is busy.
         const Frame* f = d.currentFrameRecord();
         return f && f->floating;
     }},
    {Command::UsePattern,
     [](const AnimatedDocument& d) {
         // Needs three things: a free frame with a selection, a current pattern to fill with, and
         // the pattern command's own canRun test passing.
         return hasSelection(d) && currentPattern().get() && canRun(d, usePatternCommand());
     }},
    {Command::UseColor, hasSelection},
    {Command::RemoveUnusedColors, hasIndexedPalette},
    {Command::CountColors, [](const AnimatedDocument&) { return true; }},
    {Command::AddText, [](const AnimatedDocument&) { return true; }},
    {Command::AddDropShadow,
     [](const AnimatedDocument& d) {
         // The drop shadow applies only to a floating selection of 24 bits per pixel on a free
         // frame.
         const Frame* f = freeFrame(d);
         return f && f->floating && f->floating->bitsPerPixel() == 24;
     }},
    {Command::Optimize, [](const AnimatedDocument& d) { return d.frameCount() >= 2 && !d.anyFrameBusy(); }},
    {Command::Save, [](const AnimatedDocument& d) { return !d.anyFrameBusy() && !d.allFramesEmpty(); }},
    {Command::Close, noneBusy},
};

// One row per command, in the order of the enumeration, so that a command
// is looked up by its number and none can be left without a rule.
constexpr bool rowsInOrder()
{
    // Compares each row's command value with its index, so a row out of place or a missing row
    // stops compilation.
    for (size_t i = 0; i < std::size(kRules); ++i)
        if (size_t(kRules[i].first) != i)
            return false;
    // The row count must also equal Close + 1, which requires Close to stay the last enumerator.
    return std::size(kRules) == size_t(Command::Close) + 1;
}
static_assert(rowsInOrder(), "kRules needs one row per Command, in order");

} // namespace

// Indexes the table directly by the command's value and runs that row's rule.
bool isEnabled(const AnimatedDocument& document, Command command) { return kRules[size_t(command)].second(document); }

} // namespace quill::edit
