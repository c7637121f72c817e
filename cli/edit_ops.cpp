#include "cli/edit_ops.h"

#include <cmath>
#include <memory>

#include "processing/canvas.h"
#include "processing/color_convert.h"
#include "processing/filters.h"
#include "processing/pixel_math.h"
#include "processing/resize_nearest.h"
#include "processing/rotate.h"
#include "processing/tone.h"

namespace quill::cli {

const char* const kEditFlagsHelp =
    "Edit operations, applied in the order given to every frame:\n"
    "  --resize WxH          scale to W x H pixels (the whole animation scales along)\n"
    "  --method M            resampling of the preceding --resize: nearest (default),\n"
    "                        linear, bilinear, bicubic, lanczos (24-bit and gray only)\n"
    "  --canvas WxH|fit      set the canvas size, or fit it to the frames\n"
    "  --rotate DEG          rotate clockwise (negative: counter-clockwise)\n"
    "  --flip h|v            mirror horizontally or vertically\n"
    "  --filter F            blur, blur-more, sharpen or sharpen-more (24-bit and gray)\n"
    "  --emboss AZ,EL        relief lit from azimuth 0..360, elevation 0..90 (24-bit and gray)\n"
    "  --brightness B        -128..128 (not 1-bit)\n"
    "  --contrast C          -128..128 (not 1-bit)\n"
    "  --transparency L      0 (invisible) .. 64 (unchanged) .. 128 (opaque) (24-bit only)\n"
    "  --invert              invert the colours (of the palette for indexed colour)\n"
    "Afterwards the canvas fits the frames unless --canvas WxH was given.\n";

namespace {

// "WxH" with each side in 1 .. maxSide.
bool parseSize(std::string_view flag, std::string_view text, int maxSide, int& width, int& height, std::string& error)
{
    const size_t x = text.find('x');
    if (x != std::string_view::npos) {
        const auto w = ArgReader::parseInt(text.substr(0, x));
        const auto h = ArgReader::parseInt(text.substr(x + 1));
        if (w && h && *w >= 1 && *h >= 1 && *w <= maxSide && *h <= maxSide) {
            width = *w;
            height = *h;
            return true;
        }
    }
    error = std::string(flag) + " takes WIDTHxHEIGHT, each from 1 to " + std::to_string(maxSide) + ", not '" +
            std::string(text) + "'";
    return false;
}

bool parseMethod(std::string_view text, ResampleMethod& method, std::string& error)
{
    const std::pair<const char*, ResampleMethod> names[] = {{"nearest", ResampleMethod::Nearest},
                                                            {"linear", ResampleMethod::Linear},
                                                            {"bilinear", ResampleMethod::Bilinear},
                                                            {"bicubic", ResampleMethod::Bicubic},
                                                            {"lanczos", ResampleMethod::Natural}};
    for (auto [name, value] : names)
        if (text == name) {
            method = value;
            return true;
        }
    error = "--method takes nearest, linear, bilinear, bicubic or lanczos, not '" + std::string(text) + "'";
    return false;
}

std::string joined(std::string_view flag, std::string_view value)
{
    return std::string(flag) + " " + std::string(value);
}

// The last op if it is a Tone op still missing the given half.
EditOp* openTone(EditFlags& out, bool brightness)
{
    if (out.ops.empty() || out.ops.back().kind != EditKind::Tone)
        return nullptr;
    EditOp& op = out.ops.back();
    return (brightness ? op.brightnessGiven : op.contrastGiven) ? nullptr : &op;
}

FlagResult takeTone(std::string_view flag, ArgReader& args, EditFlags& out, std::string& error, bool brightness)
{
    const auto v = args.intValue(flag, -128, 128, error);
    if (!v)
        return FlagResult::Error;
    EditOp* op = openTone(out, brightness);
    if (!op) {
        out.ops.push_back({});
        op = &out.ops.back();
        op->kind = EditKind::Tone;
    }
    if (!op->flag.empty())
        op->flag += " ";
    op->flag += joined(flag, std::to_string(*v));
    (brightness ? op->brightness : op->contrast) = *v;
    (brightness ? op->brightnessGiven : op->contrastGiven) = true;
    return FlagResult::Taken;
}

} // namespace

FlagResult takeEditFlag(std::string_view flag, ArgReader& args, EditFlags& out, std::string& error)
{
    EditOp op;
    if (flag == "--resize" || flag == "--canvas") {
        const auto v = args.value(flag, error);
        if (!v)
            return FlagResult::Error;
        op.flag = joined(flag, *v);
        if (flag == "--canvas") {
            op.kind = EditKind::Canvas;
            op.fit = *v == "fit";
            if (!op.fit && !parseSize(flag, *v, CanvasOptions::kMaxSide, op.width, op.height, error))
                return FlagResult::Error;
        } else {
            op.kind = EditKind::Resize;
            if (!parseSize(flag, *v, RasterImage::kMaxSide, op.width, op.height, error))
                return FlagResult::Error;
            if (out.pendingMethod) {
                op.method = out.method;
                op.methodGiven = true;
                out.pendingMethod = false;
            }
        }
    } else if (flag == "--method") {
        const auto v = args.value(flag, error);
        ResampleMethod method;
        if (!v || !parseMethod(*v, method, error))
            return FlagResult::Error;
        if (!out.ops.empty() && out.ops.back().kind == EditKind::Resize && !out.ops.back().methodGiven) {
            out.ops.back().method = method;
            out.ops.back().methodGiven = true;
            out.ops.back().flag += " --method " + std::string(*v);
        } else if (!out.pendingMethod) {
            out.pendingMethod = true;
            out.method = method;
        } else {
            error = "--method given twice before a --resize";
            return FlagResult::Error;
        }
        return FlagResult::Taken;
    } else if (flag == "--rotate") {
        const auto v = args.intValue(flag, -36000, 36000, error);
        if (!v)
            return FlagResult::Error;
        op.kind = EditKind::Rotate;
        op.degrees = *v;
        op.flag = joined(flag, std::to_string(*v));
    } else if (flag == "--flip") {
        const auto v = args.value(flag, error);
        if (!v)
            return FlagResult::Error;
        if (*v != "h" && *v != "v") {
            error = "--flip takes h (horizontally) or v (vertically), not '" + std::string(*v) + "'";
            return FlagResult::Error;
        }
        op.kind = EditKind::Flip;
        op.axes = *v == "h" ? flip::kHorizontal : flip::kVertical;
        op.flag = joined(flag, *v);
    } else if (flag == "--filter") {
        const auto v = args.value(flag, error);
        if (!v)
            return FlagResult::Error;
        const std::pair<const char*, KernelFilter> names[] = {{"sharpen", KernelFilter::Sharpen},
                                                              {"sharpen-more", KernelFilter::SharpenMore},
                                                              {"blur", KernelFilter::Blur},
                                                              {"blur-more", KernelFilter::BlurMore}};
        for (auto [name, value] : names)
            if (*v == name)
                op.filter = int(value);
        if (op.filter == 0) {
            error = "--filter takes blur, blur-more, sharpen or sharpen-more, not '" + std::string(*v) + "'";
            return FlagResult::Error;
        }
        op.kind = EditKind::Filter;
        op.flag = joined(flag, *v);
    } else if (flag == "--emboss") {
        const auto v = args.value(flag, error);
        if (!v)
            return FlagResult::Error;
        const size_t comma = v->find(',');
        const auto az = comma == std::string_view::npos ? std::nullopt : ArgReader::parseInt(v->substr(0, comma));
        const auto el = comma == std::string_view::npos ? std::nullopt : ArgReader::parseInt(v->substr(comma + 1));
        if (!az || !el || *az < 0 || *az > 360 || *el < 0 || *el > 90) {
            error = "--emboss takes AZIMUTH,ELEVATION in degrees (0..360, 0..90), not '" + std::string(*v) + "'";
            return FlagResult::Error;
        }
        op.kind = EditKind::Emboss;
        op.azimuth = *az;
        op.elevation = *el;
        op.flag = joined(flag, *v);
    } else if (flag == "--brightness" || flag == "--contrast") {
        return takeTone(flag, args, out, error, flag == "--brightness");
    } else if (flag == "--invert") {
        op.kind = EditKind::Invert;
        op.flag = "--invert";
    } else if (flag == "--transparency") {
        const auto v = args.intValue(flag, 0, 128, error);
        if (!v)
            return FlagResult::Error;
        op.kind = EditKind::Transparency;
        op.level = *v;
        op.flag = joined(flag, std::to_string(*v));
    } else {
        return FlagResult::NotMine;
    }
    out.ops.push_back(std::move(op));
    return FlagResult::Taken;
}

bool finishEditFlags(EditFlags& flags, std::string& error)
{
    if (flags.pendingMethod) {
        error = "--method must go with a --resize";
        return false;
    }
    return true;
}

namespace {

std::string modeName(const RasterImage& image)
{
    switch (image.bitsPerPixel()) {
    case 1: return "1-bit";
    case 4: return "4-bit indexed colour";
    case 8: return image.testGrayRamp() ? "8-bit grayscale" : "8-bit indexed colour";
    default: return "24-bit colour";
    }
}

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

class Editor {
public:
    Editor(EditTarget& target, const Callbacks& callbacks, std::string& error)
        : target_(target), callbacks_(callbacks), error_(error)
    {
    }

