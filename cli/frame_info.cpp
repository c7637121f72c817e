/*
 * Builds the plain-text frame listing for `quill info`: one summary line with screen size, loop
 * count and frame count, then one line per frame. A frame without an image is still listed, as 0x0
 * at 0 bits, so the printed frame numbers always match the request's frame indices.
 */
#include "cli/frame_info.h"

#include <cstdio>

#include "core/delay_text.h"

namespace quill::cli {

namespace {

// -1 and 0 are the two special counts. Any other value is written as a count, with the singular
// only for 1; e.g. 3 gives "loop 3 times".
std::string loopText(int loopCount)
{
    if (loopCount == -1)
        return "loop forever";
    if (loopCount == 0)
        return "no loop";
    return "loop " + std::to_string(loopCount) + (loopCount == 1 ? " time" : " times");
}

} // namespace

std::string describeFrames(const ImageFileRequest& request)
{
    std::string out = "screen " + std::to_string(request.screenWidth) + "x" + std::to_string(request.screenHeight) +
                      ", " + loopText(request.loopCount) + ", " + std::to_string(request.frames.size()) +
                      (request.frames.size() == 1 ? " frame\n" : " frames\n");
    for (size_t i = 0; i < request.frames.size(); ++i) {
        const Frame& f = request.frames[i];
        char line[200];
        const int w = f.image ? f.image->width() : 0;
        const int h = f.image ? f.image->height() : 0;
        const int bits = f.image ? f.image->bitsPerPixel() : 0;
        // The mask decides ", transparent" and the user-input bit of the control byte decides ",
        // waits for input". Each suffix is empty otherwise, so a plain frame's line ends at its
        // disposal name.
        std::snprintf(line, sizeof line, "frame %zu: %dx%d %d-bit at %d,%d, delay %s, %s%s%s\n", i, w, h, bits, f.left,
                      f.top, delayText(f.delay).c_str(), control::disposalName(control::disposal(f.controlByte)),
                      (f.image && f.image->hasMask()) ? ", transparent" : "",
                      (f.controlByte & control::kUserInput) ? ", waits for input" : "");
        out += line;
    }
    return out;
}

} // namespace quill::cli
