/*
 * Turns a loaded font back into one strip picture with its symbols and settings, encodes that
 * strip, and finds a file name for it. extractFontV2 gathers one group's glyphs in code order,
 * measures the strip, chooses between 8-bit and true colour, picks a split colour that no glyph
 * pixel has, and only then draws. The strip can go on to encodeStripV2, whose bytes and extension
 * are what stripPathBeside needs to look for an equal file or a free name. Nothing is written to
 * disk here, and no state is kept between calls.
 */
#include "fontgen/fnt_v2/font_extract_v2.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#include "base/file_read.h"
#include "base/utf8.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "image/pcx_writer.h"
#include "image/png_codec.h"

namespace tessivane {
namespace {

// The palette an 8-bit glyph takes in bank 0, by the engine's colour-depth rule.
const SffColor* glyphPalette(const EngineFontV2& font, const EngineGlyphV2& g) {
    const auto& palettes = font.palettes();
    if (palettes.empty()) return nullptr;
    // A glyph of depth 32 stays with bank 0 whatever that palette's depth. Another depth that
    // differs from bank 0's moves to the glyph's own palette, but only if that has all 256
    // entries, since any pixel byte may index it.
    if (g.colorDepth != 32 && palettes[0].depth != g.colorDepth && g.ownPalette.size() == 256)
        return g.ownPalette.data();
    return palettes[0].colors.data();
}

// The colour at a point of the glyph's size, taken from a picture that may have another size: with
// 4 picture columns for a glyph 8 wide, x = 5 reads column 5 * 4 / 8 = 2. Width and height must
// not be 0; extractFontV2 drops such glyphs beforehand.
std::uint32_t rgbaAt(const EngineGlyphV2& g, const SffColor* pal, std::int64_t x, std::int64_t y) {
    const SpritePicture& p = *g.picture;
    const std::size_t at =
        static_cast<std::size_t>((y * p.height / g.height) * p.width + x * p.width / g.width);
    if (p.kind == SpriteKind::indexed) {
        const std::uint8_t i = p.pixels[at];
        // Index 0 is the transparent one, so it gives 0 in all four channels whatever colour the
        // palette holds there.
        return i == 0 || !pal ? 0 : pal[i];
    }
    const std::uint8_t* c = p.pixels.data() + at * 4;
    // Red goes in the lowest byte and alpha in the highest, the order in which the palette colours
    // are taken apart below.
    return std::uint32_t{c[0]} | (std::uint32_t{c[1]} << 8) | (std::uint32_t{c[2]} << 16) |
           (std::uint32_t{c[3]} << 24);
}

}  // namespace

FontExtractionV2 extractFontV2(const EngineFontV2& font) {
    FontExtractionV2 out;
    const FontDef& def = font.def();
    const std::vector<std::int32_t> banks = font.banks();
    // With palette banks the glyphs are in group 0 and the banks differ only in colour. With
    // sprite banks each bank is a group of its own, and the strip takes the first.
    const std::int32_t group = def.bankBySprite() ? (banks.empty() ? 0 : banks[0]) : 0;
    ExtractedFontV2 e;
    std::vector<const EngineGlyphV2*> glyphs;
    std::size_t skipped = 0;
    bool axes = false;
    if (const auto found = font.groups().find(group); found != font.groups().end()) {
        for (const auto& [code, g] : found->second) {
            // Each glyph needs one code point in the symbols string, so line breaks and
            // surrogates, which have no UTF-8 form, cannot go in. The size test also keeps rgbaAt
            // from dividing by zero.
            if (code < 1 || code == '\n' || code == '\r' || (code >= 0xD800 && code <= 0xDFFF) ||
                g.picture->kind == SpriteKind::none || g.width == 0 || g.height == 0) {
                ++skipped;
                continue;
            }
            axes |= g.axisX != 0 || g.axisY != 0;
            glyphs.push_back(&g);
        }
    }
    // Drawing and the symbols string both walk this vector, so its order is what ties the nth
    // glyph of the strip to the nth symbol.
    std::sort(glyphs.begin(), glyphs.end(),
              [](const EngineGlyphV2* a, const EngineGlyphV2* b) { return a->code < b->code; });
    if (glyphs.empty()) {
        out.error = "the font has no glyph with a picture to put in a strip";
        return out;
    }
    if (skipped)
        e.notes.push_back(std::to_string(skipped) +
                          " sprites without a picture, or numbered 0, below 0 or as a line break, "
                          "are left out");
    if (axes)
        e.notes.push_back(
            "sprite axes are not kept: the strip's glyphs stand as they are drawn, "
            "and the font made from it has every axis at 0,0");
    // Rows from the highest glyph top to the lowest bottom, as they stand around the pen.
    std::int64_t top = 0, bottom = 0, width = 0;
    // The first glyph sets both bounds, so row 0 is not counted in when no glyph reaches it. A
    // glyph with axis 10 and height 12 spans -10 to 2, one with axis 8 and height 14 spans -8 to
    // 6: the strip is 16 high and the second starts at row 2.
    bool first = true;
    for (const EngineGlyphV2* g : glyphs) {
        const std::int64_t t = -std::int64_t{g->axisY};
        top = first ? t : std::min(top, t);
        bottom = first ? t + g->height : std::max(bottom, t + g->height);
        first = false;
        width += g->width + 1;
    }
    const std::int64_t height = bottom - top;
    // Tested while the sums are still 64-bit, because RasterImage::create gets them cast to 32
    // bits.
    if (width > RasterImage::kMaxSide || height > RasterImage::kMaxSide) {
        out.error = "the strip would be " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, more than a picture may be";
        return out;
    }

    // 8-bit when every glyph is drawn through bank 0's palette, and an entry is left for the split.
    bool indexed = !font.palettes().empty();
    std::array<bool, 256> used{};
    for (const EngineGlyphV2* g : indexed ? glyphs : std::vector<const EngineGlyphV2*>{}) {
        // The indexed branch copies rows byte for byte, so it can neither scale a picture nor
        // change a glyph's palette. One glyph that needs either makes the whole strip true colour.
        if (g->picture->kind != SpriteKind::indexed ||
            glyphPalette(font, *g) != font.palettes()[0].colors.data() ||
            g->picture->width != g->width || g->picture->height != g->height) {
            indexed = false;
            break;
        }
        for (const std::uint8_t i : g->picture->pixels) used[i] = true;
    }
    int split = -1;
    if (indexed) {
        // Outside the banks' entries first, so the split colour changes no bank.
        const int c = paletteBankSize(def.colors);
        // The banks lie at the end of the palette: 4 banks of 16 colours would start at 256 - 64 =
        // 192, so entries 1 to 191 are tried first. Entry 0 is never taken, being the transparent
        // one.
        const int bankStart = 256 - c * paletteBankCount(def.colors);
        for (int i = 1; i < 256 && split < 0; ++i)
            if (!used[i] && i < bankStart) split = i;
        for (int i = 1; i < 256 && split < 0; ++i)
            if (!used[i]) split = i;
        // When the glyphs use every entry from 1 to 255, split is still -1 and the strip falls
        // back to true colour, where a split colour needs no palette entry.
        indexed = split > 0;
    }
    std::set<SplitColor> taken;
    // Must run after `taken` holds the colours of all glyphs. It tries six strong colours, then
    // counts down from a near magenta until one is not taken.
    const auto pickSplit = [&] {
        for (const SplitColor c :
             {makeSplitColor(255, 0, 255), makeSplitColor(0, 255, 0), makeSplitColor(0, 255, 255),
              makeSplitColor(255, 0, 0), makeSplitColor(0, 0, 255), makeSplitColor(255, 255, 0)})
            if (!taken.count(c)) return c;
        SplitColor c = makeSplitColor(255, 0, 254);
        while (taken.count(c)) --c;
        return c;
    };

    const PixelFormat format = indexed ? PixelFormat::indexed8 : PixelFormat::rgba32;
    std::optional<RasterImage> strip = RasterImage::create(
        static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), format);
    if (!strip) {
        out.error = "there is not enough memory for the strip";
        return out;
    }
    std::int64_t x0 = 0;
    if (indexed) {
        const SffPalette& pal = font.palettes()[0].colors;
        for (int i = 0; i < 256; ++i) {
            const SffColor c = pal[i];
            strip->palette()[i] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                   static_cast<std::uint8_t>(c >> 16)};
            // An unused entry may share the split colour without harm, as no pixel shows it.
            // Counting it would only rule out colours for nothing.
            if (used[i])
                taken.insert(makeSplitColor(strip->palette()[i].red, strip->palette()[i].green,
                                            strip->palette()[i].blue));
        }
        e.splitColor = pickSplit();
        // Set after the palette copy, which would otherwise put the font's own colour back in this
        // entry.
        strip->palette()[split] = {redOf(e.splitColor), greenOf(e.splitColor),
                                   blueOf(e.splitColor)};
        for (const EngineGlyphV2* g : glyphs) {
            const std::int64_t y0 = -std::int64_t{g->axisY} - top;
            for (std::int64_t y = 0; y < g->height; ++y)
                std::copy_n(g->picture->pixels.data() + y * g->width, g->width,
                            strip->row(static_cast<std::int32_t>(y0 + y)) + x0);
            x0 += g->width;
            // The split column runs the full height of the strip, also above and below a shorter
            // glyph, and x0 then steps past it.
            for (std::int32_t y = 0; y < strip->height(); ++y)
                strip->row(y)[x0] = static_cast<std::uint8_t>(split);
            ++x0;
        }
    } else {
        // A pass of its own over all glyphs before any is drawn: the split colour is written after
        // the first glyph, yet it must not occur in the last one either.
        for (const EngineGlyphV2* g : glyphs) {
            const SffColor* pal = glyphPalette(font, *g);
            for (std::int64_t y = 0; y < g->height; ++y)
                for (std::int64_t x = 0; x < g->width; ++x) {
                    // The scan compares colours without their alpha, so even transparent
                    // pixels must not be in the split colour.
                    taken.insert(rgbaAt(*g, pal, x, y) & 0xFFFFFF);
                }
        }
        e.splitColor = pickSplit();
        for (const EngineGlyphV2* g : glyphs) {
            const SffColor* pal = glyphPalette(font, *g);
            const std::int64_t y0 = -std::int64_t{g->axisY} - top;
            for (std::int64_t y = 0; y < g->height; ++y) {
                std::uint8_t* row = strip->row(static_cast<std::int32_t>(y0 + y));
                for (std::int64_t x = 0; x < g->width; ++x) {
                    const std::uint32_t c = rgbaAt(*g, pal, x, y);
                    std::uint8_t* o = row + (x0 + x) * 4;  // blue, green, red, alpha
                    o[0] = static_cast<std::uint8_t>(c >> 16);
                    o[1] = static_cast<std::uint8_t>(c >> 8);
                    o[2] = static_cast<std::uint8_t>(c);
                    o[3] = static_cast<std::uint8_t>(c >> 24);
                }
            }
            x0 += g->width;
            for (std::int32_t y = 0; y < strip->height(); ++y) {
                std::uint8_t* o = strip->row(y) + x0 * 4;
                o[0] = blueOf(e.splitColor);
                o[1] = greenOf(e.splitColor);
                o[2] = redOf(e.splitColor);
                // The split column is opaque, whatever the alpha of the glyphs beside it.
                o[3] = 255;
            }
            ++x0;
        }
    }
    for (const EngineGlyphV2* g : glyphs) appendUtf8(e.symbols, static_cast<char32_t>(g->code));
    e.strip = std::move(*strip);
    e.properties.sizeWidth = def.sizeWidth;
    e.properties.sizeHeight = def.sizeHeight;
    e.properties.spacingX = def.spacingX;
    e.properties.spacingY = def.spacingY;
    // Without a [Def] section Colors is given as 255, not as whatever def.colors holds.
    e.properties.colors = def.defs.empty() ? 255 : def.colors;
    e.properties.offsetX = def.offsetX;
    e.properties.offsetY = def.offsetY;
    out.font = std::move(e);
    return out;
}

