// Whole-file reads for the picture readers, which take one read of their data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/raster_image.h"

namespace tessivane {

// No picture we can hold needs a file much larger than the picture itself, so a larger file is
// refused before it is read.
inline constexpr std::uint64_t kMaxPictureFileBytes = RasterImage::kMaxBytes + (1u << 20);

// The bytes of a regular file, or nothing when it cannot be opened or read or is larger than
// `maxBytes`.
std::optional<std::vector<std::uint8_t>> readFileBytes(
    const std::string& path, std::uint64_t maxBytes = kMaxPictureFileBytes);

}  // namespace tessivane
