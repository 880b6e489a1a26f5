// The strips the tests cut into glyphs, built in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "image/pcx_writer.h"
#include "image/raster_image.h"

namespace tessivane::test {

inline constexpr SplitColor kMagenta = makeSplitColor(255, 0, 255);

// An 8-bit strip: `glyphs` glyphs of `glyphWidth` columns, each in its own colour, with a
// magenta separator column before each glyph and after the last.
inline RasterImage makeStrip(int glyphs, int glyphWidth, int height) {
    const int width = glyphs * (glyphWidth + 1) + 1;
    RasterImage strip = *RasterImage::create(width, height, PixelFormat::indexed8);
    strip.palette()[1] = {255, 0, 255};
    for (int i = 0; i < glyphs; ++i) {
        const int index = 2 + i % 250;
        strip.palette()[index] = {static_cast<std::uint8_t>(10 + i % 200),
                                  static_cast<std::uint8_t>(40 + (i * 7) % 200),
                                  static_cast<std::uint8_t>(90 + (i * 13) % 160)};
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = strip.row(y);
        for (int x = 0; x < width; ++x) {
            const int inGlyph = x % (glyphWidth + 1);
            row[x] = inGlyph == 0 ? 1 : static_cast<std::uint8_t>(2 + (x / (glyphWidth + 1)) % 250);
        }
    }
    return strip;
}

// The strip the tests cut: 8 bits with palette, 5 rows, magenta (index 2) separator columns,
// glyphs of widths 3, 2 and 4 in white (index 1) on black (index 0):
//   column 0 separator, 1-3 glyph, 4 separator, 5-6 glyph, 7 separator, 8-11 glyph, 12 separator.
// Pixel (0,0) is magenta, pixel (1,0) black.
inline RasterImage stripPicture() {
    auto image = RasterImage::create(13, 5, PixelFormat::indexed8);
    image->palette()[1] = {255, 255, 255};
    image->palette()[2] = {255, 0, 255};
    for (std::int32_t y = 0; y < 5; ++y) {
        std::uint8_t* row = image->row(y);
        for (int x : {0, 4, 7, 12}) row[x] = 2;
        for (int x : {2, 5, 9, 10}) row[x] = (y % 2) ? 1 : 0;
    }
    return std::move(*image);
}

// An 8-bit picture packed with runs that carry on over line ends, as some editors write them.
inline std::vector<std::uint8_t> packedAcrossLines(const RasterImage& image) {
    std::vector<std::uint8_t> pcx = *encodePcx(image);
    std::vector<std::uint8_t> data;
    const std::uint8_t* p = image.bytes().data();
    const std::size_t n = image.bytes().size();
    for (std::size_t i = 0; i < n;) {
        std::size_t run = 1;
        while (i + run < n && run < 63 && p[i + run] == p[i]) ++run;
        if (run > 1 || p[i] >= 0xC0) data.push_back(static_cast<std::uint8_t>(0xC0 | run));
        data.push_back(p[i]);
        i += run;
    }
    std::vector<std::uint8_t> out(pcx.begin(), pcx.begin() + 128);
    // The lines as they are, without the padding to an even length.
    out[66] = static_cast<std::uint8_t>(image.width() & 0xFF);
    out[67] = static_cast<std::uint8_t>(image.width() >> 8);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), pcx.end() - 769, pcx.end());
    return out;
}

}  // namespace tessivane::test
