// Whole files as bytes or text, and what a folder holds: for tests that
// check what was written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quill::testing {

// The file's bytes; empty when it cannot be read.
std::vector<uint8_t> fileBytes(const std::filesystem::path& path);
std::string fileText(const std::filesystem::path& path);

// Creates or truncates the file and writes the bytes.
void saveBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);

// Names of the entries of a folder, sorted (to see that nothing is left behind).
std::vector<std::string> folderListing(const std::filesystem::path& folder);

} // namespace quill::testing
