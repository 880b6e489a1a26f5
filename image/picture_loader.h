// PictureLoader: decodes a picture file chosen by its extension.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "image/raster_image.h"

namespace tessivane {

// What a load hands to the preview. Not delivered: nothing happens (missing file, directory,
// unknown extension). Delivered with no picture: the old picture stays (a PCX or JPEG that fails
// to decode). Delivered with a picture, possibly empty (a BMP that cannot be read).
struct PictureDelivery {
    bool delivered = false;
    std::optional<RasterImage> picture;
};

// From the last "." anywhere in the path to the end, with only A-Z lower-cased; "" without a ".".
std::string pictureExtension(std::string_view path);

PictureDelivery loadPictureFile(const std::string& path);

}  // namespace tessivane
