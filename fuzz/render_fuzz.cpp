// `render` with hostile fonts: the input's first byte is the length of the text to draw, then the
// text, a byte of options (bank, scale, grid), then the font file. Whatever the font, the drawing
// stays inside the picture and the image: as high as the picture times the scale, every pixel
// transparent or opaque in a colour of the chosen bank, and the enlarged image exactly the
// drawing at scale 1 with every pixel repeated.
#include <algorithm>
#include <string>

#include "fontgen/engine_render.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "fuzz_support.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t textSize = std::min<std::size_t>(data[0] % 64, size - 2);
    const std::string text(reinterpret_cast<const char*>(data) + 1, textSize);
    const std::uint8_t flags = data[1 + textSize];
    const auto font = bytes(data + 2 + textSize, size - 2 - textSize);
    // Each drawn pixel is checked several times over, at two scales: a tall picture would take
    // the target seconds an input, though render itself takes microseconds.
    if (claimsLargePicture(font, std::uint64_t{1} << 18)) return 0;
    const EngineFontLoad load = loadEngineFont(font);
    require(load.font || !load.error.empty(), "no font and no reason");
    if (!load.font) return 0;
    const EngineFont& f = *load.font;

    RenderOptions options;
    options.bank = (flags & 7) % std::max(1, f.bankCount());
    options.honourType = (flags & 8) != 0;
    const RenderedText once = renderText(f, text, options);
    require(once.image || !once.error.empty(), "no image and no reason");
    if (!once.image) return 0;
    const RgbaPixels& a = *once.image;
    require(a.height == f.picture().height, "an image not as high as the picture");
    require(a.rgba.size() == std::size_t(a.width) * std::size_t(a.height) * 4,
            "an image of the wrong size");
    const auto bank = paletteBank(f.picture().palette, f.text().def.colors, options.bank);
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        const std::uint8_t alpha = a.rgba[i + 3];
        require(alpha == 0 || alpha == 255, "a pixel neither transparent nor opaque");
        if (alpha == 0) {
            require(!a.rgba[i] && !a.rgba[i + 1] && !a.rgba[i + 2], "colour under transparency");
            continue;
        }
        const bool inBank = std::any_of(bank.begin() + 1, bank.end(), [&](const Rgb& c) {
            return c.red == a.rgba[i] && c.green == a.rgba[i + 1] && c.blue == a.rgba[i + 2];
        });
        require(inBank, "a colour that is not the bank's");
    }

    options.scale = 2 + (flags >> 4) % 3;
    const RenderedText scaled = renderText(f, text, options);
    if (!scaled.image) {
        require(!scaled.error.empty(), "no enlarged image and no reason");
        return 0;
    }
    const RgbaPixels& b = *scaled.image;
    require(b.width == a.width * options.scale && b.height == a.height * options.scale,
            "an enlarged image of the wrong size");
    for (std::int32_t y = 0; y < b.height; ++y)
        for (std::int32_t x = 0; x < b.width; ++x)
            for (int k = 0; k < 4; ++k)
                require(
                    b.rgba[(std::size_t(y) * b.width + x) * 4 + k] ==
                        a.rgba[(std::size_t(y / options.scale) * a.width + x / options.scale) * 4 +
                               k],
                    "the enlarged image is not the drawing with its pixels repeated");
    return 0;
}
