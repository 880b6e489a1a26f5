// The glyph scan: cutting a strip picture into glyphs between separator columns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/glyph_entry.h"
#include "image/picture_rows.h"
#include "image/raster_image.h"

namespace tessivane {

// A separator column has every pixel equal to `splitColor`; a glyph is a maximal run of other
// columns. Glyph g (counted from the left) gets symbols[g]; glyphs without a symbol give nothing,
// symbols without a glyph are left over. Entries come in left-to-right order.
std::vector<GlyphEntry> scanGlyphs(const RasterImage& image, std::u32string_view symbols,
                                   SplitColor splitColor);
// The same with one byte a symbol.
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

// The separator columns of a picture whose rows come a band at a time: it keeps the columns whose
// every pixel so far has the split colour (compared through the palette), so its memory follows
// the width, whatever the height. Fed every row of a picture, it cuts the glyphs scanGlyphs and
// findGlyphs cut.
class ColumnScan {
  public:
    ColumnScan(std::int32_t width, PixelFormat format, const std::vector<Rgb>& palette,
               SplitColor splitColor);

    // `count` rows, `stride` bytes apart, below those added before.
    void addRows(const std::uint8_t* rows, std::size_t count, std::size_t stride);

    // True once no column is left a separator: further rows change nothing.
    bool settled() const { return candidates_.empty(); }

    std::vector<GlyphEntry> entries(std::u32string_view symbols) const;
    std::vector<GlyphEntry> entries(std::string_view symbols) const;  // a byte a symbol
    std::vector<GlyphSpan> glyphs() const;

  private:
    std::vector<std::uint8_t> separators() const;

    std::int32_t width_;
    PixelFormat format_;
    SplitColor color_;
    std::array<bool, 256> splitIndex_{};
    std::vector<std::int32_t> candidates_;  // the columns still separators, left to right
};

// The rows of `rows` scanned, up to the last that can still matter; the rows are left used.
ColumnScan scanRows(PictureRows& rows, SplitColor splitColor);

// How glyphs and symbols pair up, as the command line's scan reports it: "94 glyphs, 94 symbols",
// "10 glyphs, 12 symbols; symbols left over: "AB"" or "12 glyphs, 10 symbols; 2 glyphs without a
// symbol". `leftOver` is the symbols without a glyph, as typed.
std::string pairingSummary(std::size_t glyphs, std::size_t symbols, std::string_view leftOver);

}  // namespace tessivane
