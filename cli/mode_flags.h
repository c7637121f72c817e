// The colour-mode flag group: `--mode rgb` converts every frame to 24-bit
// before writing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/arg_reader.h"
#include "core/frame.h"
#include "core/progress.h"
#include "core/result_code.h"

namespace quill::cli {

enum class ColorMode { Rgb };

struct ModeFlags {
    std::optional<ColorMode> mode; // none: frames keep their modes
};

inline constexpr const char* kModeFlagsHelp = "  --mode rgb        convert every frame to 24-bit full colour\n";

FlagResult takeModeFlag(std::string_view flag, ArgReader& args, ModeFlags& out, std::string& error);

// Converts the image and the floating selection of every frame to the
// chosen mode. Ok, Memory or Aborted.
ResultCode applyModeFlags(const ModeFlags& flags, FrameList& frames, const Callbacks& callbacks);

} // namespace quill::cli
