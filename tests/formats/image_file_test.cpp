/*
 * Exercises reading and writing image files through the request structures. Reading picks the
 * format from the file's content and leaves a note when the name disagrees; writing picks it from
 * the name. The tests also cover the file dialog shown for an empty name, overwrite modes, frames
 * saved to numbered files and failures that leave no trace. The fixture installs a scripted host
 * that records messages and dialogs, inside a temporary folder. The row-conversion tests compare
 * convertImageFileByRows against reading the whole file and writing it, byte for byte, or expect
 * it to decline.
 */
#include "formats/image_file.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

#include "core/byte_order.h"
#include "core/file_stream.h"
#include "formats/format_table.h"
#include "formats/row_stream.h"
#include "formats/file_dialog.h"
#include "formats/file_names.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_helpers.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::fileText;
using testing::folderListing;

class ImageFile : public ::testing::Test {
protected:
    // Clears the remembered dialog state so that each test, including the one checking which
    // filter is preselected, starts from the same settings.
    void SetUp() override { fileDialogMemory() = FileDialogMemory{}; }

    // A single 4x3 8-bit frame on a screen of the same size. An empty path leaves the name blank,
    // which sends the write through the file dialog.
    ImageFileRequest oneFrame(const fs::path& name)
    {
        ImageFileRequest request;
        request.fileName = name;
        request.frames = makeFrames(1);
        request.frames[0].image = testing::makePatternImage(4, 3, 8);
        request.screenWidth = 4;
        request.screenHeight = 3;
        return request;
    }

    testing::ScriptedHost host;
    // Declared after host, so it is built after it and destroyed before it, while host still
    // exists.
    ScopedHost scope{host};
    testing::TempDir dir;
};

// None of these names leads to a codec: an unknown extension, a format with no writer or reader
// here, and no extension at all.
TEST_F(ImageFile, FormatsWithoutACodecGiveResult3)
{
    for (const char* name : {"a.txt", "disc.pcd", "noext"}) {
        ImageFileRequest write = oneFrame(dir / name);
        EXPECT_EQ(writeImageFile(write, OverwriteMode::Replace), ResultCode::Format) << name;
        EXPECT_FALSE(fs::exists(dir / name)) << name;
        // Created only after the refused write, so the read meets a file that exists but whose
        // text matches no signature and whose name names no readable format.
        std::ofstream(dir / name) << "no picture in here";
        ImageFileRequest read;
        read.fileName = dir / name;
        EXPECT_EQ(readImageFile(read), ResultCode::Format) << name;
        EXPECT_EQ(read.failureCause, "Its content is none of the formats read, nor does its name say one.");
        EXPECT_TRUE(read.frames.empty());
        EXPECT_EQ(countImagesInFile(dir / name), 0) << name;
    }
    // No path was given here, yet no dialog appears.
    EXPECT_TRUE(host.fileChoicesShown.empty()) << "a path handed in is never questioned";
}