    bool apply(const EditOp& op)
    {
        op_ = &op;
        switch (op.kind) {
        case EditKind::Resize: return resize();
        case EditKind::Canvas: return canvas();
        case EditKind::Rotate: return rotate();
        case EditKind::Flip: return flipAll();
        case EditKind::Filter:
            return eachImage("needs a 24-bit or grayscale image", acceptsFilters,
                             [&](const RasterImage& image, ResultCode& code) {
                                 return ApplyKernel(image, op.filter, callbacks_, &code);
                             });
        case EditKind::Emboss:
            return eachImage("needs a 24-bit or grayscale image", acceptsFilters,
                             [&](const RasterImage& image, ResultCode& code) {
                                 return Emboss(image, op.azimuth, op.elevation, nullptr, &code);
                             });
        case EditKind::Tone:
            return eachImage("does not apply to 1-bit images", acceptsToneTable,
                             [&](const RasterImage& image, ResultCode& code) {
                                 return AdjustBrightnessContrast(image, op.brightness, op.contrast, &code);
                             });
        case EditKind::Transparency: return transparency();
        case EditKind::Invert:
            return eachImage(
                "applies to every image", [](const RasterImage&) { return true; },
                [&](const RasterImage& image, ResultCode& code) { return InvertColors(image, code, callbacks_); });
        }
        return false;
    }

