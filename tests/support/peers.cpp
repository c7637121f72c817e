/*
 * Finds and runs external programs through fork and exec, and reads the binary PNM they emit.
 * hasTool checks PATH beforehand, and pythonWithPil and peerPixels both run their commands through
 * runTool. parsePnm turns captured output into RGB triples that tests compare with their own. No
 * shell is involved, so arguments pass through unquoted.
 */
#include "tests/support/peers.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace quill::testing {

bool hasTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::stringstream dirs(path);
    std::string dir;
    // Empty PATH entries are skipped. A candidate counts only when it exists and is executable.
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

int runTool(const std::vector<std::string>& args, std::string* capturedStdout, const std::filesystem::path& stdinFile,
            const std::filesystem::path& stdoutFile)
{
    if (args.empty())
        return -1;
    int pipeFds[2] = {-1, -1};
    // The pipe is made only when output is to be captured. A failed pipe or fork returns -1
    // without starting anything.
    if (capturedStdout && ::pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (!stdinFile.empty()) {
            const int in = ::open(stdinFile.c_str(), O_RDONLY);
            // In the child, failing to open a redirect file or to exec exits with 127, the status
            // the parent then returns.
            if (in < 0)
                ::_exit(127);
            ::dup2(in, 0);
        }
        // A capture pipe takes precedence over stdoutFile. Both pipe ends are closed after dup2,
        // so only descriptor 1 keeps the write end.
        if (capturedStdout) {
            ::dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
        } else if (!stdoutFile.empty()) {
            const int out = ::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0)
                ::_exit(127);
            ::dup2(out, 1);
        }
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent closes its write end so the read sees end of file when the child exits. It drains
    // the pipe before waitpid, because waiting first could block forever on a child stuck writing
    // into a full pipe.
    if (capturedStdout) {
        ::close(pipeFds[1]);
        capturedStdout->clear();
        char buf[65536];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
            capturedStdout->append(buf, size_t(n));
        ::close(pipeFds[0]);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0)
        return -1;
    // A program killed by a signal also yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string pythonWithPil()
{
    // The system interpreter is tried before whichever python3 comes first on PATH.
    for (const char* candidate : {"/usr/bin/python3", "python3"})
        if (runTool({candidate, "-c", "import PIL, numpy"}) == 0)
            return candidate;
    return {};
}

namespace {
// Skips whitespace and comments, then reads a decimal number.
bool readHeaderNumber(const std::string& s, size_t& pos, int& value)
{
    while (pos < s.size()) {
        if (s[pos] == '#') {
            while (pos < s.size() && s[pos] != '\n')
                ++pos;
        } else if (std::isspace(static_cast<unsigned char>(s[pos]))) {
            ++pos;
        } else {
            break;
        }
    }
    if (pos >= s.size() || !std::isdigit(static_cast<unsigned char>(s[pos])))
        return false;
    value = 0;
    // Digits stop accumulating once value reaches 1000000, so a long digit run cannot overflow
    // int.
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && value < 1000000)
        value = value * 10 + (s[pos++] - '0');
    return true;
}
} // namespace

std::optional<RgbPixels> parsePnm(const std::string& s)
{
    if (s.size() < 3 || s[0] != 'P' || (s[1] != '4' && s[1] != '5' && s[1] != '6'))
        return std::nullopt;
    const char kind = s[1];
    size_t pos = 2;
    RgbPixels out;
    int maxval = 1;
    if (!readHeaderNumber(s, pos, out.width) || !readHeaderNumber(s, pos, out.height))
        return std::nullopt;
    // P4 has no maxval. P5 and P6 need exactly 255, so 16-bit samples are refused.
    if (kind != '4' && (!readHeaderNumber(s, pos, maxval) || maxval != 255))
        return std::nullopt;
    ++pos; // the single whitespace byte before the raster
    const size_t w = size_t(out.width), h = size_t(out.height);
    // P4 packs eight pixels per byte, with each row padded to a byte. Width 10 gives 2 bytes per
    // row, and pixel 9 sits in byte 1 at shift 6.
    const size_t rowBytes = kind == '4' ? (w + 7) / 8 : kind == '5' ? w : 3 * w;
    if (s.size() < pos + rowBytes * h)
        return std::nullopt;
    out.rgb.resize(w * h * 3);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const unsigned char* row = reinterpret_cast<const unsigned char*>(s.data() + pos + y * rowBytes);
            uint8_t* px = &out.rgb[(y * w + x) * 3];
            if (kind == '4') {
                const uint8_t v = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255; // 1 is black
                px[0] = px[1] = px[2] = v;
            } else if (kind == '5') {
                px[0] = px[1] = px[2] = row[x];
            } else {
                px[0] = row[3 * x];
                px[1] = row[3 * x + 1];
                px[2] = row[3 * x + 2];
            }
        }
    return out;
}

std::optional<RgbPixels> readPnm(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return parsePnm(std::string(std::istreambuf_iterator<char>(in), {}));
}

std::optional<RgbPixels> peerPixels(const std::vector<std::string>& command)
{
    std::string out;
    if (runTool(command, &out) != 0)
        return std::nullopt;
    return parsePnm(out);
}

bool writePpm(const std::filesystem::path& path, const RgbPixels& pixels)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << pixels.width << " " << pixels.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.rgb.data()), std::streamsize(pixels.rgb.size()));
    return bool(out);
}

std::filesystem::path testDataPath(const std::string& relative)
{
    const char* dir = std::getenv("QUILL_TESTDATA");
    return std::filesystem::path(dir ? dir : QUILL_DEFAULT_TESTDATA) / relative;
}

} // namespace quill::testing