TEST_F(ImageFile, TheContentDecidesTheFormatReadAndANoteSaysSo)
{
    ImageFileRequest gif = oneFrame(dir / "anim.gif");
    // A second frame copied from the first makes an animation of two frames.
    gif.frames.push_back(gif.frames[0]);
    ASSERT_EQ(writeImageFile(gif, OverwriteMode::Refuse), ResultCode::Ok);
    ImageFileRequest tif = oneFrame(dir / "scan.tif");
    ASSERT_EQ(writeImageFile(tif, OverwriteMode::Refuse), ResultCode::Ok);
    gif.fileName = dir / "anim.png";
    // The same two frames saved under a .png name; the cases below show that reading it back still
    // gives both frames.
    ASSERT_EQ(writeImageFile(gif, OverwriteMode::Refuse), ResultCode::Ok);
    // Copies with misleading or missing extensions, so that only the content can decide the
    // format.
    fs::copy_file(dir / "anim.png", dir / "moving.gif");
    fs::copy_file(dir / "anim.gif", dir / "anim.bmp");
    fs::copy_file(dir / "anim.gif", dir / "anim");
    fs::copy_file(dir / "scan.tif", dir / "scan.TIFF");
    fs::copy_file(dir / "scan.tif", dir / "scan.dat");

    const struct {
        const char* name;
        FormatCode read;
        size_t frames;
        // An empty note means no message is expected; "scan.TIFF" has none, so the upper-case
        // four-letter extension counts as naming TIFF.
        const char* note; // empty: none
    } cases[] = {
        {"anim.gif", FormatCode::Gif, 2, ""},
        {"anim.bmp", FormatCode::Gif, 2, "1\"anim.bmp\" holds a GIF picture, not BMP: read as GIF."},
        {"anim", FormatCode::Gif, 2, "1\"anim\" names no format: read as GIF, the format of its content."},
        {"scan.TIFF", FormatCode::Tiff, 1, ""},
        {"scan.dat", FormatCode::Tiff, 1, "1\"scan.dat\" names no format: read as TIFF, the format of its content."},
        {"moving.gif", FormatCode::Png, 2, "1\"moving.gif\" holds a PNG picture, not GIF: read as PNG."},
    };
    for (const auto& c : cases) {
        // Only the notes of this one read are compared.
        host.clearMessages();
        ImageFileRequest read;
        read.fileName = dir / c.name;
        ASSERT_EQ(readImageFile(read), ResultCode::Ok) << c.name;
        EXPECT_EQ(read.format, c.read) << c.name;
        EXPECT_EQ(read.frames.size(), c.frames) << c.name;
        // Counting the images in a file agrees with the number of frames the read returns.
        EXPECT_EQ(countImagesInFile(dir / c.name), int(c.frames)) << c.name;
        EXPECT_EQ(host.messages(), std::string(c.note).empty() ? std::vector<std::string>{}
                                                                : std::vector<std::string>{c.note})
            << c.name;
    }

    // Saving goes by the name: a GIF written as "x.tiff" is a TIFF file.
    ImageFileRequest asTiff = oneFrame(dir / "x.tiff");
    ASSERT_EQ(writeImageFile(asTiff, OverwriteMode::Refuse), ResultCode::Ok);
    // Both requests come from the same fixture pattern, so equal bytes show the writer chosen by
    // the name.
    EXPECT_EQ(testing::fileBytes(dir / "x.tiff"), testing::fileBytes(dir / "scan.tif"));
}