    ResultCode code() const { return code_; }

    bool fitScreen()
    {
        op_ = nullptr;
        CanvasOptions fit(target_.screenWidth, target_.screenHeight);
        fit.sizeToFit = true;
        return takeCanvas(ChangeCanvas(target_.frames, target_.screenWidth, target_.screenHeight, fit));
    }

private:
    bool fail(size_t frame, const std::string& why, ResultCode code = ResultCode::Internal)
    {
        code_ = code;
        // Without an operation the failure is the closing fit of the canvas.
        error_ = (op_ ? op_->flag : std::string("fitting the canvas")) +
                 (frame ? ": frame " + std::to_string(frame) : std::string()) + ": " + why;
        return false;
    }

    bool failCode(size_t frame, ResultCode code)
    {
        if (code == ResultCode::Aborted)
            return fail(frame, "stopped", code);
        const std::string_view message = resultMessage(code);
        return fail(frame, message.empty() ? "failed" : std::string(message), code);
    }

    // Refuses the operation when any frame's image is of a mode it does not
    // accept, before anything changes.
    template <class Accepts> bool checkModes(const char* refusal, Accepts accepts)
    {
        for (size_t i = 0; i < target_.frames.size(); ++i) {
            const ImageRef& image = target_.frames[i].image;
            if (image && !accepts(*image))
                return fail(i + 1, std::string(refusal) + ", not " + modeName(*image), ResultCode::ColorMode);
        }
        return true;
    }

