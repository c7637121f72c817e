/*
 * Parses the --mode flag and, when it is given, converts every frame to 24-bit. takeModeFlag
 * accepts only rgb. applyModeFlags then visits each frame's image and floating selection and
 * replaces any image not already 24-bit with an RGB copy built by palette lookup. Progress is
 * reported per frame, and an abort is checked before each frame.
 */
#include "cli/mode_flags.h"

#include <cstring>

#include "core/pixel_access.h"

namespace quill::cli {

namespace {

// 24-bit copy of an indexed image by palette lookup, mask kept (opacity 255
// or 0 per pixel). A stand-in until the full-colour conversion routine exists.
std::unique_ptr<RasterImage> expandToFullColor(const RasterImage& image)
{
    // If the image or its mask cannot be made, the result is nullptr, which toFullColor reports as
    // Memory.
    auto out = RasterImage::make(image.width(), image.height(), 24);
    if (!out || (image.hasMask() && !out->createMask()))
        return nullptr;
    ConstImageLock src(image);
    ImageLock dst(*out);
    const int bpp = image.bitsPerPixel();
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* in = src.row(y);
        uint8_t* rgb = dst.row(y);
        for (int x = 0; x < image.width(); ++x, rgb += 3) {
            // Each pixel's index, read at the source depth, picks a palette entry, and its red,
            // green and blue become the three output bytes.
            const PaletteEntry& e = src.palette()[getIndex(in, x, bpp)];
            rgb[0] = e.red;
            rgb[1] = e.green;
            rgb[2] = e.blue;
        }
        // The one-bit source mask becomes one byte per pixel: a set bit gives 255 and a clear bit
        // gives 0.
        if (const uint8_t* mask = src.maskRow(y))
            for (int x = 0; x < image.width(); ++x)
                dst.maskRow(y)[x] = getBit(mask, x) ? 255 : 0;
    }
    return out;
}

ResultCode toFullColor(ImageRef& image)
{
    // A missing image (e.g. a frame with no floating selection) and an image already at 24 bits
    // are left as they are.
    if (!image || image->bitsPerPixel() == 24)
        return ResultCode::Ok;
    auto converted = expandToFullColor(*image);
    if (!converted)
        return ResultCode::Memory;
    // The frame's image is replaced only after the copy succeeded, so a failure leaves the
    // original in place.
    image = std::move(converted);
    return ResultCode::Ok;
}

} // namespace

FlagResult takeModeFlag(std::string_view flag, ArgReader& args, ModeFlags& out, std::string& error)
{
    if (flag != "--mode")
        return FlagResult::NotMine;
    const auto value = args.value(flag, error);
    if (!value)
        return FlagResult::Error;
    if (*value != "rgb") {
        error = "--mode takes rgb, not '" + std::string(*value) + "'";
        return FlagResult::Error;
    }
    out.mode = ColorMode::Rgb;
    return FlagResult::Taken;
}

ResultCode applyModeFlags(const ModeFlags& flags, FrameList& frames, const Callbacks& callbacks)
{
    if (!flags.mode)
        return ResultCode::Ok;
    for (size_t i = 0; i < frames.size(); ++i) {
        // The abort check comes before each frame, so an abort leaves the earlier frames converted
        // and the rest unchanged.
        if (callbacks.aborted())
            return ResultCode::Aborted;
        for (ImageRef* image : {&frames[i].image, &frames[i].floating})
            if (const ResultCode rc = toFullColor(*image); !succeeded(rc))
                return rc;
        // Progress counts finished frames out of the total; e.g. 2 of 5 after the second frame.
        callbacks.report(int32_t(i + 1), int32_t(frames.size()));
    }
    return ResultCode::Ok;
}

} // namespace quill::cli
