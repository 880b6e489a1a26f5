// FntV2Writer: an FNT v2 font (NAME.def beside NAME.sff) from the picture and its glyphs, symbols
// being Unicode characters. Builds both files in memory; writing them is the caller's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/font_properties.h"
#include "fontgen/glyph_entry.h"
#include "image/raster_image.h"

namespace tessivane {

// The engines key sprites by a signed 16-bit number.
inline constexpr char32_t kMaxFntV2Symbol = 0x7FFF;

struct FntV2Symbols {
    std::vector<char32_t> codes;
    std::string error;                  // why the symbols cannot make a v2 font
    std::vector<std::string> warnings;  // symbols the engines' text never reaches
    bool ok() const { return error.empty(); }
};

// The symbols box or file as UTF-8, one code point a glyph, checked for v2.
FntV2Symbols readFntV2Symbols(std::string_view utf8);

// For a true-colour picture whose Colors asks for palette banks: that the font has none.
std::optional<std::string> fntV2BankWarning(const RasterImage& picture,
                                            std::optional<std::int32_t> colors);

struct FntV2Files {
    std::string def;                // the .def text
    std::vector<std::uint8_t> sff;  // the .sff file
    std::vector<std::string> warnings;
    std::string error;  // nothing built when set
    bool ok() const { return error.empty(); }
};

class FntV2Writer {
  public:
    // The two files of a font at `defPath`: the .def itself, then the .sff beside it, named as
    // the .def names it (its name with ".sff" in place of its extension).
    static std::vector<std::string> outputFiles(const std::string& defPath);
    // The font's name as the .def gives it: the file name without folder and extension.
    static std::string fontName(const std::string& defPath);

    // `name` is the font's name without folder or extension: the .def names NAME.sff.
    static std::string buildDef(const FontProperties& properties, std::string_view name);

    // Glyph i carries symbol i; the x and width of each entry are used, its one-byte symbol
    // not. An indexed picture gives 8-bit sprites, one palette a bank; any other true-colour
    // PNG sprites. Repeated symbols keep the last glyph, as the v1 font draws them.
    static FntV2Files build(const RasterImage& picture, std::span<const GlyphEntry> glyphs,
                            std::string_view symbolsUtf8, const FontProperties& properties,
                            std::string_view name);
};

}  // namespace tessivane
