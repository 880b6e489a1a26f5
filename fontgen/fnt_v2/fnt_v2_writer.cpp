/*
 * Cuts glyphs out of a picture and writes them as an SFF 2 sprite file in memory, with the
 * definition text to go beside it. Symbols are checked first and paired with glyphs by position,
 * then each glyph is packed as RLE8 or PNG and identical data is stored once. Offsets are worked
 * out before any byte of the file is written, and the later writes must follow that same order:
 * header, sprite nodes, palette nodes, palettes, packed pixels. Indexed pictures give 8-bit
 * sprites with palette banks; true-colour pictures give 32-bit sprites and no banks.
 */
#include "fontgen/fnt_v2/fnt_v2_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <unordered_map>

#include "base/ascii.h"
#include "base/byte_fields.h"
#include "base/utf8.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v2/sff_file.h"
#include "fontgen/fnt_v2/sprite_codec.h"
#include "image/png_codec.h"

namespace tessivane {
namespace {

std::string numberText(const std::optional<std::int32_t>& value) {
    // An unset value becomes empty text, so the definition keeps its comma and the second number
    // stays in second place: "Size = ,12".
    return value ? std::to_string(*value) : std::string();
}

std::string codeName(char32_t c) {
    std::string shown;
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F)) appendUtf8(shown, c);
    return (shown.empty() ? "" : "\"" + shown + "\" ") + "(U+" + hexText(c, 4) + ")";
}

// What one sprite node needs. Several may share a data index, and the height isn't kept because it
// is the picture's for all of them.
struct Sprite {
    char32_t code = 0;
    std::size_t data = 0;  // index into the data blobs
    std::uint16_t width = 0;
    std::uint8_t format = 0;
    std::uint8_t depth = 0;
};

// The glyph's columns of the picture, as wide as the glyph and as high as the picture; columns
// outside it are transparent.
std::vector<std::uint8_t> glyphIndices(const RasterImage& picture, const GlyphEntry& g) {
    const std::int32_t h = picture.height();
    const std::size_t w = static_cast<std::size_t>(g.width);
    std::vector<std::uint8_t> out(w * static_cast<std::size_t>(h), 0);
    // The columns of the glyph inside the picture; any others stay transparent.
    const std::int64_t from = std::max<std::int64_t>(g.x, 0);
    // Clips in 64 bits, so x plus width can't overflow. A glyph at x = -2, 5 wide, copies picture
    // columns 0 to 2 into its own columns 2 to 4.
    const std::int64_t to = std::min<std::int64_t>(std::int64_t{g.x} + g.width, picture.width());
    if (from >= to) return out;
    const PixelFormat f = picture.pixelFormat();
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = picture.row(y);
        std::uint8_t* o = out.data() + static_cast<std::size_t>(y) * w + (from - g.x);
        if (f == PixelFormat::indexed8) {
            std::copy(row + from, row + to, o);
            continue;
        }
        // The leftmost pixel is in the high bits. In 1-bit rows x = 9 is bit 6 of byte 1; in 4-bit
        // rows x = 5 is the low half of byte 2.
        for (std::int64_t x = from; x < to; ++x)
            *o++ = f == PixelFormat::indexed1 ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                              : (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    }
    return out;
}

RgbaPixels glyphRgba(const RasterImage& picture, const GlyphEntry& g) {
    RgbaPixels out;
    out.width = g.width;
    out.height = picture.height();
    out.rgba.assign(static_cast<std::size_t>(g.width) * picture.height() * 4, 0);
    const PixelFormat f = picture.pixelFormat();
    // Pixels here are 3 or 4 bytes, because build sends indexed pictures to glyphIndices instead.
    const int step = f == PixelFormat::rgb24 ? 3 : 4;
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        const std::uint8_t* row = picture.row(y);
        for (std::int32_t col = 0; col < g.width; ++col) {
            const std::int64_t x = std::int64_t{g.x} + col;
            // Columns outside the picture keep the zero fill and so are transparent, as in the
            // indexed case.
            if (x < 0 || x >= picture.width()) continue;
            const std::uint8_t* p = row + x * step;
            std::uint8_t* o = out.rgba.data() + (static_cast<std::size_t>(y) * g.width + col) * 4;
            // Rows hold blue first and the PNG encoder's input red first, so the two are swapped.
            // Pixels without alpha become opaque.
            o[0] = p[2];
            o[1] = p[1];
            o[2] = p[0];
            o[3] = f == PixelFormat::rgba32 ? p[3] : 255;
        }
    }
    return out;
}

