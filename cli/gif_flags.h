// The GIF export flags of `quill convert`: each one answers a choice of the
// "GIF Export Options" prompt; choices without a flag keep their stored
// values (by default "GIF89a", icon on, no interlacing, one file, colour
// conversion on).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/arg_reader.h"
#include "core/host.h"
#include "formats/export_options.h"

namespace quill::cli {

struct GifFlags {
    std::optional<int16_t> subType; // --gif87a 0, --gif89a 1
    std::optional<int16_t> interlace;
    std::optional<int16_t> createIcon;
    std::optional<int16_t> saveSingleImage;
    std::optional<int16_t> colorConversion;
};

// Offers one flag to the GIF group (see arg_reader.h for the shape).
FlagResult takeGifFlag(std::string_view flag, ArgReader& args, GifFlags& out, std::string& error);

// Sets the choices the flags name.
void applyGifFlags(const GifFlags& flags, GifExportOptions& options);
// The command-line host's answer to an options prompt: when the prompt is
// the GIF export options', applies the flags to it and returns true.
bool applyGifFlags(const GifFlags& flags, OptionsPrompt& prompt);

// The help lines of the GIF flags.
extern const char* const kGifFlagsHelp;

} // namespace quill::cli
