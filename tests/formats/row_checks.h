// Checks shared by the codecs' row reader and row writer tests: a row
// reader must give the whole-image reader's rows and palette in bands of any
// size, a row writer the whole-image writer's bytes.
#pragma once

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "formats/row_stream.h"
#include "tests/formats/codec_io.h"
#include "tests/support/temp_dir.h"

namespace quill::testing {

// 24-bit rows with blue and red swapped: the order a reader gives, and a
// writer takes, after giveBgrRows / takeBgrRows.
inline std::vector<uint8_t> swappedRows(const uint8_t* rows, size_t bytes)
{
    std::vector<uint8_t> out(rows, rows + bytes);
    for (size_t i = 0; i + 2 < bytes; i += 3)
        std::swap(out[i], out[i + 2]);
    return out;
}

// Reads `bytes` whole and then row by row in bands of 1, 2, 4 and 1000
// rows (blue, green, red with `bgr`). False (nothing checked) when the whole
// reader refuses the file.
inline bool expectRowsOfWholeImage(CodecFunction wholeReader, RowReaderOpener openRows,
                                   const std::vector<uint8_t>& bytes, bool bgr = false)
{
    const ReadResult whole = readBytesWith(wholeReader, bytes);
    if (whole.code != ResultCode::Ok)
        return false;
    const RasterImage& image = *whole.image;
    ConstImageLock lock(image);
    for (int band : {1, 2, 4, 1000}) {
        SCOPED_TRACE("bands of " + std::to_string(band) + " rows");
        FileStream stream;
        stream.openMemory(bytes.data(), bytes.size());
        CodecJob job;
        job.stream = &stream;
        const std::unique_ptr<RowReader> reader = openRows(job);
        EXPECT_TRUE(reader);
        if (!reader)
            return true;
        const RowPicture& picture = reader->picture();
        EXPECT_EQ(picture.width, image.width());
        EXPECT_EQ(picture.height, image.height());
        EXPECT_EQ(picture.bitsPerPixel, image.bitsPerPixel());
        if (picture.rowBytes() != image.rowBytes() || picture.height != image.height())
            return true;
        for (int i = 0; i < image.paletteSize(); ++i)
            EXPECT_EQ(picture.palette[size_t(i)], lock.palette()[i]) << "entry " << i;
        if (bgr) {
            EXPECT_TRUE(reader->bgrRowsAvailable());
            reader->giveBgrRows();
        }
        std::vector<uint8_t> rows(size_t(band) * size_t(image.rowBytes()));
        for (int y = 0; y < image.height(); y += band) {
            const int n = std::min(band, image.height() - y);
            reader->readRows(rows.data(), n);
            const size_t bytes = size_t(n) * size_t(image.rowBytes());
            const std::vector<uint8_t> expected =
                bgr ? swappedRows(lock.row(y), bytes) : std::vector<uint8_t>(lock.row(y), lock.row(y) + bytes);
            EXPECT_EQ(std::memcmp(rows.data(), expected.data(), bytes), 0) << "rows from " << y;
        }
    }
    return true;
}

// Writes `image` whole and row by row in bands of 4 rows (given blue, green,
// red with `bgr`); the files must be equal.
inline void expectBytesOfWholeImage(CodecFunction wholeWriter, RowWriterOpener openRows, const RasterImage& image,
                                    bool bgr = false)
{
    TempDir dir;
    ASSERT_EQ(writeFileWith(wholeWriter, image, dir / "whole"), ResultCode::Ok);
    RowPicture picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.bitsPerPixel = image.bitsPerPixel();
    ConstImageLock lock(image);
    std::copy(lock.palette(), lock.palette() + image.paletteSize(), picture.palette.begin());
    FileStream stream;
    ASSERT_TRUE(stream.open(dir / "rows", FileStream::Mode::Write));
    CodecJob job;
    job.stream = &stream;
    {
        const std::unique_ptr<RowWriter> writer = openRows(job, picture);
        ASSERT_TRUE(writer);
        if (bgr) {
            ASSERT_TRUE(writer->takeBgrRows());
        }
        for (int y = 0; y < image.height(); y += 4) {
            const int n = std::min(4, image.height() - y);
            if (bgr)
                writer->writeRows(swappedRows(lock.row(y), size_t(n) * size_t(image.rowBytes())).data(), n);
            else
                writer->writeRows(lock.row(y), n);
        }
        writer->finish();
    }
    stream.close();
    EXPECT_EQ(fileBytes(dir / "rows"), fileBytes(dir / "whole"));
}

} // namespace quill::testing
