/*
 * Gets reference RGB pixels of a file from Pillow, a netpbm converter or imagemagick. Each tool is
 * run with its PNM output piped back into parsePnm.
 */
#include "tests/support/peer_decoders.h"

namespace quill::testing {

std::optional<RgbPixels> pillowRgb(const std::filesystem::path& file)
{
    // The interpreter probe runs once per process, and later calls reuse its answer.
    static const std::string python = pythonWithPil();
    if (python.empty())
        return std::nullopt;
    static constexpr const char* kScript = "import sys\n"
                                           "from PIL import Image\n"
                                           "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                           "sys.stdout.buffer.write(b'P6 %d %d 255\\n' % im.size + im.tobytes())\n";
    return peerPixels({python, "-c", kScript, file.string()});
}

std::optional<RgbPixels> netpbmRgb(const std::string& converter, const std::filesystem::path& file)
{
    return peerPixels({converter, file.string()});
}

std::optional<RgbPixels> magickRgb(const std::filesystem::path& file)
{
    // -depth 8 keeps maxval at 255, which parsePnm requires.
    return peerPixels({"convert", file.string(), "-depth", "8", "ppm:-"});
}

} // namespace quill::testing