TEST_F(ImageFile, SignaturesOfEveryFormat)
{
    // Places `start` at offset `at` and pads with zeros to at least 32 bytes; a PICT case at 522
    // gives 522 + its own length.
    const auto head = [](std::initializer_list<uint8_t> start, size_t at = 0) {
        std::vector<uint8_t> bytes(at, 0);
        bytes.insert(bytes.end(), start);
        bytes.resize(std::max<size_t>(bytes.size(), 32), 0);
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        FormatCode want;
    } cases[] = {
        {"bitmap, 40-byte header", head({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40}), FormatCode::Bmp},
        {"BM and no header size", head({'B', 'M'}), FormatCode::Unknown},
        {"GIF87a", head({'G', 'I', 'F', '8', '7', 'a'}), FormatCode::Gif},
        {"GIF89a", head({'G', 'I', 'F', '8', '9', 'a'}), FormatCode::Gif},
        {"GIF88a", head({'G', 'I', 'F', '8', '8', 'a'}), FormatCode::Unknown},
        {"PICT version 1", head({0x11, 0x01}, 522), FormatCode::Pict},
        {"PICT version 2", head({0x00, 0x11, 0x02, 0xFF}, 522), FormatCode::Pict},
        {"PICT without its preamble", head({0x00, 0x11, 0x02, 0xFF}, 10), FormatCode::Unknown},
        {"PCX 3.0, RLE, 8 bits", head({0x0A, 5, 1, 8}), FormatCode::Pcx},
        {"PCX with 3 bits", head({0x0A, 5, 1, 3}), FormatCode::Unknown},
        {"TIFF little-endian", head({'I', 'I', 42, 0}), FormatCode::Tiff},
        {"TIFF big-endian", head({'M', 'M', 0, 42}), FormatCode::Tiff},
        {"BigTIFF", head({'I', 'I', 43, 0}), FormatCode::Unknown},
        {"JPEG", head({0xFF, 0xD8, 0xFF, 0xE0}), FormatCode::Jpeg},
        {"PNG", head({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), FormatCode::Png},
        {"PNG sent as text (line ends changed)", head({0x89, 'P', 'N', 'G', '\n', 0x1A, '\n'}), FormatCode::Unknown},
        {"a TIFF whose bytes at 522 look like PICT", [&] {
             // Both signatures present: a TIFF header at the start and PICT bytes at 522. The TIFF
             // at the start wins.
             auto b = head({0x11, 0x01}, 522);
             // Byte 3 is already zero, which completes the little-endian TIFF header.
             b[0] = b[1] = 'I';
             b[2] = 42;
             return b;
         }(),
         FormatCode::Tiff},
        {"nothing", {}, FormatCode::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFromContent(c.bytes.data(), c.bytes.size()), c.want) << c.name;
}

TEST_F(ImageFile, WithoutANameTheDialogAsksAndCancelGivesAborted)
{
    ImageFileRequest read;
    // With no file name the read opens the dialog, and a cancelled dialog ends with Aborted.
    EXPECT_EQ(readImageFile(read), ResultCode::Aborted);
    ImageFileRequest write = oneFrame({});
    EXPECT_EQ(writeImageFile(write, OverwriteMode::Replace), ResultCode::Aborted);
    // Exactly one dialog for the read and one for the write, in that order.
    ASSERT_EQ(host.fileChoicesShown.size(), 2u);
    EXPECT_TRUE(host.fileChoicesShown[0].forOpening);
    EXPECT_FALSE(host.fileChoicesShown[1].forOpening);
    EXPECT_EQ(host.fileChoicesShown[1].filterIndex, 1); // BMP preselected
}

TEST_F(ImageFile, RefusalsBeforeAnythingIsWritten)
{
    ImageFileRequest empty;
    empty.fileName = dir / "a.bmp";
    // A request without frames is refused before any file is created.
    EXPECT_EQ(writeImageFile(empty, OverwriteMode::Replace), ResultCode::Internal);

    ImageFileRequest aborted = oneFrame(dir / "a.bmp");
    // The abort callback answers yes from its first poll.
    aborted.callbacks.abort = [] { return true; };
    EXPECT_EQ(writeImageFile(aborted, OverwriteMode::Replace), ResultCode::Aborted);
    // The file does not exist, yet the result is Aborted rather than a report, so abort is checked
    // before opening.
    EXPECT_EQ(readImageFile(aborted), ResultCode::Aborted);
    // The empty folder shows that neither call created a file.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(ImageFile, ReadingASingleImageMakesOneFrameOnItsOwnScreen)
{
    ImageFileRequest write = oneFrame(dir / "a.bmp");
    ASSERT_EQ(writeImageFile(write, OverwriteMode::Refuse), ResultCode::Ok);
    EXPECT_EQ(countImagesInFile(dir / "a.bmp"), 1);

    ImageFileRequest read;
    read.fileName = dir / "a.bmp";
    // Set beforehand to show that a single image resets it to 0.
    read.loopCount = 5;
    ASSERT_EQ(readImageFile(read), ResultCode::Ok);
    ASSERT_EQ(read.frames.size(), 1u);
    // The read frame equals the written one, with the screen taking the image's own size.
    EXPECT_TRUE(testing::sameImage(*read.frames[0].image, *write.frames[0].image));
    EXPECT_EQ(read.frames[0].left, 0);
    EXPECT_EQ(read.frames[0].delay, 0);
    EXPECT_EQ(read.screenWidth, 4);
    EXPECT_EQ(read.screenHeight, 3);
    EXPECT_EQ(read.loopCount, 0);
}

TEST_F(ImageFile, AFileThatCannotBeOpenedIsNamedInTheMessage)
{
    ImageFileRequest read;
    read.fileName = dir / "missing.bmp";
    // An unopenable file gives Reported, with one message naming it and no dialog.
    EXPECT_EQ(readImageFile(read), ResultCode::Reported);
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].find("missing.bmp"), std::string::npos) << host.messages()[0];
    EXPECT_TRUE(host.fileChoicesShown.empty());
}

TEST_F(ImageFile, SeveralFramesGoToNumberedFilesCutToTheScreen)
{
    ImageFileRequest request;
    request.fileName = dir / "a.bmp";
    request.screenWidth = 10;
    request.screenHeight = 10;
    request.frames = makeFrames(5);
    for (auto& frame : request.frames)
        frame.image = testing::makePatternImage(4, 4, 24);
    request.frames[1].left = 8;      // partly outside: cut to 2 x 4
    request.frames[2].top = 10;      // wholly outside: no file
    request.frames[3].image.reset(); // empty: no file
    request.frames[4].floating = testing::makePatternImage(2, 2, 24, 9);
    // The merged frame reaches one column left of the screen, so cutting it to the screen leaves
    // 4x4, as checked below.
    request.frames[4].floatRect = {-1, 0, 1, 2}; // merged: 5 x 4
    ASSERT_EQ(writeImageFile(request, OverwriteMode::Refuse), ResultCode::Ok);
    // The first frame keeps the plain name; the others are named by their index, padded with
    // spaces, so frames 2 and 3 leave gaps. A space sorts before '.', which puts the numbered
    // files first.
    EXPECT_EQ(folderListing(dir.path()), (std::vector<std::string>{"a   1.bmp", "a   4.bmp", "a.bmp"}));

    const struct {
        const char* name;
        int width, height;
    } want[] = {{"a.bmp", 4, 4}, {"a   1.bmp", 2, 4}, {"a   4.bmp", 4, 4}};
    for (const auto& w : want) {
        ImageFileRequest read;
        read.fileName = dir / w.name;
        ASSERT_EQ(readImageFile(read), ResultCode::Ok) << w.name;
        EXPECT_EQ(read.screenWidth, w.width) << w.name;
        EXPECT_EQ(read.screenHeight, w.height) << w.name;
    }
}

TEST_F(ImageFile, OverwriteModes)
{
    std::ofstream(dir / "a.bmp") << "old";
    std::ofstream(dir / "a-1.bmp") << "old";
    ImageFileRequest request = oneFrame(dir / "a.bmp");
    // Refuse leaves an existing file untouched and returns Exists.
    EXPECT_EQ(writeImageFile(request, OverwriteMode::Refuse), ResultCode::Exists);
    EXPECT_EQ(fileText(dir / "a.bmp"), "old");

    // a.bmp and a-1.bmp are taken, so NewName picks the first free number, a-2.bmp.
    ASSERT_EQ(writeImageFile(request, OverwriteMode::NewName), ResultCode::Ok);
    EXPECT_EQ(fileText(dir / "a.bmp"), "old");
    EXPECT_EQ(folderListing(dir.path()), (std::vector<std::string>{"a-1.bmp", "a-2.bmp", "a.bmp"}));

    ASSERT_EQ(writeImageFile(request, OverwriteMode::Replace), ResultCode::Ok);
    // Replace writes over a.bmp with the same bytes that NewName produced.
    EXPECT_EQ(fileText(dir / "a.bmp"), fileText(dir / "a-2.bmp"));
}

TEST_F(ImageFile, AWriterFailureLeavesTheTargetByteForByte)
{
    const std::string old = "an existing picture";
    std::ofstream(dir / "a.bmp") << old;
    ImageFileRequest request = oneFrame(dir / "a.bmp");
    // 16x64 rows give the writer more than ten polls, so the abort lands partway through the rows.
    request.frames[0].image = testing::makePatternImage(16, 64, 8);
    request.screenWidth = 16;
    request.screenHeight = 64;
    int polls = 0;
    request.callbacks.abort = [&] { return ++polls > 10; }; // stops the writer halfway
    EXPECT_EQ(writeImageFile(request, OverwriteMode::Replace), ResultCode::Aborted);
    // More than ten polls shows that the writer did start before it stopped.
    EXPECT_GT(polls, 10);
    EXPECT_EQ(fileText(dir / "a.bmp"), old);
    // No partial output or other file is left beside the target.
    EXPECT_EQ(folderListing(dir.path()), std::vector<std::string>{"a.bmp"});
}


// Row-by-row conversion: the bytes and Note of reading the whole file and
// writing it, or nothing at all when it cannot go that way.
class RowConversionTest : public ImageFile {
protected:
    // Writes `image` as a TIFF named `name`.
    fs::path tiff(const std::string& name, std::unique_ptr<RasterImage> image)
    {
        ImageFileRequest save;
        // Written under a .tif name so the TIFF writer is chosen, then renamed, so `name` may
        // carry any extension, even ".dat".
        save.fileName = dir / "made.tif";
        save.frames = makeFrames(1);
        save.screenWidth = int16_t(image->width());
        save.screenHeight = int16_t(image->height());
        save.frames[0].image = std::move(image);
        EXPECT_EQ(writeImageFile(save, OverwriteMode::Replace), ResultCode::Ok);
        fs::rename(dir / "made.tif", dir / name);
        return dir / name;
    }

    std::optional<RowConversion> convert(const fs::path& in, const std::string& out,
                                         OverwriteMode mode = OverwriteMode::Refuse, Callbacks callbacks = {})
    {
        // Gives no value when the conversion cannot go row by row; otherwise it holds the result
        // and whether the failure lay in reading.
        return convertImageFileByRows(in, dir / out, mode, callbacks);
    }
};

TEST_F(RowConversionTest, GivesTheBytesAndNoteOfTheWholeFileWay)
{
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(std::to_string(bits) + "-bit");
        // The ".dat" name makes the reader fall back on the content, which is what produces the
        // note checked below.
        const fs::path in = tiff("scan" + std::to_string(bits) + ".dat", testing::makePatternImage(700, 40, bits, 9));
        host.clearMessages();
        const auto byRows = convert(in, "rows.tif");
        ASSERT_TRUE(byRows);
        EXPECT_EQ(byRows->result, ResultCode::Ok);
        const std::vector<std::string> note{"1\"" + in.filename().string() +
                                            "\" names no format: read as TIFF, the format of its content."};
        // The row conversion leaves the same note as reading the whole file does.
        EXPECT_EQ(host.messages(), note);

        host.clearMessages();
        ImageFileRequest whole;
        whole.fileName = in;
        ASSERT_EQ(readImageFile(whole), ResultCode::Ok);
        EXPECT_EQ(host.messages(), note);
        whole.fileName = dir / "whole.tif";
        ASSERT_EQ(writeImageFile(whole, OverwriteMode::Refuse), ResultCode::Ok);
        // Files are removed so that the next depth can again write with Refuse.
        EXPECT_EQ(testing::fileBytes(dir / "rows.tif"), testing::fileBytes(dir / "whole.tif"));
        fs::remove(dir / "rows.tif");
        fs::remove(dir / "whole.tif");
    }
}

