/*
 * Judges a strip's glyph cut before a font is made, on three independent points: symbols paired
 * with several glyphs, glyphs far wider than the median, and columns that almost match the split
 * colour. Symbols pair with glyphs by position, so both lists must be in strip order. The
 * byte-string overloads widen their input and pass it to the code point versions, which hold the
 * logic. The picture check works row by row, narrowing a list of candidate columns and judging the
 * survivors at the end. No state is kept between calls.
 */
#include "fontgen/glyph_findings.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <numeric>

namespace tessivane {

namespace {

// A JPEG's blocks move a colour by a few steps, and by tens next to a glyph's edge, where the
// colour is shared with its neighbours; a column moved further than that is of another colour.
constexpr int kCloseSteps = 40;
constexpr int kNearSteps = 96;

// The largest difference on one channel, not a sum: a colour off by 40 on all three channels is
// still at distance 40.
int distance(SplitColor a, SplitColor b) {
    return std::max({std::abs(int{redOf(a)} - int{redOf(b)}),
                     std::abs(int{greenOf(a)} - int{greenOf(b)}),
                     std::abs(int{blueOf(a)} - int{blueOf(b)})});
}

}  // namespace

std::vector<RepeatedSymbol> repeatedSymbols(std::string_view symbols, std::size_t glyphs) {
    // The widened string is a temporary that lives until the call returns; the result holds
    // copies, so nothing points into it.
    return repeatedSymbols(bytesAsSymbols(symbols), glyphs);
}

std::vector<RepeatedSymbol> repeatedSymbols(std::u32string_view symbols, std::size_t glyphs) {
    std::map<char32_t, RepeatedSymbol> paired;
    // Symbols past the last glyph are ignored: "ABA" with three glyphs reports A with first 1 and
    // 3 and last 3, but with two glyphs reports nothing.
    for (std::size_t g = 0; g < std::min(glyphs, symbols.size()); ++g) {
        const char32_t symbol = symbols[g];
        RepeatedSymbol& of = paired[symbol];
        of.symbol = symbol;
        if (of.first.size() < 10) of.first.push_back(g + 1);
        ++of.count;
        of.last = g + 1;
    }
    std::vector<RepeatedSymbol> repeated;
    // The map iterates by symbol value, which gives the result its promised order.
    for (auto& [symbol, of] : paired)
        if (of.count > 1) repeated.push_back(std::move(of));
    return repeated;
}

std::optional<std::string> wideGlyphWarning(const std::vector<GlyphSpan>& glyphs,
                                            std::string_view symbols) {
    return wideGlyphWarning(glyphs, bytesAsSymbols(symbols));
}

std::optional<std::string> wideGlyphWarning(const std::vector<GlyphSpan>& glyphs,
                                            std::u32string_view symbols) {
    // A glyph without a symbol is not a space, so it still counts towards the median.
    auto isSpace = [&](std::size_t g) { return g < symbols.size() && symbols[g] == ' '; };
    std::vector<std::int32_t> widths;
    for (std::size_t g = 0; g < glyphs.size(); ++g)
        if (!isSpace(g)) widths.push_back(glyphs[g].width);
    if (widths.size() < 3) return std::nullopt;
    // With an even number of widths this is the upper of the two middle ones: 8, 8, 9, 17 gives 9.
    const auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), middle, widths.end());
    const std::int64_t most = *middle;

    std::vector<std::size_t> wide;
    std::size_t count = 0;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        const std::int64_t w = glyphs[g].width;
        // Both limits must be met. With a median of 8 the ratio asks for 15.2, so 16 is wide; with
        // a median of 2 a width of 4 passes the ratio but not the 3 extra pixels.
        if (isSpace(g) || w < most + 3 || static_cast<double>(w) < kWideGlyphRatio * most) continue;
        if (wide.size() < 5) wide.push_back(g);
        ++count;
    }
    if (count == 0) return std::nullopt;
    auto one = [&](std::size_t g) {
        return "glyph " + std::to_string(g + 1) + ", at column " + std::to_string(glyphs[g].x) +
               ", " + std::to_string(glyphs[g].width) + " pixels wide";
    };
    std::string text;
    if (count == 1) {
        text = one(wide.front()) + ", is much wider than most (" + std::to_string(most) + ")";
    } else {
        text = std::to_string(count) + " glyphs are much wider than most (" + std::to_string(most) +
               " pixels): ";
        for (std::size_t i = 0; i < wide.size(); ++i) text += (i ? "; " : "") + one(wide[i]);
        if (count > wide.size()) text += "; and " + std::to_string(count - wide.size()) + " more";
    }
    return text + ": two glyphs touching? A column of the split colour between them parts them";
}

