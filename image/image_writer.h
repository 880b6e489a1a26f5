// Writes a decoded picture as PNG or binary PPM, for `tessivane-cli decode`, and drawn text as
// PNG, for `tessivane-cli render`.
#pragma once

#include <iosfwd>
#include <string>

#include "base/file_output.h"
#include "image/picture_rows.h"
#include "image/png_codec.h"
#include "image/raster_image.h"

namespace tessivane {

struct PictureWriteResult {
    bool ok = false;
    std::string error;  // why not, when !ok, to follow the path: "cannot be created: ..."
    explicit operator bool() const { return ok; }
};

// Written the one way (writeFileAtomically, with `options`): a failure never leaves a partial
// picture, and an old file of that name survives it.
PictureWriteResult writePng(const RasterImage& image, const std::string& path,
                            const WriteOptions& options = {});  // see encodePng
PictureWriteResult writePpm(const RasterImage& image, const std::string& path,
                            const WriteOptions& options = {});  // binary P6
PictureWriteResult writePng(const RgbaPixels& image, const std::string& path,
                            const WriteOptions& options = {},
                            std::span<const PngText> texts = {});  // see encodePngRgba
// Binary P6 to a stream, such as standard output; what reached it before a failure stays there.
PictureWriteResult writePpm(const RasterImage& image, std::ostream& out);

// The same from rows handed out a band at a time (a picture decoded as its file is read): each
// band is converted and written before the next is asked for, so nothing near the picture's size
// is held. The rows are used up.
PictureWriteResult writePng(PictureRows& rows, const std::string& path,
                            const WriteOptions& options = {});
PictureWriteResult writePpm(PictureRows& rows, const std::string& path,
                            const WriteOptions& options = {});
PictureWriteResult writePpm(PictureRows& rows, std::ostream& out);
PictureWriteResult writePicture(PictureRows& rows, const std::string& path,
                                const WriteOptions& options = {});

// By the extension of `path`, ".png" or ".ppm" (any case); other extensions are an error.
PictureWriteResult writePicture(const RasterImage& image, const std::string& path,
                                const WriteOptions& options = {});

}  // namespace tessivane
