// GlyphEntry: one glyph of a font and where it stands in the picture.
#pragma once

#include <cstdint>

namespace tessivane {

struct GlyphEntry {
    std::uint8_t symbol = 0;  // one byte of the font's 8-bit code page
    std::int32_t x = 0;       // first column in the picture, 0 at the left edge
    std::int32_t width = 1;   // number of columns, at least 1
    friend bool operator==(const GlyphEntry&, const GlyphEntry&) = default;
};

}  // namespace tessivane