    // Every frame's image, checked with accepts() first, replaced by make().
    template <class Accepts, class Make> bool eachImage(const char* refusal, Accepts accepts, Make make)
    {
        if (!checkModes(refusal, accepts))
            return false;
        for (size_t i = 0; i < target_.frames.size(); ++i) {
            Frame& frame = target_.frames[i];
            if (!frame.image)
                continue;
            ResultCode code = ResultCode::Ok;
            auto out = make(*frame.image, code);
            if (!out)
                return failCode(i + 1, code == ResultCode::Ok ? ResultCode::Memory : code);
            frame.image = std::move(out);
        }
        return true;
    }

    bool place(size_t frame, Frame& f, int64_t left, int64_t top)
    {
        if (left < INT16_MIN || left > INT16_MAX || top < INT16_MIN || top > INT16_MAX)
            return fail(frame, "the frame would move beyond the position range");
        f.left = int16_t(left);
        f.top = int16_t(top);
        return true;
    }

    bool resize()
    {
        const EditOp& op = *op_;
        const bool nearest = op.method == ResampleMethod::Nearest;
        if (!nearest && !checkModes("filtered resizing needs a 24-bit or grayscale image (or --method nearest)",
                                    acceptsFilteredResize))
            return false;
        // Frames scale with the screen, so an animation stays together; a
        // frame covering the whole screen becomes exactly W x H.
        const int64_t sw = std::max(1, target_.screenWidth), sh = std::max(1, target_.screenHeight);
        for (size_t i = 0; i < target_.frames.size(); ++i) {
            Frame& f = target_.frames[i];
            if (!f.image)
                continue;
            const int w = int(std::clamp<int64_t>(int64_t(f.image->width()) * op.width / sw, 1, RasterImage::kMaxSide));
            const int h =
                int(std::clamp<int64_t>(int64_t(f.image->height()) * op.height / sh, 1, RasterImage::kMaxSide));
            if (w != f.image->width() || h != f.image->height()) {
                ResultCode code = ResultCode::Memory;
                auto out = nearest ? ResizeNearest(*f.image, w, h)
                                   : ResizeFiltered(*f.image, w, h, op.method, callbacks_, &code);
                if (!out)
                    return failCode(i + 1, code);
                f.image = std::move(out);
            }
            if (!place(i + 1, f, floorDiv(int64_t(f.left) * op.width, sw), floorDiv(int64_t(f.top) * op.height, sh)))
                return false;
        }
        target_.screenWidth = op.width;
        target_.screenHeight = op.height;
        return true;
    }

    bool takeCanvas(const CanvasChange& change)
    {
        if (change.code != ResultCode::Ok)
            return fail(0, "the frames do not fit on one canvas");
        target_.frames = change.frames;
        target_.screenWidth = change.width;
        target_.screenHeight = change.height;
        return true;
    }

    bool canvas()
    {
        CanvasOptions options(op_->width, op_->height);
        options.sizeToFit = op_->fit;
        return takeCanvas(ChangeCanvas(target_.frames, target_.screenWidth, target_.screenHeight, options));
    }

