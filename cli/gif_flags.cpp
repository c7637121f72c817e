/*
 * Maps the GIF command-line flags to GIF export choices and applies them to the writer's options
 * prompt. takeGifFlag only records each flag as a set optional. The apply functions later copy
 * just the set ones over the prompt's options, so choices without a flag keep what the prompt
 * loaded.
 */
#include "cli/gif_flags.h"

namespace quill::cli {

const char* const kGifFlagsHelp = "\nGIF output:\n"
                                  "  --gif87a, --gif89a     file version (default GIF89a; GIF87a keeps no delays,\n"
                                  "                         disposal, transparency, loop count or icon)\n"
                                  "  --interlace            write interlaced images\n"
                                  "  --icon, --no-icon      embed a thumbnail icon (GIF89a; default yes)\n"
                                  "  --single-image         write every frame to a file of its own\n"
                                  "  --no-color-conversion  refuse full-colour frames (default: reduce them to\n"
                                  "                         256 adaptive colours with error diffusion)\n";

// The reader and error go unused because every GIF flag is a bare switch, so this never returns
// Error. A repeated or contrary flag overwrites the earlier one; e.g. --icon --no-icon leaves
// createIcon 0.
FlagResult takeGifFlag(std::string_view flag, ArgReader&, GifFlags& out, std::string&)
{
    if (flag == "--gif87a")
        out.subType = 0;
    else if (flag == "--gif89a")
        out.subType = 1;
    else if (flag == "--interlace")
        out.interlace = 1;
    else if (flag == "--icon")
        out.createIcon = 1;
    else if (flag == "--no-icon")
        out.createIcon = 0;
    else if (flag == "--single-image")
        out.saveSingleImage = 1;
    else if (flag == "--no-color-conversion")
        out.colorConversion = 0;
    else
        return FlagResult::NotMine;
    return FlagResult::Taken;
}

void applyGifFlags(const GifFlags& flags, GifExportOptions& options)
{
    // value_or keeps the loaded option wherever no flag was given. E.g. with only --gif87a,
    // subType becomes 0 and interlace stays as loaded.
    options.subType = flags.subType.value_or(options.subType);
    options.interlace = flags.interlace.value_or(options.interlace);
    options.createIcon = flags.createIcon.value_or(options.createIcon);
    options.saveSingleImage = flags.saveSingleImage.value_or(options.saveSingleImage);
    options.colorConversion = flags.colorConversion.value_or(options.colorConversion);
}

bool applyGifFlags(const GifFlags& flags, OptionsPrompt& prompt)
{
    // The dynamic_cast picks out the GIF prompt. Any other prompt gets false and is left
    // untouched, so this answer can be offered to every prompt.
    auto* gif = dynamic_cast<GifExportPrompt*>(&prompt);
    if (!gif)
        return false;
    applyGifFlags(flags, gif->options);
    return true;
}

} // namespace quill::cli