TEST_F(RowConversionTest, BitmapRowsGoToJpegInTheirOwnOrder)
{
    // The bitmap's blue, green, red rows reach the library unswapped: the
    // same file as the whole image's red, green, blue rows give.
    ImageFileRequest bmp;
    bmp.fileName = dir / "photo.bmp";
    bmp.frames = makeFrames(1);
    bmp.frames[0].image = testing::makePatternImage(300, 70, 24, 4);
    bmp.screenWidth = 300;
    bmp.screenHeight = 70;
    ASSERT_EQ(writeImageFile(bmp, OverwriteMode::Refuse), ResultCode::Ok);
    // The BMP is the input here, so its rows come bottom-up in blue, green, red order.
    const auto byRows = convert(dir / "photo.bmp", "rows.jpg");
    ASSERT_TRUE(byRows);
    ASSERT_EQ(byRows->result, ResultCode::Ok);
    ImageFileRequest whole;
    whole.fileName = dir / "photo.bmp";
    ASSERT_EQ(readImageFile(whole), ResultCode::Ok);
    whole.fileName = dir / "whole.jpg";
    ASSERT_EQ(writeImageFile(whole, OverwriteMode::Refuse), ResultCode::Ok);
    EXPECT_EQ(testing::fileBytes(dir / "rows.jpg"), testing::fileBytes(dir / "whole.jpg"));
}

