#include "cli/mode_flags.h"

#include "processing/color_convert.h"

namespace quill::cli {

namespace {

ResultCode toFullColor(ImageRef& image, const Callbacks& callbacks)
{
    if (!image || image->bitsPerPixel() == 24)
        return ResultCode::Ok;
    ResultCode code = ResultCode::Ok;
    auto converted = ConvertToFullColor(*image, code, callbacks);
    if (!converted)
        return succeeded(code) ? ResultCode::Memory : code;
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
    // One frame reports its rows; several report one step per frame.
    const Callbacks perImage{callbacks.abort, frames.size() == 1 ? callbacks.progress : ProgressCallback()};
    for (size_t i = 0; i < frames.size(); ++i) {
        if (callbacks.aborted())
            return ResultCode::Aborted;
        for (ImageRef* image : {&frames[i].image, &frames[i].floating})
            if (const ResultCode rc = toFullColor(*image, perImage); !succeeded(rc))
                return rc;
        callbacks.report(int32_t(i + 1), int32_t(frames.size()));
    }
    return ResultCode::Ok;
}

} // namespace quill::cli
