// Small fonts in the shapes real engine fonts have, each with what `inspect` must say of it: the
// glyph cuts the engine uses and the findings it must give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/font_bytes.h"

namespace tessivane::test {

struct ExpectedCut {
    std::int32_t code;
    std::int64_t x;
    std::int64_t width;
    friend bool operator==(const ExpectedCut&, const ExpectedCut&) = default;
};

struct EngineFontCase {
    std::string file;
    FontBytes bytes;
    bool readable = true;
    std::vector<ExpectedCut> cuts;
    std::vector<std::string> findings;  // parts of findings that must be there
    std::size_t findingCount = 0;       // how many findings there are in all
};

// A picture whose pixel (x, y) is 1 + x % 4, every byte a literal of the run-length code.
inline FontBytes stripePicture(std::uint16_t width, std::uint16_t height) {
    FontBytes data;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) data.push_back(static_cast<std::uint8_t>(1 + x % 4));
    return pcxBlock(PcxBlock().size(width, height).data(data));
}

// The font the render test draws with; fixtures/render_bank0.png and render_bank1.png are drawn
// by hand from it. Size 3,4 (a space is 3 wide), Spacing 1, Colors 16: fifteen banks, bank 1
// putting entries 224 to 239 in place of 240 to 255. The 8 x 4 picture, F for index 255 (red;
// blue in bank 1), E for 254 (green; yellow in bank 1), 1 for index 1, . for 0 (transparent):
//   .F.EE111
//   F.FE.111
//   FFFEE111
//   F.FEE111
// A is columns 0 to 2, B 3 and 4; columns 5 to 7 belong to no symbol.
inline FontBytes renderTestFont() {
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        std::uint8_t rgb[3] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7};
        if (i == 255) rgb[0] = 255, rgb[1] = 0, rgb[2] = 0;
        if (i == 254) rgb[0] = 0, rgb[1] = 160, rgb[2] = 0;
        if (i == 239) rgb[0] = 0, rgb[1] = 0, rgb[2] = 255;
        if (i == 238) rgb[0] = 255, rgb[1] = 200, rgb[2] = 0;
        palette.insert(palette.end(), rgb, rgb + 3);
    }
    const std::uint8_t F = 255, E = 254;
    // Literal bytes need a count of 1 in front when they are 0xC0 or more.
    auto literal = [](std::initializer_list<std::uint8_t> pixels) {
        FontBytes out;
        for (const std::uint8_t p : pixels) {
            if (p >= 0xC0) out.push_back(0xC1);
            out.push_back(p);
        }
        return out;
    };
    FontBytes data;
    for (const FontBytes& row :
         {literal({0, F, 0, E, E, 1, 1, 1}), literal({F, 0, F, E, 0, 1, 1, 1}),
          literal({F, F, F, E, E, 1, 1, 1}), literal({F, 0, F, E, E, 1, 1, 1})})
        data.insert(data.end(), row.begin(), row.end());
    return fontFile(pcxBlock(PcxBlock().size(8, 4).data(data).colors(palette)),
                    "[Def]\nSize = 3,4\nSpacing = 1,0\nColors = 16\nOffset = 5,5\n[Map]\n"
                    "A 0 3\nB 3 2\n");
}

inline std::vector<EngineFontCase> engineShapedFonts() {
    std::vector<EngineFontCase> cases;

    // As f-6x8f.fnt of the engine's history: every line "X 0 0" on a 6-pixel grid, whose last
    // cell runs one column past the picture.
    std::string fixedText = "[Def]\nSize = 6,8\nSpacing = 0,0\nColors = 255\nType = Fixed\n[Map]\n";
    std::vector<ExpectedCut> fixedCuts;
    for (int i = 0; i < 10; ++i) {
        fixedText += std::string(1, static_cast<char>('0' + i)) + " 0 0\n";
        fixedCuts.push_back({'0' + i, 6 * i, 6});
    }
    cases.push_back({"fixed_zero_widths.fnt",
                     fontFile(stripePicture(59, 8), fixedText),
                     true,
                     fixedCuts,
                     {"text lines 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 give a width of 0 in a "
                      "fixed-width font",
                      "Ikemen GO takes these numbers literally and draws nothing",
                      "text line 16: map entry \"9\" (0x39) (columns 54 to 59) runs past the "
                      "picture's width of 59"},
                     2});

    cases.push_back(
        {"fixed_with_gaps.fnt",
         fontFile(stripePicture(36, 8),
                  "; a fixed font with a gap\r\n[Def]\r\nSize = 6,8\r\nColors = 255\r\n"
                  "Type = Fixed\r\n\r\n[Map]\r\nA\r\nB\r\n\r\n; the digits\r\n0\r\n1\r\n"),
         true,
         {{'A', 0, 6}, {'B', 6, 6}, {'0', 24, 6}, {'1', 30, 6}},
         {},
         0});

    cases.push_back({"variable_missing_numbers.fnt",
                     fontFile(stripePicture(24, 8),
                              "[Def]\nSize = 4,8\nColors = 255\nType = Variable\n[Map]\n"
                              "A 0 3\nB\nC 9\nD 13 2\n\nE\n"),
                     true,
                     {{'A', 0, 3}, {'B', 3, 4}, {'C', 9, 4}, {'D', 13, 2}, {'E', 19, 4}},
                     {"text line 11: map entry \"E\" (0x45) has no position and follows 1 blank "
                      "or comment line inside [Map]"},
                     1});

    cases.push_back({"hex_symbols.fnt",
                     fontFile(stripePicture(9, 8),
                              "[Def]\nSize = 3,8\nColors = 255\n[Map]\n0X41 0 3\n0x5 3 3\n"
                              "0x20ac 6 3\n"),
                     true,
                     {{'A', 0, 3}, {5, 3, 3}, {0x20AC, 6, 3}},
                     {"symbol \"0x20ac\" is above 0xFF; Ikemen GO draws it for the character "
                      "U+20AC"},
                     1});

    cases.push_back(
        {"duplicate_symbol.fnt",
         fontFile(stripePicture(9, 8),
                  "[Def]\nSize = 3,8\nColors = 255\n[Map]\nA 0 3\nB 3 3\nA 6 3\n"),
         true,
         {{'B', 3, 3}, {'A', 6, 3}},
         {"symbol \"A\" (0x41) is mapped 2 times (text lines 5, 7); Ikemen GO uses text line 7"},
         1});

    // Packed by an encoder that lets a run go on into the next line: 7 ones fill row 0 and two
    // pixels of row 1 here, where the engine drops the two and reads everything after too early.
    const FontBytes crossing =
        pcxBlock(PcxBlock().size(5, 3).data({0xC7, 1, 2, 2, 2, 3, 3, 3, 3, 3}));
    cases.push_back({"runs_cross_line_ends.fnt",
                     fontFile(crossing, "[Def]\nSize = 5,3\nColors = 255\n[Map]\nA 0 5\n"),
                     false,
                     {{'A', 0, 5}},
                     {"the engine draws 6 of 15 pixels differently: runs cross line ends"},
                     1});

    FontBytes bmp = {'B', 'M'};
    bmp.resize(200, 0);
    cases.push_back({"bmp_picture.fnt",
                     fontFile(bmp, "[Def]\nSize = 5,3\nColors = 255\n[Map]\nA 0 5\n"),
                     false,
                     {{'A', 0, 5}},
                     {"the picture block is a BMP file; engines read only PCX"},
                     1});
    return cases;
}

}  // namespace tessivane::test