std::optional<StripFileV2> encodeStripV2(const RasterImage& strip) {
    StripFileV2 out;
    if (strip.pixelFormat() == PixelFormat::indexed8) {
        auto pcx = encodePcx(strip);
        if (!pcx) return std::nullopt;
        out.bytes = std::move(*pcx);
        out.extension = ".pcx";
        return out;
    }
    // Formats other than the two extractFontV2 makes give no file, since the loop below reads four
    // bytes a pixel.
    if (strip.pixelFormat() != PixelFormat::rgba32) return std::nullopt;
    RgbaPixels rgba{strip.width(), strip.height(), {}};
    rgba.rgba.reserve(static_cast<std::size_t>(strip.width()) *
                      static_cast<std::size_t>(strip.height()) * 4);
    for (std::int32_t y = 0; y < strip.height(); ++y) {
        // Held blue, green, red, alpha; written red, green, blue, alpha.
        const std::uint8_t* row = strip.row(y);
        for (std::int32_t x = 0; x < strip.width(); ++x, row += 4)
            rgba.rgba.insert(rgba.rgba.end(), {row[2], row[1], row[0], row[3]});
    }
    auto png = encodePngRgbaBytes(rgba);
    if (!png) return std::nullopt;
    out.bytes = std::move(*png);
    out.extension = ".png";
    return out;
}

std::string stripPathBeside(const std::string& fontPath, std::span<const std::uint8_t> bytes,
                            std::string_view extension, bool* reused) {
    if (reused) *reused = false;
    const std::filesystem::path font(fontPath);
    // stem() drops the last extension only: "fonts/a.b.def" leads to "fonts/a.b-strip.png".
    const std::string stem = (font.parent_path() / font.stem()).string();
    std::string free;
    // The search goes on after a free name is found, because a later name may hold the same bytes.
    // With NAME-strip.png free and NAME-strip-2.png equal, the second is returned as reused.
    for (int n = 1; n <= 100; ++n) {
        const std::string candidate = stem + "-strip" +
                                      (n == 1 ? std::string() : "-" + std::to_string(n)) +
                                      std::string(extension);
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) != 0) {
            // A dangling link is a taken name too: writing there would create its target.
            if (errno == ENOENT && free.empty()) free = candidate;
            continue;
        }
        // Only a plain file of the very size is read: a link may point anywhere.
        if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) != bytes.size())
            continue;
        const FileBytes held = readBounded(candidate, bytes.size());
        if (held && std::ranges::equal(held.bytes, bytes)) {
            if (reused) *reused = true;
            return candidate;
        }
    }
    return free;
}

}  // namespace tessivane
