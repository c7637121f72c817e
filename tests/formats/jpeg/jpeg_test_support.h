// JPEG test helpers: the segments of a file, files made directly with the
// JPEG library, and a host whose stored JPEG options a test chooses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "core/host.h"
#include "core/settings.h"
#include "tests/support/scripted_host.h"

namespace quill::testing {

struct JpegSegment {
    int marker = 0;    // 0xD8 SOI, 0xE0 APP0, 0xE6 APP6, 0xC0 SOF0, 0xC2 SOF2, 0xDB DQT, 0xDA SOS, ...
    size_t offset = 0; // of the 0xFF byte
    size_t length = 0; // the length field (0 for SOI)
};

// The segments up to and including the first SOS.
inline std::vector<JpegSegment> jpegSegments(const std::vector<uint8_t>& b)
{
    std::vector<JpegSegment> out;
    size_t at = 0;
    while (at + 1 < b.size() && b[at] == 0xFF) {
        JpegSegment s{b[at + 1], at, 0};
        if (s.marker == 0xD8) {
            out.push_back(s);
            at += 2;
            continue;
        }
        if (at + 3 >= b.size())
            break;
        s.length = size_t(b[at + 2]) << 8 | b[at + 3];
        out.push_back(s);
        if (s.marker == 0xDA)
            break;
        at += 2 + s.length;
    }
    return out;
}

// A file written straight with the library: width x height pixels of
// `components` samples each, by default at quality 100 without subsampling;
// with librarySampling the library's default sampling (what the writer uses).
inline std::vector<uint8_t> encodeWithLibrary(const std::vector<uint8_t>& samples, int width, int height,
                                              int components, J_COLOR_SPACE space, bool progressive = false,
                                              int quality = 100, bool librarySampling = false)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    for (int c = 0; c < cinfo.num_components && !librarySampling; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < height; ++y) {
        auto row = const_cast<JSAMPROW>(samples.data() + size_t(y) * size_t(width) * size_t(components));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Installs a scripted host whose stored JPEG options are these, with
// "Use Default" set so that no dialog is involved.
struct JpegOptionsHost {
    ScriptedHost host;
    ScopedHost scope{host};

    explicit JpegOptionsHost(int quality = 75, bool progressive = false, bool colorConversion = false,
                             bool createIcon = false)
    {
        host.settings().write(settings::kJpegQuality, quality);
        host.settings().write(settings::kJpegProgressive, progressive);
        host.settings().write(settings::kJpegColorConversion, colorConversion);
        host.settings().write(settings::kJpegCreateIcon, createIcon);
        host.settings().write(settings::kJpegUseDefault, 1);
    }
};

} // namespace quill::testing
