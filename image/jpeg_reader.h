// JPEG reader on libjpeg-turbo.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/raster_image.h"

namespace tessivane {

// The picture in `rgb24`; greyscale, RGB, YCbCr, CMYK and YCCK files are read. Nothing when the
// data is not a JPEG, is damaged beyond what the library recovers from, or is larger than a
// RasterImage may be (then `limit`, if given, is set to the limit it breaks). The library's own
// messages are never printed and it never ends the process. Data that ends early still decodes
// (the library fills in what is missing); `warnings` (if given) learns it.
std::optional<RasterImage> decodeJpeg(std::span<const std::uint8_t> data,
                                      std::string_view* limit = nullptr,
                                      std::vector<std::string>* warnings = nullptr);

}  // namespace tessivane
