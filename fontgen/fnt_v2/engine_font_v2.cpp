/*
 * Turns a font definition and its sprite file into an in-memory font, then draws text with that
 * font into an RGBA image. The path runs from reading the two files, through decoding sprites and
 * collecting palettes, to a lookup table by sprite group and code point that the drawing step
 * queries. Decoded pictures are shared by the glyphs that refer to one source sprite, and the
 * finished font is read but not changed while drawing. Drawing works in two stages: text is laid
 * out first to learn the image's bounds, then blended on a float canvas and enlarged. Failures
 * come back as error strings in the result, so a caller checks these before using the rest.
 */
#include "fontgen/fnt_v2/engine_font_v2.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/utf8.h"
#include "image/raster_image.h"

namespace tessivane {
namespace {

// Go's range over a string: a byte that starts no well-formed character is U+FFFD on its own.
template <typename F>
void forEachRune(std::string_view text, F&& f) {
    // Passes f the byte offset and the code point. A malformed byte advances by one, so the walk
    // always ends: the bytes 41 FF 42 give (0, 'A'), (1, U+FFFD), (2, 'B').
    std::size_t at = 0;
    while (at < text.size()) {
        const Utf8Char c = decodeUtf8(text.substr(at));
        f(at, c ? c.codePoint : U'\uFFFD');
        at += c ? c.length : 1;
    }
}

// A glyph with its place relative to the pen's starting point, so x and y may be negative. It
// points into the font, which must outlive it.
struct Placed {
    const EngineGlyphV2* glyph = nullptr;
    std::int64_t x = 0;  // the sprite's top-left
    std::int64_t y = 0;
};

}  // namespace

EngineFontV2::EngineFontV2(
    FontDef def, std::vector<EnginePaletteV2> palettes,
    std::map<std::int32_t, std::unordered_map<std::int32_t, EngineGlyphV2>> glyphs, int sffMajor)
    : def_(std::move(def)),
      palettes_(std::move(palettes)),
      glyphs_(std::move(glyphs)),
      sffMajor_(sffMajor) {}

std::vector<std::int32_t> EngineFontV2::banks() const {
    std::vector<std::int32_t> out;
    // The map is ordered, so groups come out ascending. Negative groups are held in the font but
    // not offered as banks.
    if (def_.bankBySprite()) {
        for (const auto& [group, glyphs] : glyphs_)
            if (group >= 0) out.push_back(group);
        return out;
    }
    // A font with no palettes, such as one of true-colour sprites alone, still offers bank 0, so a
    // default bank of 0 passes the check in renderTextV2.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, palettes_.size()); ++i)
        out.push_back(static_cast<std::int32_t>(i));
    return out;
}

const EngineGlyphV2* EngineFontV2::glyph(std::int32_t group, std::int32_t code) const {
    // Both steps use find, so a miss adds nothing to the maps. The pointer returned belongs to the
    // font; null means that the group or the code is absent.
    const auto g = glyphs_.find(group);
    if (g == glyphs_.end()) return nullptr;
    const auto found = g->second.find(code);
    return found == g->second.end() ? nullptr : &found->second;
}

EngineFontV2Load loadEngineFontV2(const FontDef& def, std::span<const std::uint8_t> bytes) {
    EngineFontV2Load out;
    SffRead read = readSff(bytes);
    if (!read.file) {
        out.error = read.error;
        return out;
    }
    const SffFile& sff = *read.file;
    std::map<std::int32_t, std::unordered_map<std::int32_t, EngineGlyphV2>> groups;
    std::map<std::size_t, std::shared_ptr<const SpritePicture>>
        decoded;  // by source sprite, as links share pictures
    std::uint64_t pixelBytes = 0;
    const SffPalette* defaultPalette = nullptr;
    // The engine unpacks every sprite as it loads, drawn or not, and stops on any it cannot;
    // only the pictures of glyphs are kept.
    std::vector<bool> used(sff.sprites.size(), false);
    // Marks the source entry, not the glyph's own: a group 0 glyph linked to a sprite in group 5
    // keeps that sprite's picture, though group 5 itself may not be drawable.
    for (const SffSprite& s : sff.sprites)
        if (s.kept && !s.badLink && (s.group == 0 || def.bankBySprite())) used[s.source] = true;
    for (std::size_t i = 0; i < sff.sprites.size(); ++i) {
        const SffSprite& s = sff.sprites[i];
        // Linked entries are reached through their source further down, so decoding them here
        // would do the work twice and count their pixels twice.
        if (s.linked || s.badLink) continue;
        SpritePicture p = decodeSprite(sff, bytes, i);
        if (!p.failure.empty()) {
            out.error = "sprite " + std::to_string(i) + " (" + std::to_string(s.group) + "," +
                        std::to_string(s.number) + "): " + p.failure;
            return out;
        }
        if (!used[i]) continue;
        // The budget counts kept pictures, each once however many glyphs share it. A total of
        // exactly 268435456 bytes still passes.
        pixelBytes += p.pixels.size();
        if (pixelBytes > kMaxFontV2PixelBytes) {
            out.error =
                "its sprites hold more than 256 MiB of pixels, more than this program "
                "draws";
            return out;
        }
        decoded.emplace(i, std::make_shared<const SpritePicture>(std::move(p)));
    }
    for (std::size_t i = 0; i < sff.sprites.size(); ++i) {
        const SffSprite& s = sff.sprites[i];
        // This pass makes glyphs, and comes after decoding because it looks up the finished
        // pictures by source.
        if (!s.kept) continue;
        // The engine takes every sprite's palette as it loads, whatever its group.
        if (sff.major() == 2 && s.colorDepth <= 8 &&
            (s.paletteIndex < 0 ||
             static_cast<std::size_t>(s.paletteIndex) >= sff.palettes.size())) {
            out.error = "sprite " + std::to_string(i) + " (" + std::to_string(s.group) + "," +
                        std::to_string(s.number) + ") names palette " +
                        std::to_string(s.paletteIndex) +
                        ", which the file does not hold: the "
                        "engine stops there";
            return out;
        }
        // Has to follow the palette check above, which also covers sprites in groups that this
        // font can't draw.
        if (s.group != 0 && !def.bankBySprite()) continue;
        EngineGlyphV2 g;
        g.code = s.number;
        g.group = s.group;
        g.sprite = i;
        g.width = s.width;
        g.height = s.height;
        g.axisX = s.axisX;
        g.axisY = s.axisY;
        g.colorDepth = sff.major() == 1 ? 0 : s.colorDepth;
        if (s.paletteIndex >= 0 && static_cast<std::size_t>(s.paletteIndex) < sff.palettes.size()) {
            const SffPalette& p = sff.palettes[static_cast<std::size_t>(s.paletteIndex)];
            // The first drawable SFF 1 sprite with a palette sets the default. The pointer leads
            // into sff, which lives until this function returns.
            if (sff.major() == 1 && !defaultPalette) defaultPalette = &p;
            // True-colour SFF 2 sprites carry no palette of their own, so ownPalette stays empty
            // for them.
            if (s.colorDepth <= 8 || sff.major() == 1) g.ownPalette.assign(p.begin(), p.end());
        }
        // Where the link is bad or nothing was decoded, the glyph keeps its initial picture of
        // kind none, so drawing can read picture without a null check.
        if (!s.badLink) {
            const auto found = decoded.find(s.source);
            if (found != decoded.end()) g.picture = found->second;
        }
        // emplace leaves an existing entry alone, so the first sprite of a repeated number wins
        // within its group.
        groups[s.group].emplace(g.code, std::move(g));
    }
    std::vector<EnginePaletteV2> palettes;
    // Bank i is the palette with the key (0,i). As i = 0 is handled first, later gaps copy palette
    // (0,0); if that one is missing too, fallback stays 0 and they copy the first palette in the
    // file's list.
    std::size_t fallback = 0;
    for (std::uint32_t i = 0; i < sff.paletteCount; ++i) {
        EnginePaletteV2 p;
        const auto key = std::make_pair(std::int16_t{0}, static_cast<std::int16_t>(i));
        const auto found = sff.paletteTable.find(key);
        if (found != sff.paletteTable.end()) {
            if (i == 0) fallback = found->second;
            p.colors = sff.palettes[found->second];
            const std::int16_t n = sff.paletteColors.at(key);
            // The drawing step compares this depth with the glyph's. A 16-colour palette gets 0,
            // which differs from an 8-bit glyph's 8 and so lets that glyph's own palette be used.
            p.depth = n == 256 ? 8 : n == 32 ? 5 : 0;
        } else {
            p.colors = sff.palettes[fallback];
            p.found = false;
        }
        palettes.push_back(p);
    }
    // With no bank palettes, the default becomes bank 0. Its depth stays 0, equal to the depth
    // given to SFF 1 glyphs, so they are drawn through it.
    if (palettes.empty() && defaultPalette) {
        EnginePaletteV2 p;
        p.colors = *defaultPalette;
        palettes.push_back(p);
    }
    try {
        out.font.emplace(def, std::move(palettes), std::move(groups), sff.major());
    } catch (const std::bad_alloc&) {
        out.error = "there is not enough memory for the font";
    }
    return out;
}

FontV2Files readFontV2Files(const std::string& defPath) {
    FontV2Files out;
    FontFileBytes def = readFontFile(defPath);
    if (!def.bytes) {
        out.error = def.error;
        return out;
    }
    // Stored before parsing, so the caller has the definition's text even when the sprite file
    // can't be found.
    out.defText.assign(def.bytes->begin(), def.bytes->end());
    const FontDef parsed = readFontDef(out.defText);
    if (parsed.file.empty()) {
        out.sffError = "its [Def] names no sprite file (File)";
        return out;
    }
    std::string firstError;
    // Candidates are tried in order and the first readable one wins. If none is, the path and the
    // reason reported both come from the first attempt, so they belong together.
    for (const std::string& path : sffSearchPaths(defPath, parsed.file)) {
        FontFileBytes sff = readFontFile(path);
        if (sff.bytes) {
            out.sff = std::move(sff.bytes);
            out.sffPath = path;
            return out;
        }
        if (firstError.empty()) {
            firstError = sff.error;
            out.sffPath = path;
        }
    }
    out.sffError = firstError;
    return out;
}

RenderedText renderTextV2(const EngineFontV2& font, std::string_view text,
                          const RenderOptions& options) {
    RenderedText out;
    if (text.empty()) {
        out.error = "there is no text to draw";
        return out;
    }
    // The bank is checked before it is used below as an index into the palettes.
    const std::vector<std::int32_t> banks = font.banks();
    if (std::find(banks.begin(), banks.end(), options.bank) == banks.end()) {
        std::string list;
        // Lists at most 16 banks, to keep the message short when a font has many sprite groups.
        for (std::size_t i = 0; i < banks.size() && i < 16; ++i)
            list += (i ? ", " : "") + std::to_string(banks[i]);
        if (banks.size() > 16) list += ", ...";
        out.error = font.def().bankBySprite()
                        ? "the font's banks are its sprite groups (" +
                              (list.empty() ? std::string("none") : list) + "); bank " +
                              std::to_string(options.bank) + " is not one of them"
                        : "the font has " + std::to_string(banks.size()) +
                              (banks.size() == 1 ? " palette bank (0)" : " palette banks (0 to ") +
                              (banks.size() == 1 ? "" : std::to_string(banks.size() - 1) + ")") +
                              "; bank " + std::to_string(options.bank) + " is not one of them";
        return out;
    }
    if (options.scale < 1 || options.scale > kMaxRenderScale) {
        out.error = "the scale must be 1 to " + std::to_string(kMaxRenderScale);
        return out;
    }
    const FontDef& def = font.def();
    // One option picks either the glyphs or the colours. Bank 3 means group 3 with palette 0 when
    // banks are sprite groups, and group 0 with palette 3 otherwise.
    const std::int32_t group = def.bankBySprite() ? options.bank : 0;
    const std::size_t bank = def.bankBySprite() ? 0 : static_cast<std::size_t>(options.bank);

    // As the engine does: a character the font lacks has its first byte made a space.
    std::string drawn(text);
    // Walks the unchanged text while writing to the copy, so the offsets stay valid. A missing "é"
    // (C3 A9) becomes 20 A9; the stray A9 then reads as U+FFFD, which has no glyph, so the pen
    // moves by the Size width and twice Spacing x.
    forEachRune(text, [&](std::size_t at, char32_t c) {
        if (c != U' ' && !font.glyph(group, static_cast<std::int32_t>(c))) drawn[at] = ' ';
    });

    std::vector<Placed> placed;
    std::int64_t pen = 0;
    // The box starts at the pen's origin with the Size height and can only grow from there.
    std::int64_t left = 0, top = 0, right = 0, bottom = def.sizeHeight;
    forEachRune(drawn, [&](std::size_t, char32_t c) {
        if (c == U' ') {
            pen += def.sizeWidth;
        } else if (const EngineGlyphV2* g = font.glyph(group, static_cast<std::int32_t>(c));
                   g && g->picture->kind != SpriteKind::none) {
            // Puts the sprite's axis on the pen. With the pen at 20, axisX 3 and width 10, the
            // sprite covers 17 up to 27, while the pen moves on to 30 before spacing.
            Placed p{g, pen - g->axisX, -std::int64_t{g->axisY}};
            left = std::min(left, p.x);
            top = std::min(top, p.y);
            right = std::max(right, p.x + g->width);
            bottom = std::max(bottom, p.y + g->height);
            placed.push_back(p);
            pen += g->width;
        }
        pen += def.spacingX;
    });
    // Takes back the spacing after the last character: two glyphs 10 wide with Spacing x 1 leave
    // the pen at 22 and the right edge at 21. A sprite reaching further right keeps its own edge.
    right = std::max(right, pen - def.spacingX);
    const std::int64_t width = right - left;
    const std::int64_t height = bottom - top;
    if (width <= 0 || height <= 0) {
        out.error = "the text draws nothing: the image would be " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels";
        return out;
    }
    const std::int64_t scaledWidth = width * options.scale;
    const std::int64_t scaledHeight = height * options.scale;
    if (out.error = renderSizeRefusal(scaledWidth, scaledHeight); !out.error.empty()) return out;
    // Adds up both buffers before allocating: 16 bytes a canvas pixel and 4 a scaled pixel. A 100
    // x 20 text at scale 2 needs 32000 + 32000 bytes.
    if (static_cast<std::uint64_t>(width * height * 4) * sizeof(float) +
            static_cast<std::uint64_t>(scaledWidth * scaledHeight * 4) >
        RasterImage::kMaxBytes / 2) {
        out.error = "the image would be " + std::to_string(scaledWidth) + " x " +
                    std::to_string(scaledHeight) + " pixels, more than a picture may hold";
        return out;
    }
    std::vector<float> canvas;  // premultiplied red, green, blue, alpha, 0 to 1
    RgbaPixels image;
    try {
        canvas.assign(static_cast<std::size_t>(width * height * 4), 0.0f);
        image.rgba.assign(static_cast<std::size_t>(scaledWidth * scaledHeight * 4), 0);
    } catch (const std::bad_alloc&) {
        out.error = "there is not enough memory for the image";
        return out;
    }

    const auto& palettes = font.palettes();
    const SffPalette* bankPalette = palettes.empty() ? nullptr : &palettes[bank].colors;
    // An empty optional means not chosen yet, while one holding null means chosen and there is
    // none. Later 8-bit glyphs don't choose again in either case.
    std::optional<const SffColor*> textPalette;  // chosen at the first 8-bit glyph
    for (const Placed& p : placed) {
        const EngineGlyphV2& g = *p.glyph;
        const SpritePicture& pic = *g.picture;
        const SffColor* pal = nullptr;
        if (pic.kind == SpriteKind::indexed) {
            if (!textPalette) {
                const SffColor* chosen = bankPalette ? bankPalette->data() : nullptr;
                // An 8-bit glyph over a bank of depth 5 takes its own palette, provided that has
                // 256 colours. Equal depths, including 0 and 0 for SFF 1, stay with the bank.
                if (!palettes.empty() && bank < palettes.size() && g.colorDepth != 32 &&
                    palettes[bank].depth != g.colorDepth && g.ownPalette.size() == 256)
                    chosen = g.ownPalette.data();
                textPalette = chosen;
            }
            pal = *textPalette;
            if (!pal) continue;  // no palette to show it through
        }
        // Neither division below can be by zero, since a zero width or height means the loop body
        // isn't reached. Results round down: in a picture 8 wide stretched to 16, x = 5 reads
        // column 2.
        for (std::int64_t y = 0; y < g.height; ++y) {
            for (std::int64_t x = 0; x < g.width; ++x) {
                // A picture of another size than its entry is stretched to it.
                const std::int64_t sx = x * pic.width / g.width;
                const std::int64_t sy = y * pic.height / g.height;
                const std::size_t at = static_cast<std::size_t>(sy * pic.width + sx);
                float r, gr, b, a;
                if (pic.kind == SpriteKind::indexed) {
                    const std::uint8_t index = pic.pixels[at];
                    // Tested before the palette is read, so whatever alpha colour 0 holds has no
                    // effect.
                    if (index == 0) continue;
                    // Red is in the lowest byte of the packed colour and alpha in the highest.
                    const SffColor c = pal[index];
                    r = static_cast<float>(c & 0xFF);
                    gr = static_cast<float>((c >> 8) & 0xFF);
                    b = static_cast<float>((c >> 16) & 0xFF);
                    a = static_cast<float>(c >> 24);
                } else {
                    const std::uint8_t* c = pic.pixels.data() + at * 4;
                    r = c[0];
                    gr = c[1];
                    b = c[2];
                    a = c[3];
                }
                if (a == 0) continue;
                a /= 255.0f;
                // Subtracting left and top turns pen coordinates into canvas ones: with left = -3,
                // a sprite at x = -3 starts in column 0. The box took in all placed sprites, so
                // the offset stays inside the canvas.
                float* d = canvas.data() + static_cast<std::size_t>(
                                               ((p.y - top + y) * width + (p.x - left + x)) * 4);
                // Source-over blending in text order, so later glyphs cover earlier ones. Red 255
                // with alpha 128 on an empty canvas stores about 0.502 in both red and alpha.
                const float keep = 1.0f - a;
                d[0] = r / 255.0f * a + d[0] * keep;
                d[1] = gr / 255.0f * a + d[1] * keep;
                d[2] = b / 255.0f * a + d[2] * keep;
                d[3] = a + d[3] * keep;
            }
        }
    }
    const auto byte = [](float v) {
        // Rounds to nearest; the clamp catches float sums that end slightly above 1.
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
    };
    for (std::int64_t y = 0; y < scaledHeight; ++y) {
        // Integer division repeats pixels without smoothing: at scale 3, output rows 0 to 2 read
        // canvas row 0.
        const float* from = canvas.data() + (y / options.scale) * width * 4;
        std::uint8_t* to = image.rgba.data() + y * scaledWidth * 4;
        for (std::int64_t x = 0; x < scaledWidth; ++x) {
            const float* c = from + (x / options.scale) * 4;
            std::uint8_t* o = to + x * 4;
            // Avoids dividing by zero; the output pixel stays at its initial transparent zero.
            if (c[3] <= 0.0f) continue;
            // Dividing by alpha undoes the premultiplying: 0.502 / 0.502 gives red 255 again, with
            // alpha 128.
            o[0] = byte(c[0] / c[3]);
            o[1] = byte(c[1] / c[3]);
            o[2] = byte(c[2] / c[3]);
            o[3] = byte(c[3]);
        }
    }
    image.width = static_cast<std::int32_t>(scaledWidth);
    image.height = static_cast<std::int32_t>(scaledHeight);
    out.image = std::move(image);
    return out;
}

}  // namespace tessivane
