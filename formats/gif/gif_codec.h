// GIF files: still images and animations.
//
// Reader (gif_reader.cpp): every image of the file becomes one Frame with its
// position, delay, control byte and transparency mask; the logical screen and
// the loop count go into the job. Writer (gif_writer.cpp): a range of frames
// becomes one "GIF87a" or "GIF89a" file under the GIF export options.
// Frame preparation (gif_frame_prep.cpp): what the writer does to a frame
// before coding it (merging, cropping, colour reduction, transparency).
#pragma once

#include <cstdint>
#include <optional>

#include "core/file_stream.h"
#include "core/frame.h"
#include "core/progress.h"
#include "core/raster_image.h"
#include "core/result_code.h"
#include "formats/codec_job.h"
#include "formats/export_options.h"

namespace quill {

// Number of images in the file: 0 when the signature is neither "GIF87a" nor
// "GIF89a". An image counts only when the file goes on after its data (a cut
// image is not counted). Leaves the stream wherever it stopped; the caller
// rewinds it and clears its end flag.
int CountGifImages(FileStream& stream);

// Decodes the images first .. first + count - 1 (file order, from 0) into
// job.frames[index - first]; other images are skipped without decoding. Sets
// the job's logical screen (grown to cover every frame) and loop count
// (-1 forever, 0 play once, N repetitions). Result codes: 3 wrong signature,
// 5 an image that cannot be decoded or placed (see NOTES.md), 2 memory or the
// file's pixel budget, 8 aborted. A file that ends before its trailer keeps
// the frames read so far with result 0; job.frames is trimmed to them.
void ReadGif(CodecJob& job, int first, int count);

// Writes frames first .. first + count - 1 of job.frames as one file with the
// job's logical screen and loop count. Result 7 (nothing written) when colour
// conversion is off and a frame is 24-bit; 5 when no frame of the range lies
// on the logical screen; 2 memory; 8 aborted.
void WriteGif(CodecJob& job, int first, int count, const GifExportOptions& options);

// Writes one image: graphic control extension ("GIF89a" only), descriptor,
// local colour table when the image's colours differ from the global table's,
// and the LZW data. The image must be indexed (1, 4 or 8 bits). Bit 0 of the
// control byte is set exactly when the image has a mask.
ResultCode WriteGifImage(FileStream& stream, const RasterImage& image, int left, int top,
                         const PaletteEntry* globalPalette, int globalPaletteSize, bool interlace, bool is89a,
                         uint16_t delay, uint8_t controlByte, const Callbacks& callbacks);

struct TransparentChoice {
    int index = 0;       // the index written for invisible pixels
    bool remap = false;  // visible pixels of that index are written as `replacement`
    int replacement = 0; // the nearest other palette colour
};

// For an image with a mask: the least used index among the visible pixels
// (the lowest on ties). When every index of a 1- or 4-bit image is in use,
// the index just past its palette (2 or 16) instead, so that no colour is
// lost: the written colour table then grows by one bit. Only an 8-bit image
// using all 256 indices needs the remap. Nothing for an image without mask
// and for a 24-bit image.
std::optional<TransparentChoice> ChooseTransparentIndex(const RasterImage& image);

struct PreparedGifFrame {
    ImageRef image; // indexed; the frame's own image when nothing had to change
    int left = 0;
    int top = 0;
};

// The image a frame contributes to a GIF file: the frame image with its
// floating selection merged in (offset floatLeft, floatTop from the frame
// position), cropped to the logical screen, and reduced to at most 256
// adaptive colours with error diffusion when it is 24-bit (progress caption
// "Convert to GIF indexed colors..."). Nothing when the frame has no image
// or lies wholly outside the screen; `result` is set on failure (2 memory,
// 8 aborted).
std::optional<PreparedGifFrame> PrepareGifFrame(const ImageRef& frameImage, const ImageRef& floating, int left, int top,
                                                int floatLeft, int floatTop, int screenWidth, int screenHeight,
                                                const Callbacks& callbacks, ResultCode& result);

// Format-table entries. Reading: every image of the file (job.frames is
// resized to the count). Writing: all frames, or job.onlyFrame, with the
// stored GIF export options.
void readGifFile(CodecJob& job);
void writeGifFile(CodecJob& job);

} // namespace quill
