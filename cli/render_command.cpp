// quill render IN -o OUT: the picture the desktop program's view shows for a
// frame, at one of its zoom steps, written as a 24-bit image.
#include <cstdint>

#include "cli/commands.h"
#include "cli/read_flags.h"
#include "core/progress.h"
#include "edit/view_renderer.h"
#include "formats/document_io.h"

namespace quill::cli {

namespace {
// renderUsage appends the reading flags' help after this text.
constexpr const char* kUsage =
    "usage: quill render INPUT -o OUTPUT [--zoom Z] [--frame N] [--overwrite]\n"
    "\n"
    "Writes what the desktop program's view shows of a frame: the frames\n"
    "below it composed, over the light blue and white checkerboard where\n"
    "they are transparent, at a zoom step. The picture only, no selection\n"
    "edges, as a 24-bit image in the format of OUTPUT's extension.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  the file to write\n"
    "  --zoom Z           1 (default), 2 .. 16 to magnify, 1/2 .. 1/16 to reduce\n"
    "  --frame N          the frame to show, from 0 as quill info numbers them (default 0)\n"
    "  --overwrite        replace OUTPUT when it exists (else refuse)\n"
    "\n"
    "Example:\n"
    "  quill render anim.gif -o thumb.bmp --zoom 1/4 --frame 3\n";

// zoom holds what parseZoom returned for --zoom; frame counts from 0 and is checked against the
// file only after it has been read.
struct RenderArgs {
    std::string input;
    std::string output;
    int zoom = 1;
    int frame = 0;
    bool overwrite = false;
    ReadFlags reading;
};

// Fills args from the command line; an error text when it is wrong.
std::string readArgs(ArgReader& args, RenderArgs& out)
{
    // Every word that is not an option is collected, so that a second INPUT is refused after the
    // loop instead of replacing the first.
    std::vector<std::string> files;
    while (!args.done()) {
        const std::string_view arg = args.next();
        std::string error;
        // Only the reading flags go through a group here; -o, --zoom, --frame and --overwrite are
        // handled below.
        switch (offerFlag(arg, args, error, FlagGroup{takeReadFlag, out.reading})) {
        case FlagResult::Taken: continue;
        case FlagResult::Error: return error;
        case FlagResult::NotMine: break;
        }
        if (arg == "-o" || arg == "--output") {
            const auto value = args.value(arg, error);
            if (!value)
                return error;
            out.output = *value;
        } else if (arg == "--zoom") {
            const auto value = args.value(arg, error);
            if (!value)
                return error;
            // Any text parseZoom does not accept, such as "3/2" or "0", becomes the error below,
            // quoting the text.
            const auto zoom = edit::parseZoom(std::string(*value));
            if (!zoom)
                return "--zoom takes 1 .. 16 or 1/2 .. 1/16, not '" + std::string(*value) + "'";
            out.zoom = *zoom;
        } else if (arg == "--frame") {
            // The lower bound 0 refuses negative frames now; the upper bound waits for the file's
            // frame count in runRender.
            const auto value = args.intValue(arg, 0, INT32_MAX, error);
            if (!value)
                return error;
            out.frame = *value;
        } else if (arg == "--overwrite") {
            out.overwrite = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + std::string(arg);
        } else {
            files.emplace_back(arg);
        }
    }
    // No input and two or more inputs both give this message.
    if (files.size() != 1)
        return "render takes one INPUT file";
    if (out.output.empty())
        return "render needs -o OUTPUT";
    out.input = files[0];
    return {};
}

} // namespace

std::string renderUsage() { return std::string(kUsage) + kReadFlagsHelp; }

// Parses the arguments, reads INPUT, builds the composed view of the chosen frame, sizes it for
// the zoom, renders it into a new 24-bit image and writes that image as a one-frame file.
int runRender(ArgReader& args, CliHost& host)
{
    const std::string usage = renderUsage();
    RenderArgs a;
    if (const std::string error = readArgs(args, a); !error.empty())
        return usageError(error, usage);
    applyReadFlags(a.reading, host);

    ImageFileRequest request;
    request.fileName = a.input;
    request.callbacks = appProgress().callbacks();
    ResultCode rc = readImageFileWithCaption(request);
    if (!succeeded(rc))
        return exitCodeFor(rc, a.input, request.failureCause);
    // For a file with 3 frames, --frame 0 to 2 are accepted and --frame 3 gets a usage error
    // naming the count.
    if (a.frame >= int(request.frames.size()))
        return usageError("--frame " + std::to_string(a.frame) + " is outside " + a.input + ", which has " +
                              std::to_string(request.frames.size()) + " frame(s) numbered from 0",
                          usage);

    edit::ViewPicture picture;
    // A failed build is reported as a memory failure.
    if (!picture.build(request.frames, request.screenWidth, request.screenHeight, a.frame))
        return exitCodeFor(ResultCode::Memory, a.input);
    // The zoom can push a side out of range, over 32767 when magnifying or under 1 when reducing;
    // the check below refuses both before any image is made.
    const edit::Size size = edit::displaySize(picture.canvas(), a.zoom);
    if (size.width < 1 || size.height < 1 || size.width > RasterImage::kMaxSide ||
        size.height > RasterImage::kMaxSide) {
        postMessage(Severity::Error, a.input + ": at zoom " + edit::zoomName(a.zoom) + " the picture would be " +
                                         std::to_string(size.width) + " x " + std::to_string(size.height) +
                                         " pixels; each side must lie within 1 .. 32767");
        return kExitFailed;
    }
    auto image = RasterImage::make(size.width, size.height, 24);
    if (!image)
        return exitCodeFor(ResultCode::Memory, a.input);
    {
        // The lock is scoped so that it ends before the image is moved into the output request.
        ImageLock lock(*image);
        edit::RenderRequest r;
        r.picture = size;
        r.area = {0, 0, size.width, size.height};
        // Each 32-bit pixel becomes three bytes: bits 16 to 23 first, then 8 to 15, then 0 to 7;
        // the top byte is dropped. For example 0x00112233 is written as 0x11, 0x22, 0x33.
        const bool drawn = edit::renderPicture(picture, r, [&](int top, int rows, const uint32_t* pixels) {
            for (int i = 0; i < rows; ++i) {
                // pixels is never reset between rows, so each call's buffer is read as rows times
                // width values back to back.
                uint8_t* out = lock.row(top + i);
                for (int x = 0; x < size.width; ++x) {
                    const uint32_t p = *pixels++;
                    *out++ = uint8_t(p >> 16);
                    *out++ = uint8_t(p >> 8);
                    *out++ = uint8_t(p);
                }
            }
        });
        // Returning from inside the block still ends the lock first.
        if (!drawn)
            return exitCodeFor(ResultCode::Memory, a.input);
    }

    ImageFileRequest output;
    output.fileName = a.output;
    output.callbacks = request.callbacks;
    // The casts cannot overflow: both sides were checked to be at most 32767 above.
    output.screenWidth = int16_t(size.width);
    output.screenHeight = int16_t(size.height);
    output.frames.resize(1);
    output.frames[0].image = std::move(image);
    rc = writeImageFileWithCaption(output, a.overwrite ? OverwriteMode::Replace : OverwriteMode::Refuse);
    return saveExitCodeFor(rc, a.output);
}

} // namespace quill::cli