    // Turns every frame about the screen's centre: the screen becomes the
    // bounding box of the turned screen, each image is rotated, and its centre
    // goes where the turned offset from the screen centre points.
    bool rotate()
    {
        const int angle = normalizeAngle(op_->degrees);
        const double c = std::cos(angle * kDegreesToRadians), s = std::sin(angle * kDegreesToRadians);
        const bool quarter = angle % 90 == 0;
        // Quarter turns are exact: no rounding of sines that should be 0 or 1.
        const int qc = angle == 0 ? 1 : angle == 180 ? -1 : 0, qs = angle == 90 ? 1 : angle == 270 ? -1 : 0;
        const int sw = target_.screenWidth, sh = target_.screenHeight;
        auto turn = [&](double x, double y, long& tx, long& ty) {
            if (quarter) {
                tx = long(x * qc - y * qs);
                ty = long(x * qs + y * qc);
            } else {
                tx = roundHalfAway(x * c - y * s);
                ty = roundHalfAway(x * s + y * c);
            }
        };
        long minX = 0, maxX = 0, minY = 0, maxY = 0;
        const double corners[4][2] = {
            {0, 0}, {double(sw - 1), 0}, {double(sw - 1), double(sh - 1)}, {0, double(sh - 1)}};
        for (const auto& corner : corners) {
            long x, y;
            turn(corner[0], corner[1], x, y);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        const int newWidth = int(maxX - minX + 1), newHeight = int(maxY - minY + 1);
        for (size_t i = 0; i < target_.frames.size(); ++i) {
            Frame& f = target_.frames[i];
            if (!f.image)
                continue;
            ResultCode code = ResultCode::Ok;
            auto out = RotateImage(*f.image, angle, &code);
            if (!out) {
                if (code == ResultCode::Ok)
                    continue; // nothing stays visible: the frame is left as it was
                return failCode(i + 1, code);
            }
            long dx, dy;
            turn(f.left + f.image->width() / 2 - sw / 2, f.top + f.image->height() / 2 - sh / 2, dx, dy);
            const int64_t cx = newWidth / 2 + dx, cy = newHeight / 2 + dy;
            if (!place(i + 1, f, cx - out->width() / 2, cy - out->height() / 2))
                return false;
            f.image = std::move(out);
        }
        target_.screenWidth = std::max(1, newWidth);
        target_.screenHeight = std::max(1, newHeight);
        return true;
    }

    // Mirrors every frame and its place on the screen.
    bool flipAll()
    {
        for (size_t i = 0; i < target_.frames.size(); ++i) {
            Frame& f = target_.frames[i];
            if (!f.image)
                continue;
            auto out = FlipImage(*f.image, op_->axes);
            if (!out)
                return failCode(i + 1, ResultCode::Memory);
            int64_t left = f.left, top = f.top;
            if (op_->axes & flip::kHorizontal)
                left = int64_t(target_.screenWidth) - (left + out->width());
            if (op_->axes & flip::kVertical)
                top = int64_t(target_.screenHeight) - (top + out->height());
            if (!place(i + 1, f, left, top))
                return false;
            f.image = std::move(out);
        }
        return true;
    }

    // A mask left wholly opaque is dropped; one left wholly transparent
    // removes the frame's image.
    bool transparency()
    {
        if (!checkModes("needs a 24-bit image", [](const RasterImage& image) { return image.bitsPerPixel() == 24; }))
            return false;
        for (size_t i = 0; i < target_.frames.size(); ++i) {
            Frame& f = target_.frames[i];
            if (!f.image)
                continue;
            ResultCode code = ResultCode::Ok;
            auto out = AdjustTransparency(*f.image, op_->level, &code);
            if (!out)
                return failCode(i + 1, code);
            const MaskState state = out->maskState();
            if (state == MaskState::Opaque)
                out->releaseMask();
            if (state == MaskState::Transparent)
                f.image.reset();
            else
                f.image = std::move(out);
        }
        return true;
    }

    EditTarget& target_;
    const Callbacks& callbacks_;
    std::string& error_;
    const EditOp* op_ = nullptr;
    ResultCode code_ = ResultCode::Ok;
};

} // namespace

ResultCode applyEdits(EditTarget& target, const std::vector<EditOp>& ops, const Callbacks& callbacks,
                      std::string& error)
{
    Editor editor(target, callbacks, error);
    bool typedCanvas = false;
    for (const EditOp& op : ops) {
        if (!editor.apply(op))
            return editor.code();
        typedCanvas = typedCanvas || (op.kind == EditKind::Canvas && !op.fit);
    }
    if (!typedCanvas && !editor.fitScreen())
        return editor.code();
    return ResultCode::Ok;
}

} // namespace quill::cli