TEST_F(RowConversionTest, LeavesToTheWholeFileWayWhatRowsCannotCarry)
{
    const fs::path plain = tiff("plain.tif", testing::makePatternImage(8, 8, 24));
    // The trailing true gives the image a mask.
    const fs::path masked = tiff("masked.tif", testing::makePatternImage(8, 8, 8, 1, true));
    std::ofstream(dir / "broken.tif") << "II*";
    ImageFileRequest eightBit = oneFrame(dir / "in.gif");
    ASSERT_EQ(writeImageFile(eightBit, OverwriteMode::Refuse), ResultCode::Ok);
    // The same 8-bit frame written again, chosen as PCX by its name.
    eightBit.fileName = dir / "in.pcx";
    ASSERT_EQ(writeImageFile(eightBit, OverwriteMode::Refuse), ResultCode::Ok);
    const fs::path indexed = tiff("indexed.tif", testing::makePatternImage(8, 8, 8));
    const auto before = folderListing(dir.path());
    host.clearMessages();
    // Each case below gives no value, writes nothing and adds no message.
    EXPECT_FALSE(convert(masked, "out.tif")) << "a mask";
    EXPECT_FALSE(convert(plain, "out.gif")) << "a format written whole";
    EXPECT_FALSE(convert(dir / "in.gif", "out.tif")) << "a format read whole";
    EXPECT_FALSE(convert(dir / "in.pcx", "out.tif")) << "an 8-bit PCX: its palette follows the rows";
    EXPECT_FALSE(convert(indexed, "out.bmp")) << "an 8-bit BMP is written with RLE8";
    // "broken.tif" is only three bytes, too short for a full header.
    EXPECT_FALSE(convert(dir / "broken.tif", "out.tif")) << "a header the whole read reports on";
    EXPECT_FALSE(convert(dir / "missing.tif", "out.tif")) << "a file that cannot be opened";
    // Nothing written, not even "out.*" or a temporary file.
    EXPECT_EQ(folderListing(dir.path()), before) << "nothing written";
    EXPECT_TRUE(host.messages().empty()) << "nothing said";
}

