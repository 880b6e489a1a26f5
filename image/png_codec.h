// PNG through libpng: decoding PNG pictures and the PNG entries of icons, encoding what `decode`
// and `render` write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/picture_rows.h"
#include "image/raster_image.h"

namespace tessivane {

struct RgbaPixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;  // red, green, blue, alpha per pixel, rows from the top
};

// Nothing when the data is not a complete PNG libpng can read (see checkPngComplete), or when it
// is larger than a RasterImage may be.
std::optional<RgbaPixels> decodePngRgba(std::span<const std::uint8_t> data);

// A PNG picture: rgba32 when it carries transparency (an alpha channel or a tRNS chunk), rgb24
// otherwise. Nothing when libpng cannot read it, when it is cut or hollow (see checkPngComplete),
// or when its header claims more than a RasterImage may hold (then `limit`, if given, is set to
// the limit it breaks); all refused before the pixels' memory is taken.
std::optional<RasterImage> decodePng(std::span<const std::uint8_t> data,
                                     std::string_view* limit = nullptr);

struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size a PNG's header gives, when the data holds every chunk up to its end and enough image
// data for that size (deflate packs at most 1032 bytes into one). A cut or hollow PNG is refused
// here, before anything is inflated or reserved for it.
std::optional<PngSize> checkPngComplete(std::span<const std::uint8_t> data);

// Decodes into `pixels`, `stride` bytes a row, rows from the top: blue, green, red and opacity
// bytes per pixel (not premultiplied). The area must hold the size checkPngComplete gave. False
// when libpng cannot read the data.
bool decodePngBgra(std::span<const std::uint8_t> data, std::uint8_t* pixels, std::size_t stride);

// Writes the picture as 8-bit RGB to an open file, a row at a time, so nothing near the picture's
// size is held besides it. Empty on success, else the reason.
std::string encodePngRgb(const RasterImage& image, std::FILE* file);
std::string encodePngRgb(PictureRows& rows, std::FILE* file);

// Writes the pixels as 8-bit RGBA to an open file. Empty on success, else libpng's reason.
std::string encodePngRgba(const RgbaPixels& image, std::FILE* file);

}  // namespace tessivane
