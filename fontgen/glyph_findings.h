// What the cut of a strip tells about the picture and the symbols before a font is made: symbols
// named twice, glyphs that look like two, a split colour a JPEG has blurred.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/glyph_scan.h"
#include "image/raster_image.h"

namespace tessivane {

// A symbol paired with more than one glyph; the engines keep the last.
struct RepeatedSymbol {
    char32_t symbol = 0;             // as GlyphEntry::symbol holds it
    std::vector<std::size_t> first;  // its glyphs, numbered from 1, at most ten
    std::uint64_t count = 0;
    std::size_t last = 0;  // the glyph the engines use
};

// The symbols of `symbols` (one byte each) that name more than one of the first `glyphs` glyphs,
// in the order of their byte values. Only symbols paired with a glyph make map lines.
std::vector<RepeatedSymbol> repeatedSymbols(std::string_view symbols, std::size_t glyphs);
// The same of symbols as a format stores them (code points for FNT v2), by their values.
std::vector<RepeatedSymbol> repeatedSymbols(std::u32string_view symbols, std::size_t glyphs);

// The glyphs at least this many times as wide as most (the median width), and 3 pixels wider,
// look like two glyphs that touch; a proportional font's W stays below it.
inline constexpr double kWideGlyphRatio = 1.9;

// "glyph 5, at column 40, is 17 pixels wide where most are 8: two glyphs touching? A column of
// the split colour between them parts them", or the same of several; none when no glyph is much
// wider than most. Glyphs paired with a space are left out (a space is often drawn wide), and so
// is a strip of fewer than three other glyphs, which has no "most" to compare with.
std::optional<std::string> wideGlyphWarning(const std::vector<GlyphSpan>& glyphs,
                                            std::string_view symbols);
std::optional<std::string> wideGlyphWarning(const std::vector<GlyphSpan>& glyphs,
                                            std::u32string_view symbols);

inline constexpr std::string_view kNearSplitColorText =
    "the split colour fills no whole column; JPEG changes colours: use PNG or PCX";

// Whether the split colour fills no column of `image` but a column is all but that colour:
// most of its pixels within a few steps of it on each channel and the rest not far, as JPEG's
// compression leaves a column that was drawn in it.
bool splitColorNearlyFillsColumn(const RasterImage& image, SplitColor splitColor);

}  // namespace tessivane
