// FNT v2 writing, from a small picture, its glyph columns, the symbols and the font's numbers all
// taken from the input, then read back as the engine reads it. A refusal must say why; a font
// built must load, be reported readable, and draw each of its symbols as its columns of the
// picture: an 8-bit picture through each bank's palette (index 0 transparent), an RGBA one
// exactly. Symbols past the last glyph, and the earlier glyphs of a repeated symbol, are not
// written.
//
// Input: a byte of flags (bit 0: RGBA, bit 1: Colors absent, bits 2-4: the bank drawn), the
// picture's width and height, the glyph count, Colors, Size, Spacing and Offset as signed bytes,
// then two bytes a glyph (its x and its width), a byte giving the symbols' length, the symbols as
// UTF-8, then the pixels (a byte an index, or four bytes blue, green, red, alpha).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v2/def_file.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/fnt_v2/fnt_v2_format.h"
#include "fontgen/fnt_v2/fnt_v2_writer.h"
#include "fontgen/fnt_v2/font_report_v2.h"
#include "fuzz_support.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
    std::uint8_t byte() { return at_ < end_ ? *at_++ : 0; }
    std::int8_t signedByte() { return static_cast<std::int8_t>(byte()); }
    std::string_view take(std::size_t n) {
        n = std::min<std::size_t>(n, static_cast<std::size_t>(end_ - at_));
        const std::string_view out(reinterpret_cast<const char*>(at_), n);
        at_ += n;
        return out;
    }

  private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

// A glyph's width: mostly about the picture's, sometimes none, negative or beyond 16 bits.
std::int32_t glyphWidth(std::uint8_t b, std::int32_t pictureWidth) {
    switch (b) {
        case 0:
            return 0;
        case 1:
            return -3;
        case 2:
            return 0x10000;
        case 3:
            return 0xFFFF;
        default:
            return 1 + b % (pictureWidth + 8);
    }
}

