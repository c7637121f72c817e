// Independent tools (netpbm, imagemagick, libtiff tools, giflib, gifsicle,
// Pillow) for differential tests, and a small PNM reader to take their pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quill::testing {

// Whether a program of that name is on PATH.
bool hasTool(const std::string& name);
// Runs a program with arguments (no shell), stdout optionally captured, stdin
// optionally fed from a file; returns its exit status (-1 when it could not run).
int runTool(const std::vector<std::string>& args, std::string* capturedStdout = nullptr,
            const std::filesystem::path& stdinFile = {}, const std::filesystem::path& stdoutFile = {});
// A Python interpreter that imports PIL and numpy (Debian's python3-pil and
// python3-numpy belong to /usr/bin/python3; another python3 may come first on
// PATH). Empty when none does.
std::string pythonWithPil();

// Skips the test when a tool is missing (scripts/test installs them all).
#define QUILL_REQUIRE_TOOL(name)                                                                                       \
    do {                                                                                                               \
        if (!::quill::testing::hasTool(name))                                                                          \
            GTEST_SKIP() << "tool not installed: " << (name);                                                          \
    } while (0)

// Pixels of a binary PNM (P4, P5 or P6, maxval 255), always as RGB triples.
struct RgbPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
std::optional<RgbPixels> readPnm(const std::filesystem::path& path);
std::optional<RgbPixels> parsePnm(const std::string& bytes);
// Runs a tool that writes a PNM to its standard output and takes its pixels;
// nothing when the tool fails or the output is not a PNM.
std::optional<RgbPixels> peerPixels(const std::vector<std::string>& command);
// Writes RGB triples as a P6 file.
bool writePpm(const std::filesystem::path& path, const RgbPixels& pixels);

// Path of a file of the public test suites (tests/data).
std::filesystem::path testDataPath(const std::string& relative);

} // namespace quill::testing