// The size in bytes of an RLE8 blob, its four-byte length included, from which PNG is tried as
// well.
constexpr std::size_t kPng8Trial = 2048;

// Same data is stored once: blobs found by a hash of their bytes.
std::uint64_t hashOf(const std::vector<std::uint8_t>& b) {
    // Equal hashes are not proof of equal data: build compares the bytes too, so a collision costs
    // time but can't mix up glyphs.
    std::uint64_t h = 1469598103934665603ull ^ b.size();
    std::size_t i = 0;
    // Takes 8 bytes a step, through memcpy as the data may not be aligned; a 20-byte blob is two
    // words and then 4 single bytes. The machine's byte order affects the hash, which is never
    // written to the file.
    for (; i + 8 <= b.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, b.data() + i, 8);
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    for (; i < b.size(); ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

bool indexedPicture(const RasterImage& p) {
    return RasterImage::paletteSize(p.pixelFormat()) > 0;
}

}  // namespace

std::optional<std::string> fntV2BankWarning(const RasterImage& picture,
                                            std::optional<std::int32_t> colorsValue) {
    // The same clamp as in build, so the warning speaks of the bank count build would use. Unset,
    // zero and negative values become 1.
    const std::int32_t colors = std::clamp(colorsValue.value_or(0), 1, 255);
    // With fewer than two banks a true-colour picture loses nothing, so there is no warning.
    if (indexedPicture(picture) || paletteBankCount(colors) < 2) return std::nullopt;
    return "the picture is true colour, so the font has no palette banks (Colors = " +
           std::to_string(colors) + " would give " + std::to_string(paletteBankCount(colors)) +
           "); convert it to 8 bits for banks";
}

FntV2Symbols readFntV2Symbols(std::string_view utf8) {
    FntV2Symbols out;
    std::vector<char32_t> unreached;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const Utf8Char c = decodeUtf8(utf8.substr(at));
        // Unlike drawing, which replaces malformed bytes, this refuses them. The position is
        // counted from 1, and the cast to unsigned keeps a byte such as 0xE9 from becoming
        // negative.
        if (!c) {
            out.error = "the symbols are not UTF-8 text (byte " + std::to_string(at + 1) +
                        " is 0x" + hexText(static_cast<std::uint8_t>(utf8[at]), 2) + ")";
            return out;
        }
        const char32_t code = c.codePoint;
        if (code == 0 || code == U'\n' || code == U'\r') {
            out.error = "symbol " + std::to_string(out.codes.size() + 1) + " " + codeName(code) +
                        " cannot be a symbol of a font";
            return out;
        }
        // Sprite numbers are signed 16-bit values, so a higher code would read back as negative or
        // be cut short.
        if (code > kMaxFntV2Symbol) {
            out.error = "symbol " + std::to_string(out.codes.size() + 1) + " " + codeName(code) +
                        " is above U+7FFF, the highest the engines can look up in an FNT v2 font";
            return out;
        }
        // Control characters are still accepted and written; they only earn a warning.
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F))
            unreached.push_back(code);
        out.codes.push_back(code);
        at += c.length;
    }
    if (!unreached.empty()) {
        std::string list;
        // Names at most eight: ten control characters give eight names and "and 2 more".
        for (std::size_t i = 0; i < unreached.size() && i < 8; ++i)
            list += (i ? ", " : "") + codeName(unreached[i]);
        if (unreached.size() > 8) list += " and " + std::to_string(unreached.size() - 8) + " more";
        out.warnings.push_back(
            std::string(unreached.size() == 1 ? "symbol " : "symbols ") + list +
            (unreached.size() == 1 ? " is a control character" : " are control characters") +
            ", which the engines' text never reaches");
    }
    return out;
}

