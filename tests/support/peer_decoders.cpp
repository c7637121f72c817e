#include "tests/support/peer_decoders.h"

namespace quill::testing {

namespace {
std::optional<RgbPixels> captured(const std::vector<std::string>& command)
{
    std::string out;
    if (runTool(command, &out) != 0)
        return std::nullopt;
    return parsePnm(out);
}
} // namespace

std::optional<RgbPixels> pillowRgb(const std::filesystem::path& file)
{
    static const std::string python = pythonWithPil();
    if (python.empty())
        return std::nullopt;
    static constexpr const char* kScript = "import sys\n"
                                           "from PIL import Image\n"
                                           "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                           "sys.stdout.buffer.write(b'P6 %d %d 255\\n' % im.size + im.tobytes())\n";
    return captured({python, "-c", kScript, file.string()});
}

std::optional<RgbPixels> netpbmRgb(const std::string& converter, const std::filesystem::path& file)
{
    return captured({converter, file.string()});
}

std::optional<RgbPixels> magickRgb(const std::filesystem::path& file)
{
    return captured({"convert", file.string(), "-depth", "8", "ppm:-"});
}

} // namespace quill::testing
