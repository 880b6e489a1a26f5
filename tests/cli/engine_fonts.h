// Small fonts in the shapes real engine fonts have, each with what `inspect` must say of it: the
// glyph cuts the engine uses and the findings it must give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/font_bytes.h"

namespace tessivane::testing {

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
         {{'A', 0, 3}, {'B', 3, 3}, {'A', 6, 3}},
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

}  // namespace tessivane::testing