std::string FntV2Writer::fontName(const std::string& defPath) {
    const std::size_t slash = defPath.find_last_of('/');
    std::string name = slash == std::string::npos ? defPath : defPath.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // Drops just the last extension, and not a leading dot: "fonts/hero.v2.def" gives "hero.v2",
    // while ".def" stays ".def".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::vector<std::string> FntV2Writer::outputFiles(const std::string& defPath) {
    const std::size_t slash = defPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : defPath.substr(0, slash + 1);
    // "fonts/hero.def" gives "fonts/hero.sff". The name must equal the one on buildDef's File
    // line, or the definition would point to another file.
    return {defPath, folder + fontName(defPath) + ".sff"};
}

std::string FntV2Writer::buildDef(const FontProperties& p, std::string_view name) {
    std::string t;
    const auto line = [&](std::string s) {
        t += s;
        t += "\r\n";
    };
    line("; FNT v2 font made by Tessivane");
    line("[FNT v2]");
    line("fntversion = 2,00");
    line("name = \"" + std::string(name) + "\"");
    line("");
    line("[Def]");
    line("Type = bitmap");
    // Goes with build, which puts all sprites in group 0 and one palette in each bank.
    line("BankType = palette");
    line("Size = " + numberText(p.sizeWidth) + "," + numberText(p.sizeHeight));
    line("Spacing = " + numberText(p.spacingX) + "," + numberText(p.spacingY));
    line("Colors = " + numberText(p.colors));
    line("Offset = " + numberText(p.offsetX) + "," + numberText(p.offsetY));
    // Written without a folder, as the sprite file lies beside the definition.
    line("File = " + std::string(name) + ".sff");
    return t;
}

