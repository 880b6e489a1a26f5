// The glyph scan: cutting a strip picture into glyphs between separator columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/glyph_entry.h"
#include "image/raster_image.h"

namespace tessivane {

// A separator column has every pixel equal to `splitColor`; a glyph is a maximal run of other
// columns. Glyph g (counted from the left) gets symbols[g]; glyphs without a symbol give nothing,
// symbols without a glyph are left over. Entries come in left-to-right order.
std::vector<GlyphEntry> scanGlyphs(const RasterImage& image, std::string_view symbols,
                                   SplitColor splitColor);

// One glyph's columns, whether or not a symbol names it.
struct GlyphSpan {
    std::int32_t x = 0;
    std::int32_t width = 0;
    friend bool operator==(const GlyphSpan&, const GlyphSpan&) = default;
};

// Every glyph of the picture, left to right, cut as scanGlyphs cuts them: glyph g of this list is
// the one that symbols[g] names.
std::vector<GlyphSpan> findGlyphs(const RasterImage& image, SplitColor splitColor);

// How glyphs and symbols pair up, as the command line's scan reports it: "94 glyphs, 94 symbols",
// "10 glyphs, 12 symbols; symbols left over: "AB"" or "12 glyphs, 10 symbols; 2 glyphs without a
// symbol". `leftOver` is the symbols without a glyph, as typed.
std::string pairingSummary(std::size_t glyphs, std::size_t symbols, std::string_view leftOver);

}  // namespace tessivane
