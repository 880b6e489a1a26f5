// Turning a font back into what made it: a strip picture of its glyphs, its symbols and its [Def]
// values, so that a modder can change a glyph, a spacing or a colour and generate the font again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/font_properties.h"
#include "image/raster_image.h"

namespace tessivane {

struct ExtractedFont {
    // An 8-bit strip as high as the font's picture: every glyph of the map, in map order, each
    // followed by one column of the split colour. The palette is the font's, but for the one
    // entry that holds the split colour, which no glyph and no palette bank uses.
    RasterImage strip;
    std::string symbols;  // the map's symbol bytes, one per glyph, in strip order
    SplitColor splitColor = 0;
    std::uint8_t splitIndex = 0;
    FontProperties properties;       // the [Def] values as the engine reads them
    std::vector<std::string> notes;  // what the font made again does otherwise than this one
};

struct FontExtraction {
    std::optional<ExtractedFont> font;
    std::string error;  // why the font cannot be made again from a strip, when there is none
};

// Each glyph is cut where the engine cuts it, with a Type = Fixed font on its grid as the readers
// that honour the type place it; columns beyond the picture become transparent ones. Fails for
// what a strip and its symbols cannot hold: a symbol beyond one byte or a line break, a glyph
// no column wide, a strip too wide for a picture, a palette with no entry left for the split
// colour.
FontExtraction extractFont(const EngineFont& font);

// The font file at `path` read, loaded as the engine loads it, and extracted; the error names the
// file: "PATH: no such file", "PATH: the engine cannot load this font: ...", "PATH: the symbol
// 0x263A on text line 9 is beyond one byte; ...".
FontExtraction extractFontFile(const std::string& path);

// Where the window puts the strip of the font at `fontPath`: "NAME-strip.pcx" beside it, or
// "NAME-strip-2.pcx" and so on when that name is taken, so that no file is ever replaced. Empty
// when a hundred names are taken.
std::string freeStripPath(const std::string& fontPath);
// The same names, but one that already holds exactly `strip` as a regular file is taken again
// (opening the same font twice leaves one strip); otherwise freeStripPath. `reused` tells which.
std::string stripPathFor(const std::string& fontPath, std::span<const std::uint8_t> strip,
                         bool* reused = nullptr);

// The symbols as text that generate takes back to the same bytes: UTF-8 in windows-1252, or in
// ISO-8859-1 when windows-1252 leaves one of the bytes undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
struct SymbolsText {
    std::string utf8;
    std::string codePage;
};
SymbolsText symbolsText(std::string_view bytes);

// The arguments of `generate` that make the font again from the strip saved at `imagePath`, into
// `outputPath`: "generate", "--image", PATH, "--symbols", TEXT (or "--symbols-file", FILE when
// `symbolsFile` is not empty), "--split-color", "#RRGGBB", the [Def] values, "--codepage" when
// the symbols need one other than the default, and "--output", PATH last.
std::vector<std::string> generateArguments(const ExtractedFont& font, const std::string& imagePath,
                                           const std::string& outputPath,
                                           const std::string& symbolsFile = {});

// The same from the parts of a strip: symbols of an empty code page (those of an FNT v2 font)
// name none.
std::vector<std::string> generateArguments(const FontProperties& properties, SplitColor splitColor,
                                           const SymbolsText& symbols, const std::string& imagePath,
                                           const std::string& outputPath,
                                           const std::string& symbolsFile = {});

// "#RRGGBB".
std::string colorHex(SplitColor color);

}  // namespace tessivane
