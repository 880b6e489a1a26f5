#include "fontgen/glyph_scan.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace tessivane {
namespace {

// Drops from `candidates` every column whose pixel in `row` lacks the split colour. A column stops
// being examined at its first pixel that differs; walking rows with a shrinking list of
// still-possible columns keeps the reads in memory order while reading no pixel the
// column-by-column walk would not.
template <typename IsSplit>
void keepSplit(std::vector<std::int32_t>& candidates, const std::uint8_t* row, IsSplit isSplit) {
    std::size_t kept = 0;
    for (const std::int32_t x : candidates) {
        candidates[kept] = x;
        kept += isSplit(row, x) ? 1 : 0;
    }
    candidates.resize(kept);
}

// Glyph g runs from its first content column to the next separator (or the right edge); `use`
// takes each one's first column and width and says whether to go on.
template <typename Use>
void cutGlyphs(const std::vector<std::uint8_t>& separator, Use use) {
    const std::uint8_t* const begin = separator.data();
    const std::uint8_t* const end = begin + separator.size();
    for (const std::uint8_t* at = begin; at < end;) {
        const auto* first = static_cast<const std::uint8_t*>(std::memchr(at, 0, end - at));
        if (first == nullptr) break;
        const auto* stop = static_cast<const std::uint8_t*>(std::memchr(first, 1, end - first));
        if (stop == nullptr) stop = end;
        if (!use(static_cast<std::int32_t>(first - begin), static_cast<std::int32_t>(stop - first)))
            break;
        at = stop;
    }
}

}  // namespace

ColumnScan::ColumnScan(std::int32_t width, PixelFormat format, const std::vector<Rgb>& palette,
                       SplitColor splitColor)
    : width_(std::max<std::int32_t>(width, 0)),
      format_(format),
      color_(splitColor),
      candidates_(static_cast<std::size_t>(width_)) {
    // Two entries of the same colour both count; an index the palette does not hold is black, as
    // an unset entry is.
    for (std::size_t i = 0; i < splitIndex_.size(); ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        splitIndex_[i] = makeSplitColor(c.red, c.green, c.blue) == splitColor;
    }
    std::iota(candidates_.begin(), candidates_.end(), 0);
}

void ColumnScan::addRows(const std::uint8_t* rows, std::size_t count, std::size_t stride) {
    for (std::size_t r = 0; r < count && !candidates_.empty(); ++r) {
        const std::uint8_t* row = rows + r * stride;
        switch (format_) {
            case PixelFormat::indexed1:
                keepSplit(candidates_, row, [&](const std::uint8_t* p, std::int32_t x) {
                    return splitIndex_[(p[x >> 3] >> (7 - (x & 7))) & 1];
                });
                break;
            case PixelFormat::indexed4:
                keepSplit(candidates_, row, [&](const std::uint8_t* p, std::int32_t x) {
                    return splitIndex_[(p[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                });
                break;
            case PixelFormat::indexed8:
                keepSplit(candidates_, row,
                          [&](const std::uint8_t* p, std::int32_t x) { return splitIndex_[p[x]]; });
                break;
            case PixelFormat::rgb24:
            case PixelFormat::screen:
            case PixelFormat::rgba32: {
                const std::size_t step = format_ == PixelFormat::rgb24 ? 3 : 4;
                const std::uint8_t blue = blueOf(color_), green = greenOf(color_),
                                   red = redOf(color_);
                keepSplit(candidates_, row, [&](const std::uint8_t* p, std::int32_t x) {
                    const std::uint8_t* px = p + step * static_cast<std::size_t>(x);
                    return px[0] == blue && px[1] == green && px[2] == red;
                });
                break;
            }
        }
    }
}

std::vector<std::uint8_t> ColumnScan::separators() const {
    std::vector<std::uint8_t> separator(static_cast<std::size_t>(width_), 0);
    for (const std::int32_t x : candidates_) separator[static_cast<std::size_t>(x)] = 1;
    return separator;
}

std::vector<GlyphEntry> ColumnScan::entries(std::string_view symbols) const {
    return entries(bytesAsSymbols(symbols));
}

std::vector<GlyphEntry> ColumnScan::entries(std::u32string_view symbols) const {
    std::vector<GlyphEntry> entries;
    if (symbols.empty()) return entries;
    // Once every symbol is handed out the remaining glyphs would give nothing.
    cutGlyphs(separators(), [&](std::int32_t x, std::int32_t width) {
        entries.push_back({symbols[entries.size()], x, width});
        return entries.size() < symbols.size();
    });
    return entries;
}

std::vector<GlyphSpan> ColumnScan::glyphs() const {
    std::vector<GlyphSpan> spans;
    cutGlyphs(separators(), [&](std::int32_t x, std::int32_t width) {
        spans.push_back({x, width});
        return true;
    });
    return spans;
}

ColumnScan scanRows(PictureRows& rows, SplitColor splitColor) {
    ColumnScan scan(rows.width(), rows.pixelFormat(), rows.palette(), splitColor);
    const std::size_t stride = rows.stride();
    // A picture of content everywhere is settled by its first rows; the rest need not be decoded.
    for (PictureRows::Band band = rows.nextBand(); band.count > 0 && !scan.settled();
         band = rows.nextBand())
        scan.addRows(band.rows, band.count, stride);
    return scan;
}

namespace {

ColumnScan scanImage(const RasterImage& image, SplitColor splitColor) {
    ColumnScan scan(image.width(), image.pixelFormat(), image.palette(), splitColor);
    if (!image.empty())
        scan.addRows(image.row(0), static_cast<std::size_t>(image.height()), image.stride());
    return scan;
}

}  // namespace

std::vector<GlyphEntry> scanGlyphs(const RasterImage& image, std::u32string_view symbols,
                                   SplitColor splitColor) {
    if (image.empty()) return {};
    return scanImage(image, splitColor).entries(symbols);
}

std::vector<GlyphEntry> scanGlyphs(const RasterImage& image, std::string_view symbols,
                                   SplitColor splitColor) {
    return scanGlyphs(image, bytesAsSymbols(symbols), splitColor);
}

std::vector<GlyphSpan> findGlyphs(const RasterImage& image, SplitColor splitColor) {
    if (image.empty()) return {};
    return scanImage(image, splitColor).glyphs();
}

namespace {

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string pairingSummary(std::size_t glyphs, std::size_t symbols, std::string_view leftOver) {
    std::string summary =
        counted(glyphs, "glyph", "glyphs") + ", " + counted(symbols, "symbol", "symbols");
    if (symbols > glyphs) {
        summary += "; symbols left over: \"" + std::string(leftOver) + "\"";
    } else if (glyphs > symbols) {
        summary += "; " + counted(glyphs - symbols, "glyph", "glyphs") + " without a symbol";
    }
    return summary;
}

}  // namespace tessivane
