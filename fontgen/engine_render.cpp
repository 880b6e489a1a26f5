/*
 * Draws text with an engine font into an RGBA image. renderText settles the bank, scale and font
 * type first, then walks the characters from drawnCharacters once with a pen, which yields both
 * the glyph positions and the image width. The final size is checked by renderSizeRefusal before
 * memory is taken. Glyphs are painted at their own size into a working buffer, and that buffer is
 * then enlarged into the result. A refusal comes back as an error text with no image.
 */
#include "fontgen/engine_render.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/utf8.h"

namespace tessivane {
namespace {

// The character at the start of UTF-8 text as Go's range loop gives it: a byte that starts no
// well-formed sequence is U+FFFD on its own.
Utf8Char nextCharacter(std::string_view text) {
    // A failed decode is given length 1, so both loops in drawnCharacters move on at least one
    // byte each round and come to an end.
    const Utf8Char c = decodeUtf8(text);
    return c ? c : Utf8Char{U'\uFFFD', 1};
}

// The characters Ikemen GO draws for `text`. Before drawing it puts a space in place of the first
// byte of each character the font lacks, and then reads the text again: the other bytes of a
// character of several bytes are left on their own, each a U+FFFD.
std::vector<char32_t> drawnCharacters(const EngineFont& font, std::string_view text) {
    std::string spaced(text);
    // The scan reads `text` while the spaces go into `spaced`, so a replaced byte cannot change
    // how later characters are read. For a two-byte character C3 A9 the font lacks, `spaced` holds
    // 20 A9, which the second loop reads as a space and one U+FFFD.
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = nextCharacter(text.substr(i));
        if (c.codePoint != U' ' && !font.lineFor(c.codePoint)) spaced[i] = ' ';
        i += c.length;
    }
    std::vector<char32_t> out;
    for (std::string_view rest = spaced; !rest.empty();) {
        const Utf8Char c = nextCharacter(rest);
        out.push_back(c.codePoint);
        rest.remove_prefix(c.length);
    }
    return out;
}

// A glyph waiting to be painted. `pen` is its left column in the image before enlargement, and can
// be negative when the Spacing is.
struct Placed {
    std::int64_t pen = 0;
    GlyphCut cut;
};

}  // namespace

std::string renderSizeRefusal(std::int64_t width, std::int64_t height) {
    const std::string size =
        "the image would be " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    // The sides are tested before the product, so the multiplication below works on two bounded
    // numbers.
    if (width > RasterImage::kMaxSide || height > RasterImage::kMaxSide)
        return size + ", more than " + std::to_string(RasterImage::kMaxSide) + " on a side";
    // The limit itself is allowed: 8192 x 8192 is exactly 67108864 pixels and passes this test,
    // one more row does not.
    if (static_cast<std::uint64_t>(width * height) > kMaxRenderPixels)
        return size + ", more than the " + std::to_string(kMaxRenderPixels) +
               " (64 megapixels) that render draws";
    return {};
}

RenderedText renderText(const EngineFont& font, std::string_view text,
                        const RenderOptions& options) {
    RenderedText out;
    if (text.empty()) {
        out.error = "there is no text to draw";
        return out;
    }
    const int banks = font.bankCount();
    if (options.bank < 0 || options.bank >= banks) {
        // One bank gives "1 palette bank (0)", four give "4 palette banks (0 to 3)"; the closing
        // bracket comes from a different piece in each case.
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
    if (font.text().def.type == "truetype") {
        out.error =
            "its Type is TrueType, which sends it to Ikemen GO's TrueType drawing, and that stops "
            "with an error when it draws this font";
        return out;
    }

    const EngineDef& def = font.text().def;
    std::vector<Placed> placed;
    std::int64_t pen = 0;
    for (const char32_t c : drawnCharacters(font, text)) {
        // A space is settled before the map is asked, so a glyph the font maps to the space is not
        // drawn.
        if (c == U' ') {
            pen += def.sizeWidth;
        } else if (const EngineMapLine* line = font.lineFor(c)) {
            const GlyphCut cut = glyphCut(font.text(), *line, options.honourType);
            placed.push_back({pen, cut});
            pen += cut.width;
        }  // else a U+FFFD the font lacks, which draws nothing and moves the pen by nothing
        pen += def.spacingX;
    }
    // Takes back the Spacing added after the last character. Widths 5 and 7 with Spacing 1 put the
    // glyphs at 0 and 6 and the pen at 14, so the image is 13 wide. A negative total becomes 0 and
    // is refused below.
    const std::int64_t width = std::max<std::int64_t>(0, pen - def.spacingX);
    const EnginePicture& picture = font.picture();
    const std::int64_t height = picture.height;
    if (width == 0) {
        out.error = "the text draws nothing: the image would be 0 pixels wide";
        return out;
    }
    const std::int64_t scaledWidth = width * options.scale;
    const std::int64_t scaledHeight = height * options.scale;
    // This has to come before the buffers are sized. As the scale is at least 1, the working
    // buffer is no larger than the final image, so the one check bounds both.
    if (out.error = renderSizeRefusal(scaledWidth, scaledHeight); !out.error.empty()) return out;
    std::vector<std::uint8_t> drawn;
    RgbaPixels image;
    try {
        // The zero fill is what leaves unpainted pixels transparent.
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
        // A glyph 8 wide cut at column 60 of a 64-wide picture stops after 4 columns; one placed
        // at pen -2 starts at its column 2.
        const std::int64_t last = std::min({p.cut.width, picture.width - p.cut.x, width - p.pen});
        for (std::int64_t y = 0; y < height; ++y) {
            for (std::int64_t col = first; col < last; ++col) {
                const std::uint8_t index = picture.index(static_cast<std::int32_t>(p.cut.x + col),
                                                         static_cast<std::int32_t>(y));
                // Skipping index 0, rather than writing a clear pixel, lets an earlier glyph show
                // through where a negative Spacing makes two overlap.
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
    // Each source pixel becomes a square of scale x scale: at scale 3, target columns 0 to 2 read
    // source column 0, and column 3 reads column 1.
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
