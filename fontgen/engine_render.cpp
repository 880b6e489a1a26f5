#include "fontgen/engine_render.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/utf8.h"

namespace tessivane {
namespace {

// The characters of UTF-8 text as Go's range loop gives them: a byte that starts no well-formed
// sequence is U+FFFD on its own.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> out;
    while (!text.empty()) {
        const Utf8Char c = decodeUtf8(text);
        out.push_back(c ? c.codePoint : U'\uFFFD');
        text.remove_prefix(c ? c.length : 1);
    }
    return out;
}

struct Placed {
    std::int64_t pen = 0;
    GlyphCut cut;
};

}  // namespace

RenderedText renderText(const EngineFont& font, std::string_view text,
                        const RenderOptions& options) {
    RenderedText out;
    if (text.empty()) {
        out.error = "there is no text to draw";
        return out;
    }
    const int banks = font.bankCount();
    if (options.bank < 0 || options.bank >= banks) {
        out.error = "the font has " + std::to_string(banks) +
                    (banks == 1 ? " palette bank (0)" : " palette banks (0 to ") +
                    (banks == 1 ? "" : std::to_string(banks - 1) + ")") + "; bank " +
                    std::to_string(options.bank) + " is not one of them";
        return out;
    }
    if (options.scale < 1 || options.scale > kMaxRenderScale) {
        out.error = "the scale must be 1 to " + std::to_string(kMaxRenderScale);
        return out;
    }

    const EngineDef& def = font.text().def;
    std::vector<Placed> placed;
    std::int64_t pen = 0;
    for (const char32_t c : codePoints(text)) {
        const EngineMapLine* line = c == U' ' ? nullptr : font.lineFor(c);
        if (line) {
            const GlyphCut cut = glyphCut(font.text(), *line, options.honourType);
            placed.push_back({pen, cut});
            pen += cut.width;
        } else {
            pen += def.sizeWidth;
        }
        pen += def.spacingX;
    }
    const std::int64_t width = std::max<std::int64_t>(0, pen - def.spacingX);
    const EnginePicture& picture = font.picture();
    const std::int64_t height = picture.height;
    if (width == 0) {
        out.error = "the text draws nothing: the image would be 0 pixels wide";
        return out;
    }
    const std::int64_t scaledWidth = width * options.scale;
    const std::int64_t scaledHeight = height * options.scale;
    if (scaledWidth > RasterImage::kMaxSide || scaledHeight > RasterImage::kMaxSide) {
        out.error = "the image would be " + std::to_string(scaledWidth) + " x " +
                    std::to_string(scaledHeight) + " pixels, more than " +
                    std::to_string(RasterImage::kMaxSide) + " on a side";
        return out;
    }

    if (static_cast<std::uint64_t>(width * height + scaledWidth * scaledHeight) * 4 >
        RasterImage::kMaxBytes) {
        out.error = "the image would be " + std::to_string(scaledWidth) + " x " +
                    std::to_string(scaledHeight) + " pixels, more than a picture may hold";
        return out;
    }
    std::vector<std::uint8_t> drawn;
    RgbaPixels image;
    try {
        drawn.assign(static_cast<std::size_t>(width * height * 4), 0);
        image.rgba.assign(static_cast<std::size_t>(scaledWidth * scaledHeight * 4), 0);
    } catch (const std::bad_alloc&) {
        out.error = "there is not enough memory for the image";
        return out;
    }
    const std::array<Rgb, 256> palette = paletteBank(picture.palette, def.colors, options.bank);
    for (const Placed& p : placed) {
        // Columns beyond the picture, or beyond the image, draw nothing.
        const std::int64_t first = std::max<std::int64_t>(0, -p.pen);
        const std::int64_t last = std::min({p.cut.width, picture.width - p.cut.x, width - p.pen});
        for (std::int64_t y = 0; y < height; ++y) {
            for (std::int64_t col = first; col < last; ++col) {
                const std::uint8_t index = picture.index(static_cast<std::int32_t>(p.cut.x + col),
                                                         static_cast<std::int32_t>(y));
                if (index == 0) continue;
                std::uint8_t* px =
                    drawn.data() + static_cast<std::size_t>((y * width + p.pen + col) * 4);
                px[0] = palette[index].red;
                px[1] = palette[index].green;
                px[2] = palette[index].blue;
                px[3] = 255;
            }
        }
    }
    for (std::int64_t y = 0; y < scaledHeight; ++y) {
        const std::uint8_t* from = drawn.data() + (y / options.scale) * width * 4;
        std::uint8_t* to = image.rgba.data() + y * scaledWidth * 4;
        for (std::int64_t x = 0; x < scaledWidth; ++x)
            std::copy_n(from + (x / options.scale) * 4, 4, to + x * 4);
    }
    image.width = static_cast<std::int32_t>(scaledWidth);
    image.height = static_cast<std::int32_t>(scaledHeight);
    out.image = std::move(image);
    return out;
}

}  // namespace tessivane
