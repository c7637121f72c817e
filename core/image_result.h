// ImageResult: what every routine that makes an image returns.
//
//     image set          the new image (code Ok); the caller owns it
//     no image, Ok       nothing to make: the routine says when (already in
//                        that mode, nothing left visible, ...)
//     no image, code     failed or stopped: Memory, Aborted, ColorMode, ...
//
// It reads like the pointer it carries (`if (result)`, `result->width()`),
// and `take()` hands the image on.
#pragma once

#include <memory>

#include "core/raster_image.h"
#include "core/result_code.h"

namespace quill {

struct ImageResult {
    std::unique_ptr<RasterImage> image;
    ResultCode code = ResultCode::Ok;

    ImageResult() = default;
    // A made image; a null pointer counts as running out of memory, so that
    // `return RasterImage::make(...)` and `return image.clone()` say what failed.
    ImageResult(std::unique_ptr<RasterImage> made)
        : image(std::move(made)), code(image ? ResultCode::Ok : ResultCode::Memory)
    {
    }
    // The image when the code is Ok, else none with the code.
    ImageResult(std::unique_ptr<RasterImage> made, ResultCode why) : code(why)
    {
        if (why == ResultCode::Ok)
            image = std::move(made);
    }
    // No image, for the reason given (Ok: nothing to make).
    static ImageResult none(ResultCode why = ResultCode::Ok)
    {
        ImageResult r;
        r.code = why;
        return r;
    }

    bool failed() const { return code != ResultCode::Ok; }
    explicit operator bool() const { return bool(image); }
    RasterImage* operator->() const { return image.get(); }
    RasterImage& operator*() const { return *image; }
    RasterImage* get() const { return image.get(); }
    std::unique_ptr<RasterImage> take() { return std::move(image); }
};

} // namespace quill
