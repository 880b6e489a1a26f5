#include "fontgen/glyph_scan.h"

#include <array>
#include <cstddef>
#include <cstdint>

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
std::vector<bool> separatorColumns(const RasterImage& image, IsSplit isSplit) {
    const std::int32_t width = image.width();
    std::vector<std::int32_t> candidates(static_cast<std::size_t>(width));
    for (std::int32_t x = 0; x < width; ++x) candidates[static_cast<std::size_t>(x)] = x;
    for (std::int32_t y = 0; y < image.height() && !candidates.empty(); ++y) {
        const std::uint8_t* row = image.row(y);
        std::size_t kept = 0;
        for (const std::int32_t x : candidates) {
            if (isSplit(row, x)) candidates[kept++] = x;
        }
        candidates.resize(kept);
    }
    std::vector<bool> separator(static_cast<std::size_t>(width), false);
    for (const std::int32_t x : candidates) separator[static_cast<std::size_t>(x)] = true;
    return separator;
}

std::vector<bool> classifyColumns(const RasterImage& image, SplitColor splitColor) {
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
        case PixelFormat::screen: {
            const std::size_t step = image.pixelFormat() == PixelFormat::rgb24 ? 3 : 4;
            const std::uint8_t blue = blueOf(splitColor), green = greenOf(splitColor),
                               red = redOf(splitColor);
            return separatorColumns(image, [&](const std::uint8_t* row, std::int32_t x) {
                const std::uint8_t* p = row + step * static_cast<std::size_t>(x);
                return p[0] == blue && p[1] == green && p[2] == red;
            });
        }
    }
    return std::vector<bool>(static_cast<std::size_t>(image.width()), false);
}

}  // namespace

std::vector<GlyphEntry> scanGlyphs(const RasterImage& image, std::string_view symbols,
                                   SplitColor splitColor) {
    std::vector<GlyphEntry> entries;
    if (image.empty() || symbols.empty()) return entries;
    const std::vector<bool> separator = classifyColumns(image, splitColor);

    bool inside = false;
    std::size_t glyphIndex = 0;
    GlyphEntry open;
    for (std::int32_t x = 0; x < image.width(); ++x) {
        const bool content = !separator[static_cast<std::size_t>(x)];
        if (content && inside) {
            ++open.width;
        } else if (content && glyphIndex < symbols.size()) {
            open = {static_cast<std::uint8_t>(symbols[glyphIndex]), x, 1};
            ++glyphIndex;
            inside = true;
        } else if (!content && inside) {
            entries.push_back(open);
            inside = false;
        }
    }
    if (inside) entries.push_back(open);
    return entries;
}

}  // namespace tessivane
