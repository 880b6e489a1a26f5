// The way back from an FNT v2 font: a strip of its glyphs, their symbols and its [Def] values,
// from which the v2 writer makes the font again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/font_properties.h"
#include "image/raster_image.h"

namespace tessivane {

struct ExtractedFontV2 {
    // Every glyph of group 0 (the first bank's group for BankType = sprite) by code point, each
    // followed by one column of the split colour. 8-bit (indexed8, the palette of bank 0 but for
    // the split colour's entry, which no glyph uses) when every glyph is an 8-bit sprite drawn
    // through that palette; rgba32 otherwise, each pixel in the colour the engine draws it.
    RasterImage strip;
    std::string symbols;  // UTF-8, one code point per glyph, in strip order
    SplitColor splitColor = 0;
    FontProperties properties;       // the [Def] values as the engine holds them
    std::vector<std::string> notes;  // what the strip cannot keep (axes, glyphs without a picture)
};

struct FontExtractionV2 {
    std::optional<ExtractedFontV2> font;
    std::string error;
};

FontExtractionV2 extractFontV2(const EngineFontV2& font);

// The strip as a picture file: a PCX for an 8-bit strip, an RGBA PNG for a true-colour one.
struct StripFileV2 {
    std::vector<std::uint8_t> bytes;
    std::string extension;  // ".pcx" or ".png"
};
std::optional<StripFileV2> encodeStripV2(const RasterImage& strip);

// Where the strip of the font at `fontPath` goes beside it: "NAME-strip.EXT", then
// "NAME-strip-2.EXT" and so on, never a name that is taken, except that a regular file holding
// exactly `bytes` is taken again (`reused` says so): opening one font twice leaves one strip.
// Empty when a hundred names are taken.
std::string stripPathBeside(const std::string& fontPath, std::span<const std::uint8_t> bytes,
                            std::string_view extension, bool* reused = nullptr);

}  // namespace tessivane
