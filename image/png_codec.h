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

// Writes the picture to an open file, a band of rows at a time, so nothing near the picture's size
// is held besides it: an indexed picture as a palette PNG of its depth, any other as 8-bit RGB.
// A picture that deflate would not make smaller (noise, judged on its first rows) is stored
// uncompressed. Empty on success, else the reason.
std::string encodePng(const RasterImage& image, std::FILE* file);
std::string encodePng(PictureRows& rows, std::FILE* file);

// The zlib stream's checksum (Adler-32) of `size` more bytes, as zlib's adler32 gives it, started
// from 1; with AVX2 where the processor has it, several times as fast.
std::uint32_t adler32Sum(std::uint32_t adler, const std::uint8_t* bytes, std::size_t size);

// A text chunk of a PNG: iTXt, a Latin-1 keyword ("Source") and UTF-8 text, uncompressed.
struct PngText {
    std::string keyword;
    std::string text;
    friend bool operator==(const PngText&, const PngText&) = default;
};

// Writes the pixels to an open file: as a palette PNG, with the opacity of each colour, when they
// hold at most 256 colours (drawn text holds the colours of one palette bank), else as 8-bit RGBA;
// `texts` go before the image data. Empty on success, else libpng's reason.
std::string encodePngRgba(const RgbaPixels& image, std::FILE* file,
                          std::span<const PngText> texts = {});

// The uncompressed iTXt and tEXt chunks that come before the image data of a PNG, from as many of
// its first bytes as `head` holds; nothing when `head` is no PNG.
std::vector<PngText> pngTexts(std::span<const std::uint8_t> head);

// A palette PNG's own indices, one byte per pixel whatever its bit depth, and its palette.
struct IndexedPixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> indices;  // rows from the top
    std::vector<Rgb> palette;           // as the PLTE chunk holds it, up to 256 entries
};

// Nothing when the data is not a complete palette PNG (colour type 3) libpng can read, or when it
// is larger than a RasterImage may be; refused before the pixels' memory is taken.
std::optional<IndexedPixels> decodePngIndexed(std::span<const std::uint8_t> data);

// The PNG file's bytes in memory: 8-bit RGBA, or an 8-bit palette PNG keeping every index as it
// stands (the palette is written as given, at most 256 entries). Nothing when libpng fails.
std::optional<std::vector<std::uint8_t>> encodePngRgbaBytes(const RgbaPixels& image);
std::optional<std::vector<std::uint8_t>> encodePngIndexedBytes(const IndexedPixels& image);

}  // namespace tessivane