FntV2Files FntV2Writer::build(const RasterImage& picture, std::span<const GlyphEntry> glyphs,
                              std::string_view symbolsUtf8, const FontProperties& properties,
                              std::string_view name) {
    FntV2Files out;
    FntV2Symbols symbols = readFntV2Symbols(symbolsUtf8);
    if (!symbols.ok()) {
        out.error = symbols.error + "; nothing was written";
        return out;
    }
    out.warnings = std::move(symbols.warnings);
    if (picture.empty()) {
        out.error = "the picture is empty";
        return out;
    }
    // Glyphs or symbols beyond the shorter list are ignored.
    const std::size_t count = std::min(glyphs.size(), symbols.codes.size());
    // The engine keeps the first sprite of a number, v1 fonts the last line of a symbol: the
    // last glyph is the one written, so both kinds draw the same.
    std::map<char32_t, std::size_t> last;
    // Later positions overwrite earlier ones. For "ABA", A ends at 2 and B at 1, so glyph 0 is
    // skipped below.
    for (std::size_t i = 0; i < count; ++i) last[symbols.codes[i]] = i;
    std::vector<char32_t> repeated;
    // A symbol is listed once however often it repeats, in the order of first appearance.
    for (std::size_t i = 0; i < count; ++i)
        if (last[symbols.codes[i]] != i &&
            std::find(repeated.begin(), repeated.end(), symbols.codes[i]) == repeated.end())
            repeated.push_back(symbols.codes[i]);
    if (!repeated.empty()) {
        std::string list;
        for (std::size_t i = 0; i < repeated.size() && i < 8; ++i)
            list += (i ? ", " : "") + codeName(repeated[i]);
        out.warnings.push_back("repeated " +
                               std::string(repeated.size() == 1 ? "symbol " : "symbols ") + list +
                               ": the last glyph of each is the one written");
    }

    const bool indexed = indexedPicture(picture);
    const std::int32_t colors = std::clamp(properties.colors.value_or(0), 1, 255);
    // Zero banks makes the palette nodes and the palette block empty, with no separate layout for
    // true colour.
    const int banks = indexed ? paletteBankCount(colors) : 0;
    if (std::optional<std::string> warning = fntV2BankWarning(picture, properties.colors))
        out.warnings.push_back(std::move(*warning));

    std::vector<std::vector<std::uint8_t>> blobs;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> blobIndex;
    std::vector<Sprite> sprites;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            if (last[symbols.codes[i]] != i) continue;
            const GlyphEntry& g = glyphs[i];
            // The sprite node holds the width in 16 bits, so 65535 is the widest glyph. The
            // message counts glyphs from 1.
            if (g.width < 1 || g.width > 0xFFFF) {
                out.error = "glyph " + std::to_string(i + 1) + " is " + std::to_string(g.width) +
                            " pixels wide";
                return out;
            }
            Sprite s;
            s.code = symbols.codes[i];
            s.width = static_cast<std::uint16_t>(g.width);
            std::vector<std::uint8_t> blob;
            if (indexed) {
                std::vector<std::uint8_t> px = glyphIndices(picture, g);
                // Packed data starts with its unpacked size in four bytes, whichever format
                // follows.
                appendLe32(blob, static_cast<std::uint32_t>(px.size()));
                packRle8(px, blob);
                s.depth = 8;
                s.format = 2;
                // A PNG costs about 70 bytes and its palette before any pixel, and packing
                // one takes far longer than RLE8: tried only on glyphs large enough to win.
                if (blob.size() >= kPng8Trial) {
                    IndexedPixels png;
                    png.width = g.width;
                    png.height = picture.height();
                    // Taken before px is moved away below. The PNG's palette runs just to the
                    // highest index used, with default colours for indices past the end of the
                    // picture's palette.
                    const std::uint8_t top = *std::max_element(px.begin(), px.end());
                    for (int k = 0; k <= top; ++k)
                        png.palette.push_back(k < static_cast<int>(picture.palette().size())
                                                  ? picture.palette()[k]
                                                  : Rgb{});
                    png.indices = std::move(px);
                    std::optional<std::vector<std::uint8_t>> png8 = encodePngIndexedBytes(png);
                    // The 4 stands for the size prefix: a PNG of 2500 bytes counts as 2504 and
                    // replaces an RLE8 blob of 3000. If encoding fails or saves nothing, RLE8
                    // stays.
                    if (png8 && png8->size() + 4 < blob.size()) {
                        s.format = 10;
                        // Keeps the size prefix and drops the RLE8 bytes after it.
                        blob.resize(4);
                        blob.insert(blob.end(), png8->begin(), png8->end());
                    }
                }
            } else {
                std::optional<std::vector<std::uint8_t>> png =
                    encodePngRgbaBytes(glyphRgba(picture, g));
                // A failure ends the build here, since true colour has no second packing to fall
                // back on.
                if (!png) {
                    out.error = "glyph " + std::to_string(i + 1) + " could not be packed as PNG";
                    return out;
                }
                s.format = 12;
                s.depth = 32;
                // The unpacked size in bytes: a glyph 10 wide and 16 high gives 640.
                appendLe32(blob, static_cast<std::uint32_t>(std::uint64_t{s.width} *
                                                            picture.height() * 4));
                blob.insert(blob.end(), png->begin(), png->end());
            }
            // Candidates with the same hash are compared in full. A match shares the bytes, but
            // the sprite still gets a node of its own.
            std::vector<std::size_t>& same = blobIndex[hashOf(blob)];
            const auto found = std::find_if(same.begin(), same.end(),
                                            [&](std::size_t k) { return blobs[k] == blob; });
            if (found != same.end()) {
                s.data = *found;
            } else {
                s.data = blobs.size();
                // Noted before the push, while the size is still the new blob's index.
                same.push_back(blobs.size());
                blobs.push_back(std::move(blob));
            }
            sprites.push_back(s);
        }

        std::vector<std::uint8_t>& f = out.sff;
        // Each block starts where the one before it ends. The writes below put down 28 bytes a
        // sprite node and 16 a palette node, so the node size constants must match them or the
        // later offsets go wrong.
        const std::uint32_t spriteList = kSffHeaderSize;
        const std::uint32_t paletteList =
            spriteList + static_cast<std::uint32_t>(sprites.size() * kSffSpriteNodeSize);
        const std::uint32_t literal =
            paletteList + static_cast<std::uint32_t>(banks * kSffPaletteNodeSize);
        const std::uint32_t literalSize = static_cast<std::uint32_t>(banks * 1024);
        const std::uint32_t translated = literal + literalSize;
        std::uint64_t translatedSize = 0;
        std::vector<std::uint32_t> blobOffset;
        // Offsets count from the start of the translated block, not of the file: blobs of 100 and
        // 50 bytes get 0 and 100.
        for (const auto& b : blobs) {
            blobOffset.push_back(static_cast<std::uint32_t>(translatedSize));
            translatedSize += b.size();
        }
        // The sum is made in 64 bits and checked before an offset is written, because the file's
        // offsets are 32-bit.
        if (translated + translatedSize > 0xFFFFFFFFull) {
            out.error = "the sprite file would be larger than 4 GiB";
            return out;
        }
        f.reserve(static_cast<std::size_t>(translated + translatedSize));
        // Zero fill, so header bytes not set below stay 0.
        f.resize(kSffHeaderSize, 0);
        const char sig[] = "ElecbyteSpr";
        // Eleven letters and the string's closing zero make up the 12 bytes.
        std::copy(sig, sig + 12, f.begin());
        const std::array<std::uint8_t, 4> version = {0, 1, 0, 2};  // 2.01, lowest byte first
        std::copy(version.begin(), version.end(), f.begin() + 12);
        const std::array<std::uint8_t, 4> compatible = {0, 0, 0, 2};
        std::copy(compatible.begin(), compatible.end(), f.begin() + 24);
        writeLe32(f, 36, spriteList);
        writeLe32(f, 40, static_cast<std::uint32_t>(sprites.size()));
        writeLe32(f, 44, paletteList);
        writeLe32(f, 48, static_cast<std::uint32_t>(banks));
        writeLe32(f, 52, literal);
        writeLe32(f, 56, literalSize);
        writeLe32(f, 60, translated);
        writeLe32(f, 64, static_cast<std::uint32_t>(translatedSize));
        for (const Sprite& s : sprites) {
            // Group 0 is where loadEngineFontV2 looks for glyphs when banks are palettes.
            appendLe16(f, 0);  // group
            appendLe16(f, static_cast<std::uint16_t>(s.code));
            appendLe16(f, s.width);
            appendLe16(f, static_cast<std::uint16_t>(picture.height()));
            appendLe16(f, 0);  // axis
            appendLe16(f, 0);
            appendLe16(f, 0);  // link
            f.push_back(s.format);
            f.push_back(s.depth);
            // Sprites with identical pixels get the same offset and length.
            appendLe32(f, blobOffset[s.data]);
            appendLe32(f, static_cast<std::uint32_t>(blobs[s.data].size()));
            appendLe16(f, 0);  // palette
            appendLe16(f, 1);  // in the translated block
        }
        // Bank b is palette (0,b) with 256 colours, the key loadEngineFontV2 looks up. Its offset
        // counts from the literal block, so bank 2 lies at 2048.
        for (int b = 0; b < banks; ++b) {
            appendLe16(f, 0);
            appendLe16(f, static_cast<std::uint16_t>(b));
            appendLe16(f, 256);
            appendLe16(f, 0);
            appendLe32(f, static_cast<std::uint32_t>(b * 1024));
            appendLe32(f, 1024);
        }
        // A picture palette shorter than 256 is filled up with default colours, as each bank is
        // written in full.
        std::array<Rgb, 256> base{};
        for (std::size_t k = 0; k < picture.palette().size() && k < 256; ++k)
            base[k] = picture.palette()[k];
        for (int b = 0; b < banks; ++b) {
            const std::array<Rgb, 256> bank = paletteBank(base, colors, b);
            for (std::size_t k = 0; k < 256; ++k) {
                f.push_back(bank[k].red);
                f.push_back(bank[k].green);
                f.push_back(bank[k].blue);
                // Alpha is 0 for index 0, the transparent one, and 255 for the others. Four bytes
                // a colour give the 1024 bytes promised in the palette node.
                f.push_back(k == 0 ? 0 : 255);
            }
        }
        // Must keep the order in which blobOffset was filled.
        for (const auto& b : blobs) f.insert(f.end(), b.begin(), b.end());
    } catch (const std::bad_alloc&) {
        // Drops the half-built file and the warnings, leaving just the error.
        out = {};
        out.error = "there is not enough memory for the font";
        return out;
    }
    // Comes last, so a build that fails has no definition text either.
    out.def = buildDef(properties, name);
    return out;
}

}  // namespace tessivane