bool splitColorNearlyFillsColumn(const RasterImage& image, SplitColor splitColor) {
    if (image.empty()) return false;
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    // The columns still near the colour in every row so far, left to right; of each, whether it
    // is still all of the colour and how many of its pixels are close to it.
    std::vector<std::int32_t> columns(static_cast<std::size_t>(width));
    std::iota(columns.begin(), columns.end(), 0);
    std::vector<std::uint8_t> exact(static_cast<std::size_t>(width), 1);
    std::vector<std::int32_t> close(static_cast<std::size_t>(width), 0);
    // Indexed pictures: each palette entry's distance, once.
    std::array<int, 256> indexDistance{};
    const auto& palette = image.palette();
    for (std::size_t i = 0; i < indexDistance.size(); ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        indexDistance[i] = distance(makeSplitColor(c.red, c.green, c.blue), splitColor);
    }
    const std::uint8_t red = redOf(splitColor), green = greenOf(splitColor),
                       blue = blueOf(splitColor);
    auto direct = [&](const std::uint8_t* p) {
        return std::max(
            {std::abs(int{p[2]} - red), std::abs(int{p[1]} - green), std::abs(int{p[0]} - blue)});
    };
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = image.row(y);
        std::size_t kept = 0;
        auto keepNear = [&](auto distanceAt) {
            // The list is compacted in place while it is read: kept never passes the read
            // position, so no unread column is overwritten, and the order stays left to right.
            for (const std::int32_t x : columns) {
                const int d = distanceAt(x);
                if (d > kNearSteps) continue;
                const auto i = static_cast<std::size_t>(x);
                exact[i] &= d == 0 ? 1 : 0;
                close[i] += d <= kCloseSteps ? 1 : 0;
                columns[kept++] = x;
            }
        };
        switch (image.pixelFormat()) {
            case PixelFormat::indexed1:
                keepNear([&](std::int32_t x) {
                    // The leftmost pixel is in the highest bit: x = 10 reads byte 1 shifted right
                    // by 5.
                    return indexDistance[(row[x >> 3] >> (7 - (x & 7))) & 1];
                });
                break;
            case PixelFormat::indexed4:
                keepNear([&](std::int32_t x) {
                    return indexDistance[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                });
                break;
            case PixelFormat::indexed8:
                keepNear([&](std::int32_t x) { return indexDistance[row[x]]; });
                break;
            case PixelFormat::rgb24:
                keepNear([&](std::int32_t x) { return direct(row + 3 * std::size_t(x)); });
                break;
            case PixelFormat::screen:
            case PixelFormat::rgba32:
                keepNear([&](std::int32_t x) { return direct(row + 4 * std::size_t(x)); });
                break;
        }
        columns.resize(kept);
        if (columns.empty()) return false;
    }
    bool nearly = false;
    for (const std::int32_t x : columns) {
        const auto i = static_cast<std::size_t>(x);
        // One column wholly of the split colour settles the answer as false, even after a nearly
        // matching one was found.
        if (exact[i]) return false;
        // Most of the column close, its edges near: a colour JPEG has moved.
        nearly |= 4 * std::int64_t{close[i]} >= 3 * std::int64_t{height};
    }
    return nearly;
}

}  // namespace tessivane