// The colour the engine shows for column x, row y of glyph g: none (all zero) when transparent.
std::array<std::uint8_t, 4> expectedPixel(const RasterImage& picture, const GlyphEntry& g,
                                          std::int32_t x, std::int32_t y,
                                          const std::array<Rgb, 256>& bank) {
    const std::int64_t px = std::int64_t{g.x} + x;
    if (y >= picture.height() || px < 0 || px >= picture.width()) return {0, 0, 0, 0};
    const std::uint8_t* p = picture.row(y) + (picture.pixelFormat() == PixelFormat::rgba32
                                                  ? static_cast<std::size_t>(px) * 4
                                                  : static_cast<std::size_t>(px));
    if (picture.pixelFormat() != PixelFormat::rgba32) {
        if (*p == 0) return {0, 0, 0, 0};
        const Rgb& c = bank[*p];
        return {c.red, c.green, c.blue, 255};
    }
    if (p[3] == 0) return {0, 0, 0, 0};
    return {p[2], p[1], p[0], p[3]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t flags = in.byte();
    const bool rgba = flags & 1;
    const std::int32_t width = 1 + in.byte() % 64;
    const std::int32_t height = 1 + in.byte() % 64;
    const std::size_t glyphCount = in.byte() % 32;
    FontProperties properties;
    const std::int32_t colors = in.byte();
    properties.colors = (flags & 2) ? std::nullopt : std::optional<std::int32_t>(colors - 1);
    properties.sizeWidth = in.signedByte();
    properties.sizeHeight = in.signedByte();
    properties.spacingX = in.signedByte();
    properties.spacingY = in.signedByte();
    properties.offsetX = in.signedByte();
    properties.offsetY = in.signedByte();
    std::vector<GlyphEntry> glyphs;
    for (std::size_t i = 0; i < glyphCount; ++i) {
        GlyphEntry g;
        g.x = in.signedByte();
        g.width = glyphWidth(in.byte(), width);
        glyphs.push_back(g);
    }
    const std::string symbols(in.take(in.byte()));

    auto picture =
        RasterImage::create(width, height, rgba ? PixelFormat::rgba32 : PixelFormat::indexed8);
    require(picture.has_value(), "a small picture could not be made");
    if (!rgba)
        for (int i = 0; i < 256; ++i)
            picture->palette()[i] = {static_cast<std::uint8_t>(i * 37),
                                     static_cast<std::uint8_t>(255 - i),
                                     static_cast<std::uint8_t>(i * 101 + 7)};
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture->row(y);
        for (std::int32_t x = 0; x < width * (rgba ? 4 : 1); ++x) row[x] = in.byte();
    }

    const FntV2Files files = FntV2Writer::build(*picture, glyphs, symbols, properties, "fuzz");
    // What should be written: each symbol with a glyph, the last glyph of a repeated one.
    const FntV2Symbols codes = readFntV2Symbols(symbols);
    std::map<char32_t, GlyphEntry> written;
    for (std::size_t i = 0; codes.ok() && i < std::min(codes.codes.size(), glyphs.size()); ++i)
        written[codes.codes[i]] = glyphs[i];
    const bool badWidth = std::any_of(written.begin(), written.end(), [](const auto& w) {
        return w.second.width < 1 || w.second.width > 0xFFFF;
    });
    if (!files.ok()) {
        require(files.sff.empty() && files.def.empty(), "a refusal with files");
        require(!codes.ok() || badWidth, "a font refused with good symbols and glyphs");
        return 0;
    }
    require(codes.ok(), "a font built from symbols that are refused");
    require(!badWidth, "a glyph of no width or beyond 16 bits written");

    const FontDef def = readFontDef(files.def);
    require(def.file == "fuzz.sff", "the .def names another sprite file");
    if (properties.colors)
        require(def.colors == std::clamp(*properties.colors, 1, 255), "Colors read otherwise");
    require(def.spacingX == *properties.spacingX && def.offsetX == *properties.offsetX &&
                def.offsetY == *properties.offsetY,
            "Spacing or Offset read otherwise");

    const EngineFontV2Load load = loadEngineFontV2(def, files.sff);
    if (!load.font) broken(("the engine does not load the font: " + load.error).c_str());
    const EngineFontV2& font = *load.font;

    const FntV2Report report = inspectFontV2(files.def, files.sff, "");
    require(report.loads, "inspect says the engine does not load it");
    // A font of no glyph is an error to inspect; the run warns of it before writing one.
    if (!written.empty() && !report.readable()) {
        for (const FntFinding& f : report.findings) std::fprintf(stderr, "%s\n", f.message.c_str());
        broken("inspect finds errors in a font we wrote");
    }
    require(report.map.size() == written.size(), "inspect maps another number of glyphs");

    // Every code of the symbols that has no glyph is absent.
    for (const char32_t c : codes.codes)
        require((font.glyph(0, static_cast<std::int32_t>(c)) != nullptr) == written.contains(c),
                "a symbol present without its glyph, or missing with it");

    const std::vector<std::int32_t> banks = font.banks();
    const int bankCount = paletteBankCount(std::clamp(properties.colors.value_or(0), 1, 255));
    require(banks.size() == (rgba ? 1u : static_cast<std::size_t>(bankCount)),
            "another number of banks");
    std::array<Rgb, 256> base{};
    std::copy(picture->palette().begin(), picture->palette().end(), base.begin());
    std::vector<std::int32_t> drawnBanks = {banks.front(), banks.back(),
                                            banks[((flags >> 2) & 7) % banks.size()]};
    // Glyphs of 65535 columns take a while to draw: a budget of pixels keeps each input quick.
    std::uint64_t budget = std::uint64_t{1} << 20;
    for (const std::int32_t b : drawnBanks) {
        const std::array<Rgb, 256> bank = paletteBank(base, def.colors, b);
        RenderOptions options;
        options.bank = b;
        for (const auto& [code, g] : written) {
            if (code == U' ') continue;  // a space moves the pen by Size instead
            const std::uint64_t pixels =
                std::uint64_t(g.width) * std::max<int>(height, def.sizeHeight);
            if (pixels > budget) continue;
            budget -= pixels;
            std::string text;
            appendUtf8(text, code);
            const RenderedText r = renderTextV2(font, text, options);
            if (!r.image) broken(("a written glyph does not draw: " + r.error).c_str());
            const RgbaPixels& image = *r.image;
            require(image.width == g.width &&
                        image.height == std::max<std::int32_t>(height, def.sizeHeight),
                    "a glyph drawn at another size");
            for (std::int32_t y = 0; y < image.height; ++y)
                for (std::int32_t x = 0; x < image.width; ++x) {
                    const std::array<std::uint8_t, 4> want = expectedPixel(*picture, g, x, y, bank);
                    const std::uint8_t* got =
                        image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
                    if (!std::equal(want.begin(), want.end(), got)) {
                        std::fprintf(stderr,
                                     "U+%04X bank %d at %d,%d: want %d %d %d %d, got %d %d %d %d\n",
                                     static_cast<unsigned>(code), b, x, y, want[0], want[1],
                                     want[2], want[3], got[0], got[1], got[2], got[3]);
                        broken("a glyph drawn otherwise than its columns");
                    }
                }
        }
    }
    return 0;
}
