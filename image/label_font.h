// The program's own small bitmap font: 5 x 7 pixel glyphs of printable ASCII, for the labels
// Tessivane draws into pictures it makes (the specimen sheet, the artwork), so that none of them
// depends on a font installed on the machine.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tessivane {

inline constexpr int kLabelGlyphWidth = 5;
inline constexpr int kLabelGlyphHeight = 7;
// A glyph's advance: its width and one column of space.
inline constexpr int kLabelAdvance = kLabelGlyphWidth + 1;

// Row by row from the top, bit 4 the leftmost pixel.
using LabelGlyph = std::array<std::uint8_t, kLabelGlyphHeight>;

// The glyph of a printable ASCII character (0x20 to 0x7E); "?" for anything else.
const LabelGlyph& labelGlyph(char c);

// Whether `c` has a glyph of its own.
inline bool hasLabelGlyph(char c) {
    return c >= 0x20 && c <= 0x7E;
}

// Calls `pixel(x, y)` for every set pixel of `text` drawn from (x, y), its top-left corner, with
// each font pixel `scale` x `scale` pixels large, glyph after glyph at kLabelAdvance x scale.
template <typename SetPixel>
void drawLabel(std::string_view text, int x, int y, int scale, SetPixel&& pixel) {
    for (const char c : text) {
        const LabelGlyph& glyph = labelGlyph(c);
        for (int row = 0; row < kLabelGlyphHeight; ++row) {
            for (int col = 0; col < kLabelGlyphWidth; ++col) {
                if (!((glyph[row] >> (kLabelGlyphWidth - 1 - col)) & 1)) continue;
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx)
                        pixel(x + col * scale + dx, y + row * scale + dy);
                }
            }
        }
        x += kLabelAdvance * scale;
    }
}

// How wide `text` is drawn at `scale`, without the space after its last glyph.
inline int labelWidth(std::string_view text, int scale) {
    return text.empty() ? 0 : (static_cast<int>(text.size()) * kLabelAdvance - 1) * scale;
}

}  // namespace tessivane
