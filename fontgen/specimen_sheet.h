// The specimen sheet: every glyph of a font in a grid, drawn as the engine draws it, with its
// symbol and code under it and the glyphs that have findings framed in red, for people who would
// rather look at a font than read its report.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v1/fnt_reader.h"
#include "image/png_codec.h"

namespace tessivane {

class EngineFontV2;

// One glyph of the sheet.
struct SheetCell {
    std::string symbol;         // the first line under it, printable ASCII ("A", "U+00E9")
    std::string code;           // the second line ("0x41")
    std::vector<int> findings;  // the numbers of the report's findings about it: framed in red
    // The glyph in each palette bank, one row of the grid a bank; may be 0 pixels wide.
    std::vector<RgbaPixels> banks;
};

struct SheetOptions {
    int scale = 1;     // whole-pixel enlargement of the glyphs, 1 to kMaxSheetScale
    int columns = 16;  // glyphs a row
};

inline constexpr int kMaxSheetScale = 16;
// A sheet is refused beyond this many pixels rather than taking gigabytes.
inline constexpr std::int64_t kMaxSheetPixels = std::int64_t{64} << 20;

struct SheetImage {
    RgbaPixels image;
    std::string error;  // why there is no sheet; empty when there is one
};

// The sheet of `cells`: for each bank a title line ("BANK 0") and the cells in rows of
// `columns`, each cell the glyph over a checkerboard (so light and dark glyphs both show and
// transparent pixels look transparent), its two label lines under it, and the finding numbers in
// red under a red frame when it has any.
SheetImage drawSpecimenSheet(std::span<const SheetCell> cells, const SheetOptions& options = {});

// The cells of an FNT v1 font: every glyph the engine keeps, in map order, cut from its picture as
// the engine cuts it, in every bank. `findingsByLine` gives the finding numbers that name a map
// line (by its line in the text block).
std::vector<SheetCell> fntSheetCells(
    const EngineFont& font, const std::map<std::uint64_t, std::vector<int>>& findingsByLine = {});

// The finding numbers (from 1, as inspect prints them) that name each [Map] line, for
// fntSheetCells.
std::map<std::uint64_t, std::vector<int>> findingsByMapLine(std::span<const FntFinding> findings);

// The cells of an FNT v2 font: every code of its glyphs, lowest first, each drawn in every bank
// (palette banks, or the sprite groups of BankType = sprite) as the engine draws that character
// alone; a code no text can reach (below 0, a surrogate) shows its cell with nothing drawn.
// `findingsByCode` gives the finding numbers that name a code.
std::vector<SheetCell> v2SheetCells(
    const EngineFontV2& font, const std::map<std::int32_t, std::vector<int>>& findingsByCode = {});

// The finding numbers that name each sprite code, for v2SheetCells: the sprites of group 0, or of
// every group when `everyGroup` (BankType = sprite, where each group is a bank of the same codes).
std::map<std::int32_t, std::vector<int>> findingsBySpriteCode(std::span<const FntFinding> findings,
                                                              bool everyGroup);

// "A" for a printable ASCII symbol, "U+00E9" for any other code point.
std::string sheetSymbolLabel(char32_t codePoint);

}  // namespace tessivane
