// What `quill info` tells about the frames of a file: the logical screen,
// the loop count, and per frame its size, colour mode, position, delay,
// disposal method and transparency.
#pragma once

#include <string>

#include "formats/image_file.h"

namespace quill::cli {

// Lines such as
//     screen 100x100, loop forever, 4 frames
//     frame 0: 100x100 8-bit at 0,0, delay 1.00 s, disposal do not dispose, transparent
std::string describeFrames(const ImageFileRequest& request);

} // namespace quill::cli
