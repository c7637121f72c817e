// The real quill over every file of the public test suites (tests/data), each
// by its own name: it either reads the file, and the picture matches the
// file's twin or an independent decoder, or refuses it with the message that
// testdata_results.txt gives it. A file of the suites without a row fails.
//
// Rows of the table (file paths relative to tests/data):
//   PATH  reads pillow [~N]     Pillow decodes the same pixels (each channel
//                               within N where ~N is given)
//   PATH  reads magick [~N]     so does imagemagick
//   PATH  reads twin TWIN [~N]  the twin file holds them (a PNM, or what Pillow reads)
//   PATH  reads unchecked WHY   a damaged file read leniently where no two
//                               decoders agree: it must only be read
//   PATH  refused MESSAGE       exit status 1 and "quill: PATH: MESSAGE"
// A GIF's picture is its first frame.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

#include "formats/image_file.h"
#include "tests/cli/run_quill.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peer_decoders.h"
#include "tests/support/peers.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

struct Expected {
    std::string file;
    bool reads = false;
    std::string reference; // "pillow", "magick", "twin" or "unchecked"
    std::string twin;
    int tolerance = 0;
    std::string message;
};

std::map<std::string, Expected> readTable()
{
    std::map<std::string, Expected> table;
    std::ifstream in(QUILL_TESTDATA_RESULTS);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Expected e;
        std::string outcome;
        words >> e.file >> outcome;
        e.reads = outcome == "reads";
        if (e.reads) {
            words >> e.reference;
            if (e.reference == "twin")
                words >> e.twin;
            if (std::string tilde; e.reference != "unchecked" && words >> tilde && tilde[0] == '~')
                e.tolerance = std::stoi(tilde.substr(1));
        } else {
            std::getline(words >> std::ws, e.message);
        }
        table[e.file] = e;
    }
    return table;
}

const std::map<std::string, Expected>& table()
{
    static const std::map<std::string, Expected> rows = readTable();
    return rows;
}

std::vector<std::string> suiteFiles()
{
    std::vector<std::string> files;
    const fs::path root = testing::testDataPath("");
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(TestSuiteFiles, EveryFileHasARowAndEveryRowAFile)
{
    std::vector<std::string> rows;
    for (const auto& [file, row] : table())
        rows.push_back(file);
    EXPECT_EQ(rows, suiteFiles());
}

std::optional<testing::RgbPixels> reference(const Expected& e)
{
    if (e.reference == "pillow")
        return testing::pillowRgb(testing::testDataPath(e.file));
    if (e.reference == "magick")
        return testing::magickRgb(testing::testDataPath(e.file));
    const fs::path twin = testing::testDataPath(e.twin);
    if (const auto ext = twin.extension(); ext == ".ppm" || ext == ".pgm" || ext == ".pbm")
        return testing::readPnm(twin);
    return testing::pillowRgb(twin);
}

class TestSuiteFile : public ::testing::TestWithParam<std::string> {};

TEST_P(TestSuiteFile, GivesTheResultOfItsRow)
{
    const auto row = table().find(GetParam());
    ASSERT_NE(row, table().end()) << GetParam() << " has no row in testdata_results.txt";
    const Expected& e = row->second;
    testing::TempDir dir;
    const std::string path = testing::testDataPath(e.file).string();
    const testing::Outcome run = testing::runQuill(dir, {"convert", path, (dir / "out.bmp").string()});
    if (!e.reads) {
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err, "quill: " + path + ": " + e.message + "\n");
        return;
    }
    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (e.reference == "unchecked")
        return;
    ImageFileRequest read;
    read.fileName = dir / "out.bmp";
    ASSERT_EQ(readImageFile(read), ResultCode::Ok);
    const RasterImage& image = *read.frames.at(0).image;
    if ((e.reference == "pillow" && testing::pythonWithPil().empty()) ||
        (e.reference == "magick" && !testing::hasTool("convert")))
        GTEST_SKIP() << e.reference << " is not installed";
    const auto want = reference(e);
    ASSERT_TRUE(want) << e.reference << " cannot read it: the row must name a reference that can";
    ASSERT_EQ(image.width(), want->width);
    ASSERT_EQ(image.height(), want->height);
    EXPECT_TRUE(testing::sameRgb(testing::toRgb(image), want->rgb, want->width, want->height, e.tolerance));
}

std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, TestSuiteFile, ::testing::ValuesIn(suiteFiles()), testName);

} // namespace
} // namespace quill