TEST_F(RowConversionTest, FailuresLeaveNothingBehindAndSayWhichFile)
{
    const fs::path in = tiff("in.tif", testing::makePatternImage(300, 100, 24));
    std::ofstream(dir / "taken.tif") << "keep me";

    auto exists = convert(in, "taken.tif");
    ASSERT_TRUE(exists);
    EXPECT_EQ(exists->result, ResultCode::Exists);
    // Exists concerns the output, so failedReading stays false.
    EXPECT_FALSE(exists->failedReading);
    EXPECT_EQ(testing::fileText(dir / "taken.tif"), "keep me");

    int calls = 0;
    Callbacks abortHalfway;
    // True from the 51st poll, after part of the rows has been read.
    abortHalfway.abort = [&] { return ++calls > 50; };
    auto aborted = convert(in, "out.tif", OverwriteMode::Refuse, abortHalfway);
    ASSERT_TRUE(aborted);
    EXPECT_EQ(aborted->result, ResultCode::Aborted);
    // The abort is counted as a failure of reading.
    EXPECT_TRUE(aborted->failedReading);

    // The last strip lies beyond the end of the file: found after most rows are written.
    std::vector<uint8_t> bytes = testing::fileBytes(in);
    // The writer's TIFF is little-endian; the first directory's offset lies at byte 4, and each
    // entry is 12 bytes after a 2-byte count.
    const uint32_t ifd = getLE32(bytes.data() + 4);
    const uint16_t entries = getLE16(bytes.data() + ifd);
    for (uint16_t i = 0; i < entries; ++i) {
        const uint8_t* e = bytes.data() + ifd + 2 + 12 * i;
        if (getLE16(e) == 273) { // StripOffsets: the offset of an array of them
            // A count above one means the offsets are not held in the entry itself but in an array
            // at the offset stored in it.
            ASSERT_GT(getLE32(e + 4), 1u);
            // Points the last strip far past the end of the file.
            putLE32(bytes.data() + getLE32(e + 8) + 4 * (getLE32(e + 4) - 1), 0x7FFFFFF0);
        }
    }
    testing::saveBytes(dir / "damaged.tif", bytes);
    auto damaged = convert(dir / "damaged.tif", "out.tif", OverwriteMode::Replace);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->result, ResultCode::Corrupt);
    EXPECT_TRUE(damaged->failedReading);

    const std::vector<std::string> left{"damaged.tif", "in.tif", "taken.tif"};
    // The same three files show that the failed and aborted runs left nothing behind.
    EXPECT_EQ(folderListing(dir.path()), left) << "no output and no temporary file";
}

