/*
 * Picks one edit command for the chosen colour mode and runs it on every frame. Grayscale and full
 * colour run as image commands; bitmap and indexed colour run as frame commands that take their
 * options. An indexed request that needs a file palette but has none returns Internal before
 * anything runs.
 */
#include "batch/color_mode_change.h"

#include "edit/conversion_commands.h"
#include "edit/image_commands.h"

namespace quill::batch {

ResultCode changeColorMode(AnimatedDocument& document, const ColorModeChange& change, const Callbacks& callbacks)
{
    const edit::FrameScope every = edit::FrameScope::all();
    edit::CommandResult result;
    switch (change.mode) {
    case ColorModeChoice::Grayscale:
        result = edit::runImageCommand(document, edit::grayscaleCommand(), every, callbacks);
        break;
    case ColorModeChoice::FullColor:
        result = edit::runImageCommand(document, edit::fullColorCommand(), every, callbacks);
        break;
    case ColorModeChoice::Bitmap:
        result = edit::runFrameCommand(document, edit::bitmapCommand(change.bitmap), every, callbacks);
        break;
    case ColorModeChoice::IndexedColor:
        // Only the pattern dither works without a file palette. Returning here, before any command
        // runs, leaves the document as it was.
        if (change.indexed.palette == PaletteKind::FromFile && change.indexed.dither != DitherKind::Pattern &&
            !change.filePalette)
            return ResultCode::Internal;
        result = edit::runFrameCommand(document, edit::indexedColorCommand(change.indexed, change.filePalette), every,
                                       callbacks);
        break;
    }
    // The bitmap and indexed conversions have posted their failure already.
    const bool reported = change.mode == ColorModeChoice::Bitmap || change.mode == ColorModeChoice::IndexedColor;
    // Aborted passes through as it is, so a cancel is never turned into Reported. Grayscale and
    // full-colour failures are returned with their own code.
    if (reported && !result && result.code != ResultCode::Aborted)
        return ResultCode::Reported;
    return result.code;
}

} // namespace quill::batch
