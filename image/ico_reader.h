// Icon reader: the largest picture of a Windows icon, drawn over white.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/raster_image.h"

namespace tessivane {

// The icon's largest entry (by width x height, then colour depth) drawn onto a square white
// picture of its size in the `screen` format, transparent parts white. Bitmap and PNG entries are
// read. Nothing when no entry can be read; when the best of them is larger than we hold, `limit`
// (if given) is set to the limit it breaks.
std::optional<RasterImage> decodeIco(std::span<const std::uint8_t> file,
                                     std::string_view* limit = nullptr);

}  // namespace tessivane
