// Drawing text with a font as the engine draws it, for `render` and the window's sample text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fontgen/fnt_v1/engine_model.h"
#include "image/png_codec.h"

namespace tessivane {

struct RenderOptions {
    int bank = 0;             // palette bank, 0 to the font's bank count - 1
    int scale = 1;            // whole-pixel enlargement after drawing, 1 to kMaxRenderScale
    bool honourType = false;  // draw a Type = Fixed font on its grid, not as Ikemen GO does
};

inline constexpr int kMaxRenderScale = 64;
// The largest image drawn, scale included: 64 megapixels, 256 MiB of RGBA.
inline constexpr std::uint64_t kMaxRenderPixels = std::uint64_t{64} << 20;

// Why an image of this size is not drawn (more than a picture's side, or than kMaxRenderPixels),
// for FNT v1 and v2 alike; empty when it may be.
std::string renderSizeRefusal(std::int64_t width, std::int64_t height);

struct RenderedText {
    std::optional<RgbaPixels> image;
    std::string error;  // why nothing was drawn, when there is no image
};

// `text` is UTF-8; each character is looked up by its code point, a byte that is not UTF-8 as
// U+FFFD, as the engine does. A character the map lacks is drawn as a space; when it takes several
// bytes, only its first becomes the space and each other byte a U+FFFD, drawn when the map has it
// and otherwise moving the pen by nothing. A space moves the pen on by the Size width; any other
// character draws its glyph at the pen and moves it on by the glyph's width; after every character
// the pen moves on by Spacing x as well. A font of Type = TrueType is refused, as the engine
// fails to draw it. The image is as wide
// as the pen went, less the last Spacing, and as high as the picture; palette index 0 is
// transparent, every other index opaque in the colour of the bank. Offset is not applied.
RenderedText renderText(const EngineFont& font, std::string_view text,
                        const RenderOptions& options = {});

}  // namespace tessivane
