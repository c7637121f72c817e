// Small image files for tests that convert files: still pictures and animations
// written through the format access layer.
#pragma once

#include <filesystem>

#include "formats/image_file.h"

namespace quill::testing {

// A 6x4 still picture of that depth.
void writeStill(const std::filesystem::path& path, int bitsPerPixel = 8, uint32_t seed = 1);

// An animation of `frames` 8-bit frames with delays 10, 20, 30, ... and the
// disposal methods 1, 2, 3, 1, ... (no other control flag), looping forever.
void writeAnimation(const std::filesystem::path& path, int frames);

// The frames, screen and loop count of a file (no frames when it cannot be read).
ImageFileRequest readBackFile(const std::filesystem::path& path);

} // namespace quill::testing
