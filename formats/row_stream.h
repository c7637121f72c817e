// Converting a picture row by row: a row reader hands over rows top first, a
// row writer takes them in the same order, and neither holds the whole
// picture. A plain conversion (nothing to change on the way) goes this way
// when both formats offer it: memory stays a band of rows however large the
// picture, and each band is still in the cache when it is written. Otherwise
// the picture is read whole into frames (readImageFile, writeImageFile).
//
// Both ways give the same bytes: a codec's whole-image reader and writer run
// on the same code as its row reader and writer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/raster_image.h"
#include "formats/codec_job.h"

namespace quill {

// What a row writer plans its file from. Rows are packed as RasterImage rows
// of the same width and depth.
struct RowPicture {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;                     // 1, 4, 8 or 24
    std::array<PaletteEntry, 256> palette{}; // the first 2^bitsPerPixel entries of an indexed picture

    int rowBytes() const { return RasterImage::rowBytesFor(width, bitsPerPixel); }
};

// Every entry below throws ErrorCode (and std::bad_alloc) on failure.
class RowReader {
public:
    virtual ~RowReader() = default;
    virtual const RowPicture& picture() const = 0;
    // Decodes the next `count` rows into `rows`, one after another. Reports
    // progress and honours abort through the job's callbacks.
    virtual void readRows(uint8_t* rows, int count) = 0;
    // Instead of readRows, where the file holds the next `count` rows exactly
    // as they are handed over and the stream reads in place (a large file):
    // points rows[0 .. count) at them, top first, valid while the reader
    // lives, with the same progress and abort. False, consuming nothing, for
    // a file that must be decoded (then every band is: the answer does not
    // change within a picture).
    virtual bool rowsInPlace(const uint8_t** /*rows*/, int /*count*/) { return false; }

    // 24-bit rows are red, green, blue. A reader whose file holds blue,
    // green, red may hand them over as they are, saving a pass over every
    // row, when the writer takes that order too: asked before the first row.
    virtual bool bgrRowsAvailable() const { return false; }
    virtual void giveBgrRows() {}
};

class RowWriter {
public:
    virtual ~RowWriter() = default;
    // Writes the next `count` rows, taken one after another from `rows`.
    virtual void writeRows(const uint8_t* rows, int count) = 0;
    // The same from rows anywhere (a reader's rows in place), each rowBytes
    // long: every stretch of rows that follow one another in memory goes to
    // writeRows at once.
    virtual void writeRowList(const uint8_t* const* rows, int count, size_t rowBytes)
    {
        for (int i = 0; i < count;) {
            int n = 1;
            while (i + n < count && rows[i + n] == rows[i] + size_t(n) * rowBytes)
                ++n;
            writeRows(rows[i], n);
            i += n;
        }
    }
    // Writes what follows the last row. Call once, after every row.
    virtual void finish() = 0;

    // Switches the writer to 24-bit rows in blue, green, red order, if it
    // can; asked before the first row.
    virtual bool takeBgrRows() { return false; }
};

// Opens a row reader on the job's stream, at the file's start, checking the
// picture against the job's pixel budget as the whole-image reader does.
// Null when the picture needs more than rows carry (a mask): it is then read
// whole. The job must outlive the reader.
using RowReaderOpener = std::unique_ptr<RowReader> (*)(CodecJob& job);

// Begins a file for the picture on the job's stream. Null, having written
// nothing, when the format does not write this picture row by row. The job
// must outlive the writer.
using RowWriterOpener = std::unique_ptr<RowWriter> (*)(CodecJob& job, const RowPicture& picture);

} // namespace quill
