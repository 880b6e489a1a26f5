// Icon reader: the largest picture of a Windows icon, drawn over white.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/raster_image.h"

namespace tessivane {

// The icon's largest entry (by width x height, then colour depth) drawn onto a square white
// picture of its size in the `screen` format, transparent parts white. Bitmap and PNG entries are
// read. Nothing when no entry can be read.
std::optional<RasterImage> decodeIco(std::span<const std::uint8_t> file);
std::optional<RasterImage> readIcoFile(const std::string& path);

}  // namespace tessivane