// Large files are mapped, and rows that lie in them as they are handed over
// go to the writer from there (also a bitmap's rows, bottom-up and padded to
// four bytes). The bytes are those of the whole-file way, in place or not.
TEST_F(RowConversionTest, RowsOfLargeFilesGiveTheSameBytesInPlaceOrNot)
{
    struct Case {
        const char* from;
        int bits;
        int width;
        const char* to;
        bool inPlace; // the reader hands over the file's rows
    };
    const Case cases[] = {
        {"tif", 24, 800, "tif", true}, {"tif", 24, 800, "jpg", true}, {"tif", 24, 801, "bmp", true},
        {"tif", 8, 1201, "pcx", true}, {"bmp", 24, 800, "jpg", true}, {"bmp", 24, 801, "jpg", true},
        {"bmp", 24, 800, "tif", false}, // blue and red swapped on the way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.bits) + "-bit " + std::to_string(c.width) +
                     " wide to " + c.to);
        // Enough rows to pass the mapping threshold by about ten rows. At 800 wide and 24 bits a
        // row is 2400 bytes; 801 wide gives 2403, which a BMP pads to 2404.
        const int height = int(FileStream::kMapThreshold / (c.width * c.bits / 8)) + 10;
        ImageFileRequest source = oneFrame(dir / (std::string("big.") + c.from));
        source.frames[0].image = testing::makePatternImage(c.width, height, c.bits, 3);
        source.screenWidth = int16_t(c.width);
        source.screenHeight = int16_t(height);
        ASSERT_EQ(writeImageFile(source, OverwriteMode::Replace), ResultCode::Ok);
        const fs::path in = source.fileName;

        {
            FileStream stream;
            ASSERT_TRUE(stream.open(in, FileStream::Mode::Read));
            CodecJob job;
            job.stream = &stream;
            // Opens a reader for the source format by hand to check which path the conversion
            // below will take, so the byte comparison covers both paths.
            const FormatInfo& format = formatInfo(formatFromName(in));
            auto reader = format.rowReader(job);
            ASSERT_TRUE(reader);
            if (std::string(c.to) == "jpg" && reader->bgrRowsAvailable())
                reader->giveBgrRows();
            const uint8_t* rows[2];
            // Asks for two rows; the answer says whether they point into the mapped file.
            EXPECT_EQ(reader->rowsInPlace(rows, 2), c.inPlace);
        }

        const std::string rowsName = std::string("rows.") + c.to;
        const auto byRows = convert(in, rowsName, OverwriteMode::Replace);
        ASSERT_TRUE(byRows);
        ASSERT_EQ(byRows->result, ResultCode::Ok);
        ImageFileRequest whole;
        whole.fileName = in;
        ASSERT_EQ(readImageFile(whole), ResultCode::Ok);
        whole.fileName = dir / (std::string("whole.") + c.to);
        ASSERT_EQ(writeImageFile(whole, OverwriteMode::Replace), ResultCode::Ok);
        EXPECT_EQ(testing::fileBytes(dir / rowsName), testing::fileBytes(whole.fileName));
    }
}

// Another program cuts the input short while it is converted or read: the
// rows read from then on are zeros, not the picture, so the conversion fails
// for the input and leaves nothing behind, and the read fails.
TEST_F(RowConversionTest, AFileCutShortWhileReadFailsAndLeavesNothing)
{
    const std::string cause = "The file was cut short by another program while it was read.";
    // Rebuilt before each run because the previous run cut it short; the rename in tiff() replaces
    // it.
    const auto makeInput = [&] { return tiff("big.tif", testing::makePatternImage(800, 500, 24, 5)); };
    int rows = 0;
    Callbacks cutAtRow100;
    cutAtRow100.abort = [&] {
        if (++rows == 100)
            fs::resize_file(dir / "big.tif", 4096);
        return false;
    };
    // TIFF output takes its rows straight from the file, and JPEG output goes through the library.
    for (const char* out : {"out.tif", "out.jpg"}) { // written straight from the file, and through the library
        SCOPED_TRACE(out);
        const fs::path in = makeInput();
        rows = 0;
        const auto result = convert(in, out, OverwriteMode::Refuse, cutAtRow100);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->result, ResultCode::Corrupt);
        EXPECT_TRUE(result->failedReading);
        EXPECT_EQ(result->failureCause, cause);
        // Only the input is left: no output and no temporary file.
        EXPECT_EQ(folderListing(dir.path()), std::vector<std::string>{"big.tif"});
    }
    ImageFileRequest whole;
    whole.fileName = makeInput();
    whole.callbacks = cutAtRow100;
    rows = 0;
    EXPECT_EQ(readImageFile(whole), ResultCode::Corrupt);
    EXPECT_EQ(whole.failureCause, cause);
    // A failed read returns no frames at all.
    EXPECT_TRUE(whole.frames.empty());
}

} // namespace
} // namespace quill
