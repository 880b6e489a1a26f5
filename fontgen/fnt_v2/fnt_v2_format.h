// FntV2Format: the FNT v2 font of two files, NAME.def (its [Def]) beside NAME.sff (a sprite per
// glyph, numbered by the symbol's Unicode code point).
#pragma once

#include "fontgen/font_format.h"

namespace tessivane {

class FntV2Format final : public FontFormat {
  public:
    std::string_view name() const override { return "FNT v2"; }
    // NAME.def, then NAME.sff beside it.
    std::vector<std::string> outputFiles(const std::string& outputPath) const override;
    // UTF-8, a code point a symbol; the code page does not apply.
    FontSymbols encodeSymbols(std::string_view typed, std::string_view codePage) const override;
    bool unicodeSymbols() const override { return true; }
    // The sprites are cut from content.picture; the picture file itself is not carried.
    FontFiles buildFiles(const FontContent& content) const override;
    std::vector<std::string> pictureWarnings(const RasterImage& picture,
                                             const FontProperties& properties) const override;
    // The .def's bytes, then the sprite file's.
    FontLoad load(std::span<const std::vector<std::uint8_t>> files) const override;
    // The .def at `path` and the sprite file it names, found where the engine looks.
    FontLoad loadFile(const std::string& path) const override;
};

const FntV2Format& fntV2Format();

// A symbol for messages: "\"é\" (U+00E9)", or "(U+0007)" for a control character.
std::string fntV2SymbolName(char32_t symbol);

}  // namespace tessivane
