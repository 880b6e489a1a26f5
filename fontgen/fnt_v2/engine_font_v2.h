// EngineFontV2: an FNT v2 font as the engine holds it once loaded (its glyphs by code point in
// each sprite group, its palette banks and their colour depths), and text drawn with it as the
// engine draws it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fontgen/engine_render.h"
#include "fontgen/fnt_v2/def_file.h"
#include "fontgen/fnt_v2/sff_file.h"

namespace tessivane {

struct EngineGlyphV2 {
    std::int32_t code = 0;  // the sprite number, a signed 16-bit value
    std::int16_t group = 0;
    std::size_t sprite = 0;   // its entry in the sprite file
    std::uint16_t width = 0;  // how far the pen moves on (the sprite's width)
    std::uint16_t height = 0;
    std::int16_t axisX = 0;
    std::int16_t axisY = 0;
    std::uint8_t colorDepth = 0;  // as the engine takes it: 0 for SFF 1 sprites
    // Never null; kind none: the engine draws nothing and does not move the pen. Shared by the
    // glyphs that link to one sprite.
    std::shared_ptr<const SpritePicture> picture = std::make_shared<const SpritePicture>();
    std::vector<SffColor> ownPalette;  // the palette the sprite names itself
};

// The palettes of one font's banks: a palette depth of 8 or 5 when the palette's colour count is
// 256 or 32, 0 otherwise (and for the default palette of an SFF 1 file).
struct EnginePaletteV2 {
    SffPalette colors{};
    std::uint8_t depth = 0;
    bool found = true;  // false: no palette (0,i), the engine took palette (0,0) in its place
};

class EngineFontV2 {
  public:
    EngineFontV2(FontDef def, std::vector<EnginePaletteV2> palettes,
                 std::map<std::int32_t, std::unordered_map<std::int32_t, EngineGlyphV2>> glyphs,
                 int sffMajor);

    const FontDef& def() const { return def_; }
    const std::vector<EnginePaletteV2>& palettes() const { return palettes_; }
    int sffMajor() const { return sffMajor_; }
    // The banks `render` takes: palette banks 0 to n-1, or for BankType = sprite the sprite
    // groups that hold glyphs.
    std::vector<std::int32_t> banks() const;
    // The glyph of `code` in sprite group `group` (always 0 unless BankType = sprite).
    const EngineGlyphV2* glyph(std::int32_t group, std::int32_t code) const;
    const std::map<std::int32_t, std::unordered_map<std::int32_t, EngineGlyphV2>>& groups() const {
        return glyphs_;
    }

  private:
    FontDef def_;
    std::vector<EnginePaletteV2> palettes_;
    std::map<std::int32_t, std::unordered_map<std::int32_t, EngineGlyphV2>> glyphs_;
    int sffMajor_ = 2;
};

struct EngineFontV2Load {
    std::optional<EngineFontV2> font;
    std::string error;  // why the engine stops loading it
};

// Pictures of all sprites together are held to this.
inline constexpr std::uint64_t kMaxFontV2PixelBytes = std::uint64_t{256} << 20;

// The font from its .def text and the bytes of the sprite file that names.
EngineFontV2Load loadEngineFontV2(const FontDef& def, std::span<const std::uint8_t> sff);

struct FontV2Files {
    std::string defText;
    std::optional<std::vector<std::uint8_t>> sff;
    std::string sffPath;   // the one found, or the first looked for
    std::string error;     // the .def could not be read
    std::string sffError;  // no sprite file: why
};

// The .def at `defPath` and the sprite file it names, found where the engine looks.
FontV2Files readFontV2Files(const std::string& defPath);

// The text as the engine draws it from a v2 font: each character looked up by code point in the
// bank's group, a character the font lacks made a space by its first byte (its further bytes then
// each U+FFFD), a space moving the pen by the Size width, any other glyph drawn with its axis at
// the pen and moving it by its width (nothing and 0 when the sprite has no picture), every
// character then moving it by Spacing x. 8-bit sprites take the bank's palette, or their own where
// its colour depth differs; the palette the first 8-bit glyph takes serves the whole text. Index 0
// is transparent; colours with alpha are blended premultiplied and written straight. The image is
// the pen box (the pen's travel less the last Spacing x, Size y high), grown to take in every
// sprite drawn.
RenderedText renderTextV2(const EngineFontV2& font, std::string_view text,
                          const RenderOptions& options = {});

}  // namespace tessivane
