/*
 * Turns the edit flags into an ordered list of operations and runs that list on a document.
 * takeEditFlag finds the flag in one table and calls its parser with a fresh operation that
 * carries the current --frames list. The parser either fills in that operation, to be appended, or
 * changes state already held: an earlier --resize or --text, a tone step, the --frames list, or a
 * pending --method, --add or --subtract. finishEditFlags refuses anything left pending, and
 * checkEditFrames checks frame numbers once the file is read. applyEdits runs each operation
 * through runOp, stops at the first failure and then fits the canvas unless a size was typed.
 */
#include "cli/edit_ops.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "cli/animation_words.h"
#include "edit/frame_commands.h"
#include "edit/geometry_commands.h"
#include "edit/image_commands.h"
#include "edit/routine_commands.h"
#include "edit/selection_commands.h"
#include "formats/image_file.h"
#include "processing/canvas.h"
#include "processing/color_census.h"
#include "processing/freetype_text.h"
#include "processing/rotate.h"

namespace quill::cli {

// The resampling of a --resize without --method, for the pictures that take
// a filter: point sampling makes photographs look broken.
constexpr ResampleMethod kDefaultFilteredMethod = ResampleMethod::Natural;

// Appended to edit's usage by editUsage, after the usage lines and before the other groups' help.
const char* const kEditFlagsHelp =
    "\nEdit operations, applied in the order given:\n"
    "  --frames LIST         the frames the operations that follow work on, numbered\n"
    "                        from 0 (e.g. 0,2-4); every frame until the first --frames.\n"
    "                        On every frame the animation resizes, turns and flips\n"
    "                        as a whole; on chosen frames, or while a selection\n"
    "                        floats, each image (or selection) in its own place\n"
    "  --resize SIZE         scale to SIZE: WxH, Wx or xH (the other side keeps the\n"
    "                        aspect ratio) or P% (the whole animation scales along)\n"
    "  --method M            resampling of the preceding --resize: nearest, linear,\n"
    "                        bilinear, bicubic or lanczos (24-bit and gray only); without\n"
    "                        it lanczos for 24-bit and gray, nearest for indexed colour\n"
    "  --canvas SIZE|fit     set the canvas size (as --resize), or fit it to the frames\n"
    "  --rotate DEG          rotate clockwise (negative: counter-clockwise)\n"
    "  --flip h|v            mirror horizontally or vertically\n"
    "  --filter F            blur, blur-more, sharpen or sharpen-more (24-bit and gray)\n"
    "  --emboss AZ,EL        relief lit from azimuth 0..360, elevation 0..90 (24-bit and gray)\n"
    "  --brightness B        -128..128 (not 1-bit)\n"
    "  --contrast C          -128..128 (not 1-bit)\n"
    "  --transparency L      0 (invisible) .. 64 (unchanged) .. 128 (opaque) (24-bit only)\n"
    "  --invert              invert the colours (of the palette for indexed colour;\n"
    "                        image and selection alike)\n"
    "  --expand              render every frame whole (what it shows with the frames before it)\n"
    "  --loop forever|none|N play without end, once (no loop record), or N times\n"
    "  --delay CS            show each frame CS hundredths of a second (0..65535)\n"
    "Selections (canvas pixels; the operations that follow work on the selection,\n"
    "and the file is saved with it merged):\n"
    "  --select X,Y,W,H      select a rectangle (the opaque pixels in it)\n"
    "  --select-color X,Y[,TOL]  select the colours within TOL (0..255, default 32)\n"
    "                        4-connected to the pixel at X,Y\n"
    "  --add, --subtract     just before --select or --select-color: add to or take\n"
    "                        from the selection instead of replacing it\n"
    "  --select-all, --select-inverse, --deselect\n"
    "  --crop                keep only the selection\n"
    "  --move DX,DY          move the selection (without one, the image)\n"
    "Painting, text and colours (on the selection, else on the whole image):\n"
    "  --fill COLOR          paint in #rrggbb or a colour name; indexed images take it\n"
    "                        into a free palette entry\n"
    "  --fill-pattern FILE   blend the picture of FILE over it, tiled (24-bit and gray)\n"
    "  --text STRING         the text becomes the floating selection at the frame's\n"
    "                        top-left (an old selection is merged first); after it:\n"
    "    --font NAME         an installed font family (default DejaVu Sans)\n"
    "    --size N            1..100 points at 96 dpi (default 36)\n"
    "    --bold, --italic, --underline, --strikeout\n"
    "  --shadow DX,DY[,OPACITY[,SOFTNESS[,COLOR]]]\n"
    "                        a drop shadow behind it, offset -100..100 each, opacity\n"
    "                        0..100 (default 50), softness 0..55 (default 10), colour\n"
    "                        default black (24-bit only)\n"
    "  --remove-unused-colors   reorder the palette by use, unused entries last (4- and\n"
    "                        8-bit indexed images)\n"
    "  --count-colors        print each frame's number of distinct colours; with only\n"
    "                        this, no -o is needed\n"
    "Afterwards the canvas fits the frames unless --canvas WxH was given.\n";

namespace {

// Gives the flag and value as typed, e.g. "--resize 50%". It is kept in EditOp::flag and heads
// every error message about that operation.
std::string joined(std::string_view flag, std::string_view value)
{
    return std::string(flag) + " " + std::string(value);
}

// "WxH", "Wx" or "xH" (each side 1 .. maxSide; the missing one keeps the
// aspect ratio), or "P%" (above 0, up to 10000).
bool parseSize(std::string_view flag, std::string_view text, int maxSide, edit::SizeSpec& size, std::string& error)
{
    using Kind = edit::SizeSpec::Kind;
    // One side must be a whole number from 1 to maxSide, otherwise the result is empty; "0" gives
    // empty.
    const auto sideOf = [maxSide](std::string_view digits) -> std::optional<int> {
        const auto n = ArgReader::parseInt(digits);
        return n && *n >= 1 && *n <= maxSide ? n : std::nullopt;
    };
    // "50%" gives Percent 50. "%" alone or "12a%" fails, because there is no number or strtod did
    // not read the whole text.
    if (!text.empty() && text.back() == '%') {
        const std::string number(text.substr(0, text.size() - 1));
        char* end = nullptr;
        const double percent = number.empty() ? 0 : std::strtod(number.c_str(), &end);
        if (end && *end == '\0' && percent > 0 && percent <= 10000) {
            size.kind = Kind::Percent;
            size.percent = percent;
            return true;
        }
    } else if (const size_t x = text.find('x'); x != std::string_view::npos) {
        const std::string_view w = text.substr(0, x), h = text.substr(x + 1);
        const auto width = sideOf(w), height = sideOf(h);
        if (width && height) {
            size = {Kind::Exact, *width, *height};
            return true;
        }
        if (width && h.empty()) {
            size = {Kind::Width, *width, 0};
            return true;
        }
        if (height && w.empty()) {
            size = {Kind::Height, 0, *height};
            return true;
        }
    }
    error = std::string(flag) + " takes WIDTHxHEIGHT, WIDTHx or xHEIGHT (each from 1 to " + std::to_string(maxSide) +
            ") or a percentage such as 50%, not '" + std::string(text) + "'";
    return false;
}

// "0,2-4": frame numbers and ranges, each from 0.
std::optional<std::vector<int>> parseFrameList(std::string_view text)
{
    // Each comma-separated item is a number or FIRST-LAST, expanded in order with duplicates kept:
    // "0,2-4,2" gives 0,2,3,4,2.
    std::vector<int> frames;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // The dash is searched from the second character, so a leading "-" stays with the number,
        // which is then refused as negative.
        const size_t dash = item.find('-', 1);
        const auto first = ArgReader::parseInt(item.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : ArgReader::parseInt(item.substr(dash + 1));
        // A reversed range such as "4-2" is refused. A range may reach at most 100000 past its
        // start, which bounds how many numbers one item can add.
        if (!first || !last || *first < 0 || *last < *first || *last - *first > 100000)
            return std::nullopt;
        for (int i = *first; i <= *last; ++i)
            frames.push_back(i);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        // A trailing comma, as in "0,2,", is an error rather than an empty item.
        if (text.empty())
            return std::nullopt;
    }
    // An empty text gives no frames and is refused.
    if (frames.empty())
        return std::nullopt;
    return frames;
}

// A name and the value it stands for, used by the small word tables below.
template <class Value> struct Word {
    const char* name;
    Value value;
};

// Exact, case-sensitive match; out is left untouched when no word matches.
template <class Value, size_t N> bool pickWord(std::string_view text, const Word<Value> (&words)[N], Value& out)
{
    for (const auto& w : words)
        if (text == w.name) {
            out = w.value;
            return true;
        }
    return false;
}

// "lanczos" maps to ResampleMethod::Natural, the same method runOp uses for a --resize without
// --method.
constexpr Word<ResampleMethod> kMethods[] = {{"nearest", ResampleMethod::Nearest},
                                             {"linear", ResampleMethod::Linear},
                                             {"bilinear", ResampleMethod::Bilinear},
                                             {"bicubic", ResampleMethod::Bicubic},
                                             {"lanczos", ResampleMethod::Natural}};
// Values are stored as int because EditOp::filter is an int that runOp casts back to KernelFilter.
constexpr Word<int> kFilters[] = {{"sharpen", int(KernelFilter::Sharpen)},
                                  {"sharpen-more", int(KernelFilter::SharpenMore)},
                                  {"blur", int(KernelFilter::Blur)},
                                  {"blur-more", int(KernelFilter::BlurMore)}};
constexpr Word<int> kFlips[] = {{"h", flip::kHorizontal}, {"v", flip::kVertical}};

// What a flag's parser did: filled in the new operation, changed the list
// without one (a --method for the --resize before it, --frames), or failed
// with the reason in error.
enum class Parsed { NewOp, Amended, Error };
using FlagParser = Parsed (*)(std::string_view flag, ArgReader& args, EditFlags& out, EditOp& op, std::string& error);

// Parses the size with RasterImage::kMaxSide as the largest side. If a --method came before this
// --resize, it takes that method and clears the pending state.
Parsed takeResize(std::string_view flag, ArgReader& args, EditFlags& out, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v || !parseSize(flag, *v, RasterImage::kMaxSide, op.size, error))
        return Parsed::Error;
    op.kind = EditKind::Resize;
    op.flag = joined(flag, *v);
    if (out.pendingMethod) {
        op.method = out.method;
        op.methodGiven = true;
        out.pendingMethod = false;
    }
    return Parsed::NewOp;
}

// "fit" needs no size; any other value is a size up to CanvasRequest::kMaxSide. Only such a typed
// size stops applyEdits from fitting the canvas at the end.
Parsed takeCanvas(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    op.kind = EditKind::Canvas;
    op.flag = joined(flag, *v);
    op.fit = *v == "fit";
    if (!op.fit && !parseSize(flag, *v, CanvasRequest::kMaxSide, op.size, error))
        return Parsed::Error;
    return Parsed::NewOp;
}

// --method amends the --resize before it, or waits for the next one.
Parsed takeMethod(std::string_view flag, ArgReader& args, EditFlags& out, EditOp&, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    ResampleMethod method;
    if (!pickWord(*v, kMethods, method)) {
        error = "--method takes nearest, linear, bilinear, bicubic or lanczos, not '" + std::string(*v) + "'";
        return Parsed::Error;
    }
    // There are three cases. "--resize 50% --method bicubic" amends that resize and its flag text.
    // "--method bicubic --resize 50%" waits as pending. A second --method before any resize is
    // refused.
    if (!out.ops.empty() && out.ops.back().kind == EditKind::Resize && !out.ops.back().methodGiven) {
        EditOp& resize = out.ops.back();
        resize.method = method;
        resize.methodGiven = true;
        resize.flag += " --method " + std::string(*v);
    } else if (!out.pendingMethod) {
        out.pendingMethod = true;
        out.method = method;
    } else {
        error = "--method given twice before a --resize";
        return Parsed::Error;
    }
    return Parsed::Amended;
}

Parsed takeRotate(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    // Degrees run from -36000 to 36000. The flag text is rebuilt from the parsed number rather
    // than from the text typed.
    const auto v = args.intValue(flag, -36000, 36000, error);
    if (!v)
        return Parsed::Error;
    op.kind = EditKind::Rotate;
    op.degrees = *v;
    op.flag = joined(flag, std::to_string(*v));
    return Parsed::NewOp;
}

Parsed takeFlip(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    if (!pickWord(*v, kFlips, op.axes)) {
        error = "--flip takes h (horizontally) or v (vertically), not '" + std::string(*v) + "'";
        return Parsed::Error;
    }
    op.kind = EditKind::Flip;
    op.flag = joined(flag, *v);
    return Parsed::NewOp;
}

Parsed takeFilter(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    if (!pickWord(*v, kFilters, op.filter)) {
        error = "--filter takes blur, blur-more, sharpen or sharpen-more, not '" + std::string(*v) + "'";
        return Parsed::Error;
    }
    op.kind = EditKind::Filter;
    op.flag = joined(flag, *v);
    return Parsed::NewOp;
}

Parsed takeEmboss(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    // Without a comma both parts stay empty and the value is refused; "45,30" gives azimuth 45 and
    // elevation 30.
    const size_t comma = v->find(',');
    const auto az = comma == std::string_view::npos ? std::nullopt : ArgReader::parseInt(v->substr(0, comma));
    const auto el = comma == std::string_view::npos ? std::nullopt : ArgReader::parseInt(v->substr(comma + 1));
    if (!az || !el || *az < 0 || *az > 360 || *el < 0 || *el > 90) {
        error = "--emboss takes AZIMUTH,ELEVATION in degrees (0..360, 0..90), not '" + std::string(*v) + "'";
        return Parsed::Error;
    }
    op.kind = EditKind::Emboss;
    op.azimuth = *az;
    op.elevation = *el;
    op.flag = joined(flag, *v);
    return Parsed::NewOp;
}

// --brightness and --contrast next to each other make one step, as the one
// dialog that sets both.
Parsed takeTone(std::string_view flag, ArgReader& args, EditFlags& out, EditOp& op, std::string& error)
{
    // Example: "--brightness 10 --contrast 20" makes one Tone step with the flag text
    // "--brightness 10 --contrast 20". "--brightness 10 --brightness 20" makes two steps, and so
    // does a pair split by a --frames change, because the frames must match.
    const auto v = args.intValue(flag, -128, 128, error);
    if (!v)
        return Parsed::Error;
    const bool brightness = flag == "--brightness";
    EditOp* tone = &op;
    if (!out.ops.empty() && out.ops.back().kind == EditKind::Tone && out.ops.back().frames == out.frames &&
        !(brightness ? out.ops.back().brightnessGiven : out.ops.back().contrastGiven))
        tone = &out.ops.back();
    tone->kind = EditKind::Tone;
    if (!tone->flag.empty())
        tone->flag += ' ';
    tone->flag += joined(flag, std::to_string(*v));
    (brightness ? tone->brightness : tone->contrast) = *v;
    (brightness ? tone->brightnessGiven : tone->contrastGiven) = true;
    // When merged, returning Amended makes takeEditFlag drop the fresh op; the earlier step keeps
    // the value it already had for the other half.
    return tone == &op ? Parsed::NewOp : Parsed::Amended;
}

Parsed takeTransparency(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    const auto v = args.intValue(flag, 0, 128, error);
    if (!v)
        return Parsed::Error;
    op.kind = EditKind::Transparency;
    op.level = *v;
    op.flag = joined(flag, std::to_string(*v));
    return Parsed::NewOp;
}

// The loop vocabulary (cli/animation_words.h).
Parsed takeLoop(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    // parseLoopCount and loopCountError come from the shared animation vocabulary; runOp later
    // narrows the count to int16_t.
    const auto loopCount = parseLoopCount(*v);
    if (!loopCount) {
        error = loopCountError(flag, *v);
        return Parsed::Error;
    }
    op.loopCount = *loopCount;
    op.kind = EditKind::Loop;
    op.flag = joined(flag, *v);
    return Parsed::NewOp;
}

Parsed takeDelay(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    // Hundredths of a second in 0..65535, which runOp passes on as uint16_t without loss.
    const auto v = args.intValue(flag, 0, 65535, error);
    if (!v)
        return Parsed::Error;
    op.kind = EditKind::Delay;
    op.delay = *v;
    op.flag = joined(flag, std::to_string(*v));
    return Parsed::NewOp;
}

// Whole numbers separated by commas: between `least` and `most` of them.
std::optional<std::vector<int>> parseNumbers(std::string_view text, size_t least, size_t most)
{
    // Splits at every comma, and each piece must parse as a whole number. With least 2 and most 2,
    // "1,2" gives {1,2}; a piece that is not a number, or a count outside least..most, fails.
    std::vector<int> numbers;
    for (;;) {
        const size_t comma = text.find(',');
        const auto n = ArgReader::parseInt(text.substr(0, comma));
        if (!n)
            return std::nullopt;
        numbers.push_back(*n);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    if (numbers.size() < least || numbers.size() > most)
        return std::nullopt;
    return numbers;
}

// The mode an --add or --subtract just before set, used up.
SelectionMode takeMode(EditFlags& out)
{
    // Uses Replace when no --add or --subtract came just before. The pending mode is cleared, so
    // it applies to one selection only.
    const SelectionMode mode = out.pendingMode.value_or(SelectionMode::Replace);
    out.pendingMode.reset();
    return mode;
}

Parsed takeSelect(std::string_view flag, ArgReader& args, EditFlags& out, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    const auto n = parseNumbers(*v, 4, 4);
    // X and Y may be negative; only WIDTH and HEIGHT must be 0 or more.
    if (!n || (*n)[2] < 0 || (*n)[3] < 0) {
        error = "--select takes X,Y,WIDTH,HEIGHT in canvas pixels, not '" + std::string(*v) + "'";
        return Parsed::Error;
    }
    // The sums are made in 64 bits and capped at INT32_MAX, so a large X+W cannot wrap.
    // "10,20,30,40" gives the rectangle 10,20,40,60: the third and fourth values are X+W and Y+H.
    const auto [x, y, w, h] = std::array<int64_t, 4>{(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
    op.kind = EditKind::Select;
    op.rect = Rect{int32_t(x), int32_t(y), int32_t(std::min<int64_t>(x + w, INT32_MAX)),
                   int32_t(std::min<int64_t>(y + h, INT32_MAX))};
    op.mode = takeMode(out);
    op.flag = joined(flag, *v);
    return Parsed::NewOp;
}

Parsed takeSelectColor(std::string_view flag, ArgReader& args, EditFlags& out, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    const auto n = parseNumbers(*v, 2, 3);
    // X and Y are not range-checked here. A given tolerance must lie in 0..255; without one,
    // edit::kDefaultWandTolerance is used.
    if (!n || (n->size() == 3 && ((*n)[2] < 0 || (*n)[2] > 255))) {
        error = "--select-color takes X,Y or X,Y,TOLERANCE (0..255), not '" + std::string(*v) + "'";
        return Parsed::Error;
    }
    op.kind = EditKind::SelectColor;
    op.x = (*n)[0];
    op.y = (*n)[1];
    op.tolerance = n->size() == 3 ? (*n)[2] : edit::kDefaultWandTolerance;
    op.mode = takeMode(out);
    op.flag = joined(flag, *v);
    return Parsed::NewOp;
}

Parsed takeSelectionMode(std::string_view flag, ArgReader&, EditFlags& out, EditOp&, std::string& error)
{
    if (out.pendingMode) {
        error = std::string(flag) + " must come just before --select or --select-color";
        return Parsed::Error;
    }
    // Sets the mode that the next --select or --select-color takes through takeMode; takeEditFlag
    // refuses any other flag while it is pending.
    out.pendingMode = flag == "--add" ? SelectionMode::Add : SelectionMode::Subtract;
    return Parsed::Amended;
}

// The flags without a value: their operation.
Parsed takePlain(std::string_view flag, ArgReader&, EditFlags&, EditOp& op, std::string&)
{
    // kFlagTable routes only these six flags here, so one of them always sets op.kind.
    constexpr std::pair<const char*, EditKind> kinds[] = {
        {"--invert", EditKind::Invert},        {"--expand", EditKind::Expand},
        {"--select-all", EditKind::SelectAll}, {"--select-inverse", EditKind::SelectInverse},
        {"--deselect", EditKind::Deselect},    {"--crop", EditKind::Crop},
    };
    for (const auto& [name, kind] : kinds)
        if (flag == name)
            op.kind = kind;
    op.flag = std::string(flag);
    return Parsed::NewOp;
}

Parsed takeMove(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    const auto n = parseNumbers(*v, 2, 2);
    // Each offset must lie in -65535..65535.
    if (!n || std::abs((*n)[0]) > 65535 || std::abs((*n)[1]) > 65535) {
        error = "--move takes DX,DY in canvas pixels, not '" + std::string(*v) + "'";
        return Parsed::Error;
    }
    op.kind = EditKind::Move;
    op.x = (*n)[0];
    op.y = (*n)[1];
    op.flag = joined(flag, *v);
    return Parsed::NewOp;
}

// Adds no operation. It replaces out.frames, which takeEditFlag copies into every operation parsed
// after it.
Parsed takeFrames(std::string_view flag, ArgReader& args, EditFlags& out, EditOp&, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    auto frames = parseFrameList(*v);
    if (!frames) {
        error = "--frames takes frame numbers from 0 and ranges, such as 0,2-4, not '" + std::string(*v) + "'";
        return Parsed::Error;
    }
    out.frames = std::move(frames);
    return Parsed::Amended;
}

Parsed takeFill(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    // parseColorValue accepts the forms named by kColorValueHint; runOp turns the parsed colour
    // into a FillColor.
    const auto color = parseColorValue(*v);
    if (!color) {
        error = std::string(flag) + " takes " + kColorValueHint + ", not '" + std::string(*v) + "'";
        return Parsed::Error;
    }
    op.kind = EditKind::Fill;
    op.color = *color;
    op.flag = joined(flag, *v);
    return Parsed::NewOp;
}

Parsed takeFillPattern(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    // Only the file name is kept here. The pattern is read when the operation runs, so a missing
    // file fails then, not while parsing.
    op.kind = EditKind::FillPattern;
    op.patternFile = std::string(*v);
    op.flag = joined(flag, *v);
    return Parsed::NewOp;
}

Parsed takeText(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    // An empty text is refused. The flag text quotes the value so that messages show where it
    // starts and ends.
    if (v->empty()) {
        error = "--text takes a text that is not empty";
        return Parsed::Error;
    }
    op.kind = EditKind::Text;
    op.text.text = std::string(*v);
    op.flag = std::string(flag) + " '";
    op.flag += *v;
    op.flag += '\'';
    return Parsed::NewOp;
}

// --font, --size and the style flags belong to the --text right before them.
Parsed takeTextStyle(std::string_view flag, ArgReader& args, EditFlags& out, EditOp&, std::string& error)
{
    // The last operation in the list must be the --text. "--text hi --font Serif --size 20" works,
    // and a --frames in between adds no operation, but a --rotate in between makes the --font an
    // error.
    if (out.ops.empty() || out.ops.back().kind != EditKind::Text) {
        error = std::string(flag) + " belongs to a --text: give it right after one";
        return Parsed::Error;
    }
    TextOptions& text = out.ops.back().text;
    if (flag == "--font") {
        const auto v = args.value(flag, error);
        if (!v)
            return Parsed::Error;
        text.fontName = std::string(*v);
    } else if (flag == "--size") {
        // The point size runs from 1 to TextOptions::kMaxPointSize; a repeated --font or --size
        // replaces the earlier one.
        const auto v = args.intValue(flag, 1, TextOptions::kMaxPointSize, error);
        if (!v)
            return Parsed::Error;
        text.pointSize = *v;
    } else {
        (flag == "--bold"        ? text.bold
         : flag == "--italic"    ? text.italic
         : flag == "--underline" ? text.underline
                                 : text.strikeout) = true;
    }
    return Parsed::Amended;
}

// DX,DY[,OPACITY[,SOFTNESS[,COLOR]]]
Parsed takeShadow(std::string_view flag, ArgReader& args, EditFlags&, EditOp& op, std::string& error)
{
    const auto v = args.value(flag, error);
    if (!v)
        return Parsed::Error;
    std::string_view numbers = *v;
    // The default colour, used when no fifth part is given; it is replaced only when the value has
    // exactly four commas.
    std::optional<RgbValue> color = RgbValue{};
    size_t commas = std::count(v->begin(), v->end(), ',');
    // With four commas the last part is the colour: "3,3,50,10,#000000" leaves "3,3,50,10" as the
    // numbers. With fewer commas, every part must be a number.
    if (commas == 4) {
        const size_t last = v->rfind(',');
        numbers = v->substr(0, last);
        color = parseColorValue(v->substr(last + 1));
    }
    const auto n = parseNumbers(numbers, 2, 4);
    ShadowOptions& shadow = op.shadow;
    // Opacity and softness are checked only when given; those left out keep the values
    // ShadowOptions starts with.
    const bool valid = n && color && std::abs((*n)[0]) <= ShadowOptions::kMaxOffset &&
                       std::abs((*n)[1]) <= ShadowOptions::kMaxOffset &&
                       (n->size() < 3 || ((*n)[2] >= 0 && (*n)[2] <= 100)) &&
                       (n->size() < 4 || ((*n)[3] >= 0 && (*n)[3] <= ShadowOptions::kMaxSoftness));
    if (!valid) {
        error = "--shadow takes DX,DY[,OPACITY[,SOFTNESS[,COLOR]]]: offsets -100..100, opacity 0..100, "
                "softness 0..55, a colour as " +
                std::string(kColorValueHint) + "; not '" + std::string(*v) + "'";
        return Parsed::Error;
    }
    shadow.xOffset = (*n)[0];
    shadow.yOffset = (*n)[1];
    if (n->size() > 2)
        shadow.opacity = (*n)[2];
    if (n->size() > 3)
        shadow.softness = (*n)[3];
    shadow.red = color->red;
    shadow.green = color->green;
    shadow.blue = color->blue;
    op.kind = EditKind::Shadow;
    op.flag = joined(flag, *v);
    return Parsed::NewOp;
}

Parsed takeRemoveUnusedColors(std::string_view flag, ArgReader&, EditFlags&, EditOp& op, std::string&)
{
    op.kind = EditKind::RemoveUnusedColors;
    op.flag = std::string(flag);
    return Parsed::NewOp;
}

Parsed takeCountColors(std::string_view flag, ArgReader&, EditFlags&, EditOp& op, std::string&)
{
    // Changes nothing in the document; runOp prints one line per chosen frame through the print
    // callback.
    op.kind = EditKind::CountColors;
    op.flag = std::string(flag);
    return Parsed::NewOp;
}

// Every flag of the group and its parser.
constexpr std::pair<const char*, FlagParser> kFlagTable[] = {
    {"--frames", takeFrames},
    {"--resize", takeResize},
    {"--method", takeMethod},
    {"--canvas", takeCanvas},
    {"--rotate", takeRotate},
    {"--flip", takeFlip},
    {"--filter", takeFilter},
    {"--emboss", takeEmboss},
    {"--brightness", takeTone},
    {"--contrast", takeTone},
    {"--transparency", takeTransparency},
    {"--invert", takePlain},
    {"--expand", takePlain},
    {"--select", takeSelect},
    {"--select-color", takeSelectColor},
    {"--add", takeSelectionMode},
    {"--subtract", takeSelectionMode},
    {"--select-all", takePlain},
    {"--select-inverse", takePlain},
    {"--deselect", takePlain},
    {"--crop", takePlain},
    {"--move", takeMove},
    {"--loop", takeLoop},
    {"--delay", takeDelay},
    {"--fill", takeFill},
    {"--fill-pattern", takeFillPattern},
    {"--text", takeText},
    {"--font", takeTextStyle},
    {"--size", takeTextStyle},
    {"--bold", takeTextStyle},
    {"--italic", takeTextStyle},
    {"--underline", takeTextStyle},
    {"--strikeout", takeTextStyle},
    {"--shadow", takeShadow},
    {"--remove-unused-colors", takeRemoveUnusedColors},
    {"--count-colors", takeCountColors},
};

} // namespace

// Looks the flag up by exact name; a flag that is not in the table goes back as NotMine for the
// other groups.
FlagResult takeEditFlag(std::string_view flag, ArgReader& args, EditFlags& out, std::string& error)
{
    for (const auto& [name, parse] : kFlagTable) {
        if (flag != name)
            continue;
        // A pending --add or --subtract must be followed directly by a selection flag, so "--add
        // --crop" is refused here.
        if (out.pendingMode && flag != "--select" && flag != "--select-color") {
            error = "--add and --subtract must come just before --select or --select-color";
            return FlagResult::Error;
        }
        // Each operation starts with the --frames list in force when it is parsed. "--frames 1
        // --flip h --frames 2 --flip v" therefore flips frame 1 horizontally and frame 2
        // vertically.
        EditOp op;
        op.frames = out.frames;
        switch (parse(flag, args, out, op, error)) {
        case Parsed::Error: return FlagResult::Error;
        case Parsed::NewOp: out.ops.push_back(std::move(op)); break;
        // An amending parser has already changed the list or flags itself, so the fresh op is
        // discarded.
        case Parsed::Amended: break;
        }
        return FlagResult::Taken;
    }
    return FlagResult::NotMine;
}

// Called after the last argument. State that still waits for a later flag is an error when nothing
// took it.
bool finishEditFlags(EditFlags& flags, std::string& error)
{
    if (flags.pendingMode) {
        error = "--add and --subtract must come just before --select or --select-color";
        return false;
    }
    if (flags.pendingMethod) {
        error = "--method must go with a --resize";
        return false;
    }
    return true;
}

// parseFrameList refuses negative numbers, so only the top end needs checking. With 3 frames,
// "--frames 5" gives "there is no frame 5 (the file has 3 frames)".
bool checkEditFrames(const EditFlags& flags, int frameCount, std::string& error)
{
    for (const EditOp& op : flags.ops)
        for (int i : op.frames.value_or(std::vector<int>{}))
            if (i >= frameCount) {
                error = "--frames: there is no frame " + std::to_string(i) + " (the file has " +
                        std::to_string(frameCount) + (frameCount == 1 ? " frame)" : " frames)");
                return false;
            }
    return true;
}

namespace {

// The first frame of an image file as a fill pattern (its selection merged).
ImageRef readPattern(const std::filesystem::path& file)
{
    ImageFileRequest request;
    request.fileName = file;
    // Any read failure, a file with no frames or a failed merge gives null, which runOp reports as
    // an unreadable pattern.
    if (!succeeded(readImageFile(request)) || request.frames.empty())
        return nullptr;
    PlacedImage picture;
    return mergeFrameSelection(request.frames.front(), picture) == ResultCode::Ok ? picture.image : nullptr;
}

edit::CommandResult countColors(const AnimatedDocument& document, const edit::FrameScope& scope,
                                const Callbacks& callbacks, const std::function<void(const std::string&)>& print)
{
    // Counts each frame the scope resolves to, and a scope that resolves to nothing counts none.
    const auto frames = scope.resolve(document);
    for (int i : frames.value_or(std::vector<int>{})) {
        // Only the abort callback is passed on. A negative count means the count was stopped, and
        // it is returned as Aborted for that frame.
        const int64_t count = edit::countColors(document, i, Callbacks{callbacks.abort, nullptr});
        if (count < 0)
            return edit::CommandResult::failed(ResultCode::Aborted, i);
        if (print)
            print("frame " + std::to_string(i) + ": " + uniqueColorsMessage(count));
    }
    return edit::CommandResult::nothing();
}

// Maps one operation to its edit command. Most commands run over the operation's frame scope.
// --canvas, --expand and --loop work on the whole document whatever --frames says.
edit::CommandResult runOp(AnimatedDocument& document, const EditOp& op, const Callbacks& callbacks,
                          const std::function<void(const std::string&)>& print)
{
    const edit::FrameScope scope = op.frames ? edit::FrameScope::chosen(*op.frames) : edit::FrameScope::all();
    auto run = [&](const edit::ImageCommand& command) {
        return edit::runImageCommand(document, command, scope, callbacks);
    };
    switch (op.kind) {
    case EditKind::Resize: {
        // Without --method: filtered where the picture takes it, points elsewhere.
        edit::ResizeParams params;
        params.size = op.size;
        // Without --method, the filtered default is asked for with nearestWhereNotFiltered set, so
        // a picture that cannot be filtered is resized by points instead of failing.
        params.method = op.methodGiven ? op.method : kDefaultFilteredMethod;
        params.nearestWhereNotFiltered = !op.methodGiven;
        return run(edit::resizeCommand(params));
    }
    case EditKind::Canvas: return op.fit ? edit::changeCanvas(document, CanvasRequest::fit())
                                         : edit::changeCanvas(document, op.size);
    case EditKind::Rotate: return run(edit::rotateCommand(op.degrees));
    case EditKind::Flip: return run(edit::flipCommand(op.axes));
    case EditKind::Filter: return run(edit::filterCommand(KernelFilter(op.filter)));
    case EditKind::Emboss: return run(edit::embossCommand(op.azimuth, op.elevation));
    case EditKind::Tone: return run(edit::brightnessContrastCommand(op.brightness, op.contrast));
    case EditKind::Transparency: return run(edit::transparencyCommand(op.level));
    case EditKind::Invert: return run(edit::invertCommand());
    case EditKind::Expand: return edit::expandFrames(document, callbacks);
    case EditKind::Loop: return edit::changeLoopCount(document, int16_t(op.loopCount));
    case EditKind::Select:
        return edit::runFrameCommand(document, edit::selectRectangleCommand(op.rect, op.mode), scope);
    case EditKind::SelectColor:
        return edit::runFrameCommand(document, edit::selectSimilarCommand(op.x, op.y, op.tolerance, op.mode), scope);
    case EditKind::SelectAll: return edit::runFrameCommand(document, edit::selectAllCommand(), scope);
    case EditKind::SelectInverse: return edit::runFrameCommand(document, edit::selectInverseCommand(), scope);
    case EditKind::Deselect: return edit::runFrameCommand(document, edit::selectNoneCommand(), scope);
    case EditKind::Crop: return edit::runFrameCommand(document, edit::cropCommand(), scope);
    case EditKind::Move: return edit::moveContent(document, op.x, op.y, scope);
    case EditKind::Delay:
        return edit::setAnimationProperties(document, {std::nullopt, uint16_t(op.delay), std::nullopt}, scope);
    case EditKind::Fill:
        // FillColor takes its channels in blue, green, red order.
        return edit::runFrameCommand(
            document, edit::useColorCommand(FillColor{op.color.blue, op.color.green, op.color.red}), scope, callbacks);
    case EditKind::FillPattern: {
        const ImageRef pattern = readPattern(op.patternFile);
        if (!pattern)
            return edit::CommandResult::failed(ResultCode::Reported, -1, "the pattern file cannot be read");
        return run(edit::usePatternCommand(pattern));
    }
    case EditKind::Text: {
        // The rasterizer is looked up each time a --text runs; when it is null, the edit fails as
        // Internal.
        TextRasterizer* fonts = systemTextRasterizer();
        if (!fonts)
            return edit::CommandResult::failed(ResultCode::Internal, -1, "no font rasterizer could start");
        return edit::runFrameCommand(document, edit::addTextCommand(op.text, *fonts), scope, callbacks);
    }
    case EditKind::Shadow:
        return edit::runFrameCommand(document, edit::addDropShadowCommand(op.shadow), scope, callbacks);
    case EditKind::RemoveUnusedColors:
        return edit::runFrameCommand(document, edit::removeUnusedColorsCommand(), scope, callbacks);
    case EditKind::CountColors: return countColors(document, scope, callbacks, print);
    }
    // Reached only for a kind that the switch does not list.
    return edit::CommandResult::refused("unknown operation");
}

// "--filter blur: frame 2: needs a 24-bit or grayscale image, not 1-bit".
std::string describe(const std::string& what, const edit::CommandResult& result, int frameCount)
{
    // Builds "FLAG: frame N: reason". The frame is named only when it is known (0 or more) and the
    // document has more than one frame. A reason from the command wins; next comes "stopped" for
    // an abort, then the code's standard message, or "failed".
    std::string text = what;
    if (result.frame >= 0 && frameCount > 1)
        text += ": frame " + std::to_string(result.frame);
    if (!result.reason.empty())
        return text + ": " + result.reason;
    if (result.code == ResultCode::Aborted)
        return text + ": stopped";
    const std::string_view message = resultMessage(result.code);
    return text + ": " + (message.empty() ? std::string("failed") : std::string(message));
}

} // namespace

bool onlyReports(const std::vector<EditOp>& ops)
{
    // True only for a non-empty list of nothing but --count-colors. An empty list is not
    // report-only, so a plain "edit IN" still needs -o.
    return !ops.empty() &&
           std::all_of(ops.begin(), ops.end(), [](const EditOp& op) { return op.kind == EditKind::CountColors; });
}

// Runs the operations in order on the document. It stops at the first failure, returning that code
// with the message in error; the print callback receives the count lines.
ResultCode applyEdits(AnimatedDocument& document, const std::vector<EditOp>& ops, const Callbacks& callbacks,
                      std::string& error, const std::function<void(const std::string&)>& print)
{
    bool typedCanvas = false;
    for (const EditOp& op : ops) {
        const edit::CommandResult result = runOp(document, op, callbacks, print);
        if (!result) {
            error = describe(op.flag, result, document.frameCount());
            // A resize refused for its colour mode gets a hint, since nearest sampling works on
            // any picture.
            if (op.kind == EditKind::Resize && result.code == ResultCode::ColorMode)
                error += "; --method nearest resizes any image";
            return result.code;
        }
        // Only a --canvas with a size counts; "--canvas fit" leaves the final fit on.
        typedCanvas = typedCanvas || (op.kind == EditKind::Canvas && !op.fit);
    }
    // The final fit matches the canvas to the frames after resizes, turns and moves. Passing
    // frameCount 0 keeps describe from naming a frame.
    if (!typedCanvas) {
        const edit::CommandResult fitted = edit::changeCanvas(document, CanvasRequest::fit());
        if (!fitted) {
            error = describe("fitting the canvas", fitted, 0);
            return fitted.code;
        }
    }
    return ResultCode::Ok;
}

} // namespace quill::cli
