// GlyphEntry: one glyph of a font and where it stands in the picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessivane {

struct GlyphEntry {
    // As the font's format stores it: a byte of the 8-bit code page for FNT v1, a Unicode code
    // point for FNT v2.
    char32_t symbol = 0;
    std::int32_t x = 0;      // first column in the picture, 0 at the left edge
    std::int32_t width = 1;  // number of columns, at least 1
    friend bool operator==(const GlyphEntry&, const GlyphEntry&) = default;
};

// Symbols of a byte each (a code page's) as the symbols of the glyphs.
inline std::u32string bytesAsSymbols(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (const char c : bytes) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

// Only the symbols up to the first line break count.
inline std::u32string_view firstLine(std::u32string_view symbols) {
    return symbols.substr(0, std::min(symbols.find(U'\n'), symbols.find(U'\r')));
}

}  // namespace tessivane
