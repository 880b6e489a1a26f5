// Windows bitmap reader: BMP files and the device-independent bitmaps inside icons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/raster_image.h"

namespace tessivane {

// The picture of a BMP file: indexed1/4/8 with its palette for paletted files (RLE ones too),
// `screen` for 16, 24 and 32 bits. Nothing when the file is not a bitmap we can read; when it is
// larger than we hold, `limit` (if given) is set to the limit it breaks.
std::optional<RasterImage> decodeBmp(std::span<const std::uint8_t> file,
                                     std::string_view* limit = nullptr);

// An icon's bitmap: the header says twice the picture's height, the colour rows are followed by
// a 1-bit AND mask. `alpha` holds one opacity byte per pixel, rows from the top: from the 32-bit
// alpha channel when it is used, from the mask otherwise.
struct IconBitmap {
    RasterImage image;
    std::vector<std::uint8_t> alpha;
};
std::optional<IconBitmap> decodeIconDib(std::span<const std::uint8_t> dib,
                                        std::string_view* limit = nullptr);

}  // namespace tessivane
