#include "fontgen/glyph_scan.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessivane {
namespace {

// For palette pictures: which indices have the split colour. Two entries of the same colour both
// count; an index the palette does not hold is black, as an unset entry is.
std::array<bool, 256> splitIndices(const RasterImage& image, SplitColor splitColor) {
    std::array<bool, 256> split{};
    const auto& palette = image.palette();
    for (std::size_t i = 0; i < split.size(); ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        split[i] = makeSplitColor(c.red, c.green, c.blue) == splitColor;
    }
    return split;
}

// Marks every column that is a separator. A column stops being examined at its first pixel that
// differs; walking rows with a shrinking list of still-possible columns keeps the reads in memory
// order while reading no pixel the column-by-column walk would not.
template <typename IsSplit>
std::vector<std::uint8_t> separatorColumns(const RasterImage& image, IsSplit isSplit) {
    const std::int32_t width = image.width();
    // Row 0 decides most columns; only the ones it leaves open go on the list.
    std::vector<std::int32_t> candidates(static_cast<std::size_t>(width));
    std::size_t kept = 0;
    const std::uint8_t* top = image.row(0);
    for (std::int32_t x = 0; x < width; ++x) {
        candidates[kept] = x;
        kept += isSplit(top, x) ? 1 : 0;
    }
    candidates.resize(kept);
    for (std::int32_t y = 1; y < image.height() && !candidates.empty(); ++y) {
        const std::uint8_t* row = image.row(y);
        kept = 0;
        for (const std::int32_t x : candidates) {
            candidates[kept] = x;
            kept += isSplit(row, x) ? 1 : 0;
        }
        candidates.resize(kept);
    }
    std::vector<std::uint8_t> separator(static_cast<std::size_t>(width), 0);
    for (const std::int32_t x : candidates) separator[static_cast<std::size_t>(x)] = 1;
    return separator;
}

std::vector<std::uint8_t> classifyColumns(const RasterImage& image, SplitColor splitColor) {
    switch (image.pixelFormat()) {
        case PixelFormat::indexed1: {
            const auto split = splitIndices(image, splitColor);
            return separatorColumns(image, [&](const std::uint8_t* row, std::int32_t x) {
                return split[(row[x >> 3] >> (7 - (x & 7))) & 1];
            });
        }
        case PixelFormat::indexed4: {
            const auto split = splitIndices(image, splitColor);
            return separatorColumns(image, [&](const std::uint8_t* row, std::int32_t x) {
                return split[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
            });
        }
        case PixelFormat::indexed8: {
            const auto split = splitIndices(image, splitColor);
            return separatorColumns(
                image, [&](const std::uint8_t* row, std::int32_t x) { return split[row[x]]; });
        }
        case PixelFormat::rgb24:
        case PixelFormat::screen:
        case PixelFormat::rgba32: {
            const std::size_t step = image.pixelFormat() == PixelFormat::rgb24 ? 3 : 4;
            const std::uint8_t blue = blueOf(splitColor), green = greenOf(splitColor),
                               red = redOf(splitColor);
            return separatorColumns(image, [&](const std::uint8_t* row, std::int32_t x) {
                const std::uint8_t* p = row + step * static_cast<std::size_t>(x);
                return p[0] == blue && p[1] == green && p[2] == red;
            });
        }
    }
    return std::vector<std::uint8_t>(static_cast<std::size_t>(image.width()), 0);
}

}  // namespace

std::vector<GlyphEntry> scanGlyphs(const RasterImage& image, std::string_view symbols,
                                   SplitColor splitColor) {
    std::vector<GlyphEntry> entries;
    if (image.empty() || symbols.empty()) return entries;
    const std::vector<std::uint8_t> separator = classifyColumns(image, splitColor);

    // Glyph g runs from its first content column to the next separator (or the right edge); once
    // every symbol is handed out the remaining glyphs would give nothing.
    const std::uint8_t* const begin = separator.data();
    const std::uint8_t* const end = begin + separator.size();
    const std::uint8_t* at = begin;
    while (at < end && entries.size() < symbols.size()) {
        const auto* first = static_cast<const std::uint8_t*>(std::memchr(at, 0, end - at));
        if (first == nullptr) break;
        const auto* stop = static_cast<const std::uint8_t*>(std::memchr(first, 1, end - first));
        if (stop == nullptr) stop = end;
        entries.push_back({static_cast<std::uint8_t>(symbols[entries.size()]),
                           static_cast<std::int32_t>(first - begin),
                           static_cast<std::int32_t>(stop - first)});
        at = stop;
    }
    return entries;
}

std::vector<GlyphSpan> findGlyphs(const RasterImage& image, SplitColor splitColor) {
    std::vector<GlyphSpan> spans;
    if (image.empty()) return spans;
    const std::vector<std::uint8_t> separator = classifyColumns(image, splitColor);
    const std::uint8_t* const begin = separator.data();
    const std::uint8_t* const end = begin + separator.size();
    for (const std::uint8_t* at = begin; at < end;) {
        const auto* first = static_cast<const std::uint8_t*>(std::memchr(at, 0, end - at));
        if (first == nullptr) break;
        const auto* stop = static_cast<const std::uint8_t*>(std::memchr(first, 1, end - first));
        if (stop == nullptr) stop = end;
        spans.push_back(
            {static_cast<std::int32_t>(first - begin), static_cast<std::int32_t>(stop - first)});
        at = stop;
    }
    return spans;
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
