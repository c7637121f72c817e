// Pixels of image files as independent tools decode them (as RGB triples).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/peers.h"

namespace quill::testing {

// Pillow's RGB pixels of any file it reads; none when it fails or is missing.
std::optional<RgbPixels> pillowRgb(const std::filesystem::path& file);
// A netpbm converter to PNM ("bmptoppm", "giftopnm", ...).
std::optional<RgbPixels> netpbmRgb(const std::string& converter, const std::filesystem::path& file);
// imagemagick's convert.
std::optional<RgbPixels> magickRgb(const std::filesystem::path& file);

} // namespace quill::testing
