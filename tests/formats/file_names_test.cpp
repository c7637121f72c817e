/*
 * Table checks for the file-name helpers. They cover detecting the format from the extension,
 * appending an extension, numbering names for extra frames, and finding a free name in a folder.
 * The cases show that formatFromName ignores case, looks only at the last path component, and also
 * matches a name that is the extension alone, such as "bmp".
 */
#include "formats/file_names.h"

#include <fstream>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace quill {
namespace {

TEST(FileNames, FormatFromName)
{
    const struct {
        const char* name;
        FormatCode want;
    } cases[] = {
        {"PICTURE.BMP", FormatCode::Bmp},   {"a.DiB", FormatCode::Bmp},
        {"anim.gif", FormatCode::Gif},      {"old.Pct", FormatCode::Pict},
        {"paint.pcx", FormatCode::Pcx},     {"scan.tif", FormatCode::Tiff},
        {"photo.jpg", FormatCode::Jpeg},    {"disc.pcd", FormatCode::PhotoCd},
        {"x.JPEG", FormatCode::Jpeg},       {"x.jpe", FormatCode::Jpeg},
        {"x.jfif", FormatCode::Jpeg},       {"x.TIFF", FormatCode::Tiff},
        {"x.pict", FormatCode::Pict},       {"x.Pic", FormatCode::Pict},
        {"x.jpgx", FormatCode::Unknown},    {"x.tif.", FormatCode::Unknown},
        {"bmp", FormatCode::Bmp},           {"readme", FormatCode::Unknown},
        {"a.bmp.txt", FormatCode::Unknown}, {"dir.bmp/file", FormatCode::Unknown},
        {"dir.x/a.gif", FormatCode::Gif},   {"Shot.PNG", FormatCode::Png},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFromName(c.name), c.want) << c.name;
}

TEST(FileNames, AppendExtensionAddsOneDot)
{
    EXPECT_EQ(appendExtension(FormatCode::Jpeg, "photo"), "photo.jpg");
    EXPECT_EQ(appendExtension(FormatCode::Jpeg, "photo."), "photo.jpg");
    EXPECT_EQ(appendExtension(FormatCode::Bmp, "a.gif"), "a.gif.bmp");
    EXPECT_EQ(appendExtension(FormatCode::Unknown, "photo"), "photo");
}

TEST(FileNames, NumberedNamesInsertBeforeTheExtension)
{
    // The number is right-aligned in four characters between the stem and the last dot of the last
    // component. A name without an extension gets the number at the end, and a number wider than
    // four characters simply takes more room.
    EXPECT_EQ(numberedFileName("a.bmp", 1), "a   1.bmp");
    EXPECT_EQ(numberedFileName("dir/anim.x.gif", 42), "dir/anim.x  42.gif");
    EXPECT_EQ(numberedFileName("dir.d/anim", 2), "dir.d/anim   2");
    EXPECT_EQ(numberedFileName("a.bmp", 12345), "a12345.bmp");
}

TEST(FileNames, UnusedNameSkipsTakenOnes)
{
    testing::TempDir dir;
    std::ofstream(dir / "a.bmp") << "x";
    std::ofstream(dir / "a-1.bmp") << "x";
    std::filesystem::create_symlink("nowhere", dir / "a-2.bmp"); // a dangling link still takes the name
    // The candidates are stem-1, stem-2 and so on. a.bmp and a-1.bmp exist and the dangling link
    // holds a-2, so the first free name is a-3.
    EXPECT_EQ(unusedFileName(dir / "a.bmp"), dir / "a-3.bmp");
    EXPECT_TRUE(nameIsTaken(dir / "a-2.bmp"));
    EXPECT_FALSE(nameIsTaken(dir / "a-3.bmp"));
}

} // namespace
} // namespace quill
