// Files no one here wrote: the BMP suite's good files decode to the pixels an
// independent decoder sees; its bad and questionable files fail cleanly or
// are read with the leniencies named in the codec's NOTES.md.
#include <gtest/gtest.h>

#include "core/file_stream.h"
#include "formats/bmp/bmp_codec.h"
#include "tests/support/image_helpers.h"
#include "tests/support/peer_decoders.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

struct Read {
    ResultCode code;
    ImageRef image;
};

Read readFile(const fs::path& path)
{
    FileStream stream;
    EXPECT_TRUE(stream.open(path, FileStream::Mode::Read)) << path;
    CodecJob job;
    job.stream = &stream;
    readBmp(job);
    return {job.resultCode, job.image};
}

TEST(BmpSuite, GoodFilesMatchAnIndependentDecoder)
{
    if (testing::pythonWithPil().empty())
        GTEST_SKIP() << "Pillow not installed";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(testing::testDataPath("bmpsuite/g"))) {
        const fs::path path = entry.path();
        const std::string name = path.filename().string();
        const Read r = readFile(path);
        ASSERT_EQ(r.code, ResultCode::Ok) << name;
        // Two independent decoders; either may lack a layout or misread one
        // (Pillow 9 misreads RLE4 pairs), so one of them must agree.
        const std::vector<uint8_t> have = testing::toRgb(*r.image);
        // 16-bit channels keep their low bits zero where the peers spread the
        // top bits into them: up to 7 (5 bits) apart.
        const int tolerance = name.rfind("rgb16", 0) == 0 ? 7 : 0;
        ::testing::AssertionResult agreed = ::testing::AssertionFailure() << "no decoder read it";
        for (auto decode : {testing::magickRgb, testing::pillowRgb}) {
            const auto want = decode(path);
            if (want && (agreed = testing::sameRgb(have, want->rgb, want->width, want->height, tolerance)))
                break;
        }
        EXPECT_TRUE(agreed) << name;
        ++files;
    }
    EXPECT_GE(files, 20);
}

TEST(BmpSuite, BadFilesFailCleanlyOrReadWithANamedLeniency)
{
    const struct {
        const char* name;
        ResultCode want;
    } cases[] = {
        {"badbitcount.bmp", ResultCode::ColorMode},
        {"badheadersize.bmp", ResultCode::Corrupt}, // a header size of no known layout
        {"badwidth.bmp", ResultCode::Memory},
        {"reallybig.bmp", ResultCode::Memory},
        {"rletopdown.bmp", ResultCode::Corrupt},
        // Fields the reader does not use (image size, resolution, file size,
        // colours used, planes) do not matter.
        {"badbitssize.bmp", ResultCode::Ok},
        {"baddens1.bmp", ResultCode::Ok},
        {"baddens2.bmp", ResultCode::Ok},
        {"badfilesize.bmp", ResultCode::Ok},
        {"badpalettesize.bmp", ResultCode::Ok},
        {"badplanes.bmp", ResultCode::Ok},
        // Runs reaching out of the image are cut at its edges.
        {"badrle.bmp", ResultCode::Ok},
        // Indices past the colours used show the palette entries read there.
        {"pal8badindex.bmp", ResultCode::Ok},
        // Pixels missing at the end read as 0.
        {"shortfile.bmp", ResultCode::Ok},
    };
    for (const auto& c : cases) {
        const Read r = readFile(testing::testDataPath(std::string("bmpsuite/b/") + c.name));
        EXPECT_EQ(r.code, c.want) << c.name;
        EXPECT_EQ(bool(r.image), c.want == ResultCode::Ok) << c.name;
    }
}

TEST(BmpSuite, QuestionableFilesNeverCrash)
{
    for (const auto& entry : fs::directory_iterator(testing::testDataPath("bmpsuite/q"))) {
        const Read r = readFile(entry.path());
        EXPECT_EQ(bool(r.image), r.code == ResultCode::Ok) << entry.path().filename();
    }
}

} // namespace
} // namespace quill
