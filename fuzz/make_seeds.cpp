// Writes the fuzz seeds that our own writers make: PCX pictures of every layout the reader takes,
// fonts, packed streams, RTF documents with and without pictures, integer-field texts.
//   fuzz_seeds <seeds folder>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fontgen/fnt_v1/fnt_writer.h"
#include "fontgen/fnt_v2/fnt_v2_writer.h"
#include "fontgen/glyph_entry.h"
#include "help/packed_stream.h"
#include "image/pcx_writer.h"
#include "image/png_codec.h"
#include "tests/fontgen/fnt_v2/sff_builder.h"

using namespace tessivane;
namespace fs = std::filesystem;

namespace {

// Set once by main before any seed function runs; both forms of put build their paths on it.
fs::path root;

// Creating a folder that exists does nothing, and truncation replaces an older file of the same
// name, so the program can be run again over the same folder.
void put(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& b) {
    fs::create_directories(root / folder);
    std::ofstream out(root / folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The bytes are copied by the string's length, not up to a zero, so texts with raw binary inside,
// such as the RTF with a \bin picture, arrive whole.
void put(const std::string& folder, const std::string& name, const std::string& text) {
    put(folder, name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A small strip with runs and single pixels, so both packed forms occur.
RasterImage strip(std::int32_t width, std::int32_t height, PixelFormat format) {
    // The result is used without a test, so the sides and format must be ones that
    // RasterImage::create accepts.
    RasterImage image = *RasterImage::create(width, height, format);
    for (std::size_t i = 0; i < image.palette().size(); ++i) {
        // The casts keep the low eight bits, so the colours wrap on large palettes: entry 7 has
        // red 280 - 256 = 24.
        image.palette()[i] = {static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(255 - i),
                              static_cast<std::uint8_t>(i * 7)};
    }
    std::uint8_t value = 1;
    for (std::size_t i = 0; i < image.bytes().size(); ++i) {
        // The value moves on every fifth byte but is written only at every third; the two bytes
        // between are 0xC5. The data starts 48, C5, C5, 48, C5, C5, 251. A PCX byte of 0xC0 or
        // more reads as a count, so 0xC5 needs a count byte even when it stands alone.
        if (i % 5 == 0) value = static_cast<std::uint8_t>(value * 37 + 11);
        image.bytes()[i] = (i % 3 == 0) ? value : 0xC5;
    }
    return image;
}

// The result is dereferenced directly, so callers must pass a picture and options that encodePcx
// can write.
std::vector<std::uint8_t> pcx(const RasterImage& image, PcxWriteOptions options = {}) {
    return *encodePcx(image, options);
}

// encodePng writes to a C stream, so the bytes go through a temporary file, which the system
// removes when it is closed.
std::vector<std::uint8_t> png(const RasterImage& image) {
    std::FILE* file = std::tmpfile();
    encodePng(image, file);
    std::vector<std::uint8_t> bytes;
    // Writing leaves the position at the end; without going back to the start the loop would read
    // nothing.
    std::rewind(file);
    // The variable is an int so that a data byte of 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(file);
    return bytes;
}

// Two lowercase digits a byte, high nibble first, with a line break after each 32 bytes, that is
// after 64 digits.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
        if (i % 32 == 31) text += "\r\n";
    }
    return text;
}

// Each row gives two files: a 13 x 5 picture with its origin at 0, 0 unless the options' defaults
// say otherwise, and a 3 x 2 one with unpadded lines and a shifted origin.
void pcxSeeds() {
    struct Kind {
        const char* name;
        PixelFormat format;
        PcxLayoutKind layout;
        std::uint8_t marker;
        bool palette;
        std::uint8_t version;
    } kinds[] = {
        {"bits1", PixelFormat::indexed1, PcxLayoutKind::bits1, 12, true, 5},
        {"bits1planes4", PixelFormat::indexed4, PcxLayoutKind::bits1planes4, 12, true, 5},
        {"bits4", PixelFormat::indexed4, PcxLayoutKind::bits4, 12, true, 5},
        {"bits8_marker12", PixelFormat::indexed8, PcxLayoutKind::bits8, 12, true, 5},
        {"bits8_marker10_v2", PixelFormat::indexed8, PcxLayoutKind::bits8, 10, true, 2},
        {"bits8_no_palette_v3", PixelFormat::indexed8, PcxLayoutKind::bits8, 12, false, 3},
        {"bits8planes3", PixelFormat::rgb24, PcxLayoutKind::bits8planes3, 12, true, 5},
    };
    for (const Kind& k : kinds) {
        PcxWriteOptions options;
        options.layout = k.layout;
        options.paletteMarker = k.marker;
        options.palette = k.palette;
        options.version = k.version;
        put("pcx", std::string(k.name) + ".pcx", pcx(strip(13, 5, k.format), options));
        // The layout, marker, palette and version set above stay in force. With xmin 3, a width of
        // 3 means xmax is 5, so a reader that forgets to subtract xmin would get 6 pixels.
        options.evenLineBytes = false;
        options.xmin = 3;
        options.ymin = 1;
        put("pcx", std::string(k.name) + "_odd_3x1.pcx", pcx(strip(3, 2, k.format), options));
    }
}

void fntSeeds() {
    RasterImage picture = strip(15, 4, PixelFormat::indexed8);
    const std::vector<std::uint8_t> image = pcx(picture);
    FontProperties properties;
    TextBlock text = FntWriter::buildTextBlock(properties);
    // The glyphs fit the 15-pixel picture exactly: "A" takes columns 0 to 6, the space 8 to 13,
    // and the semicolon column 14, the last one.
    text.append(FntWriter::renderMapLine(GlyphEntry{'A', 0, 7}));
    text.append(FntWriter::renderMapLine(GlyphEntry{' ', 8, 6}));
    text.append(FntWriter::renderMapLine(GlyphEntry{';', 14, 1}));
    put("fnt", "two_glyphs.fnt", *FntWriter::writeFnt(image, text));

    // No map lines are appended after this block, so the font has properties but no glyphs.
    FontProperties absent{std::nullopt, 8, -1, std::nullopt, 255, -2, 0};
    put("fnt", "absent_values_no_glyphs.fnt",
        *FntWriter::writeFnt(image, FntWriter::buildTextBlock(absent)));

    // Another tool's fixed-width font: [Map] without positions, and comments.
    TextBlock fixed;
    // The symbols come in both spellings, as the character itself and as a hex code.
    for (const char* line :
         {"; a fixed font", "[Def]", "Size = 7,4", "Spacing = 1,0", "Colors = 1", "Offset = 0,0",
          "Type = Fixed", "", "[Map]", "A", "0x5B", "0x3B ; semicolon", "b"}) {
        fixed.append(line);
    }
    put("fnt", "fixed.fnt", *FntWriter::writeFnt(image, fixed));
    // A font whose block is not a PCX at all.
    put("fnt", "not_pcx.fnt", *FntWriter::writeFnt(std::vector<std::uint8_t>(40, 7), text));
}

// For render_fuzz: the length of a text, the text, a byte of options, then a font.
void renderSeed(const std::string& name, const std::string& text, std::uint8_t flags,
                const std::vector<std::uint8_t>& font) {
    // The length counts bytes, not characters, and has to stay below 64, because render_fuzz takes
    // it modulo 64 and would otherwise split the input in the wrong place.
    std::vector<std::uint8_t> b{static_cast<std::uint8_t>(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(flags);
    b.insert(b.end(), font.begin(), font.end());
    put("render", name, b);
}

void renderSeeds() {
    const std::vector<std::uint8_t> image = pcx(strip(15, 4, PixelFormat::indexed8));
    FontProperties properties{4, 4, 1, 0, 32, 0, 0};
    TextBlock text = FntWriter::buildTextBlock(properties);
    text.append(FntWriter::renderMapLine(GlyphEntry{'A', 0, 7}));
    text.append(FntWriter::renderMapLine(GlyphEntry{'b', 8, 6}));
    // U+FFFD is Unicode's replacement character; its glyph is the single column 14.
    text.append("0xFFFD 14 1");
    const std::vector<std::uint8_t> font = *FntWriter::writeFnt(image, text);
    // In render_fuzz the options byte 0x13 asks for bank 3, modulo the number of banks, and for
    // scale 2 + 1 % 3 = 3.
    renderSeed("banks.fnt", "Ab A", 0x13, font);
    renderSeed("utf8.fnt",
               "A\xC3\xA9"
               "b\xE2\x82\xAC \xF0\x9F\x98\x80\xFF",
               0x02, font);
    // The map mixes a line without positions, a negative width, an empty line and a width of
    // 70000, far beyond both the picture and 16 bits.
    TextBlock fixed;
    for (const char* line : {"[Def]", "Size = 3,4", "Spacing = -2,0", "Colors = 255",
                             "Type = Fixed", "[Map]", "A", "b 20 -3", "", "c 0 70000"})
        fixed.append(line);
    // Here 0x28 asks for bank 0, sets honourType and gives scale 2 + 2 % 3 = 4.
    renderSeed("fixed.fnt", "Abc", 0x28, *FntWriter::writeFnt(image, fixed));
}

// For font_text_fuzz: how often to repeat (a power of two), the head's length, the head, then
// the piece that is repeated.
void fontTextSeed(const std::string& name, std::uint8_t power, const std::string& head,
                  const std::string& piece) {
    // The head's length has one byte, so a head may be at most 255 bytes long. The file stays tiny
    // whatever it asks for: "zeros" is 44 bytes, yet power 20 means 1048576 repeats of a 3-byte
    // line.
    put("font_text", name,
        std::string(1, static_cast<char>(power)) + static_cast<char>(head.size()) + head + piece);
}

void fontTextSeeds() {
    const std::string def = "[Def]\r\nSize = 3,4\r\nColors = 16\r\n[Map]\r\n";
    fontTextSeed("zeros", 20, def, "0\r\n");
    fontTextSeed("triples", 16, def, "0 1 7\r\n");
    fontTextSeed("positionless", 14, def, "\r\nA\r\n");
    fontTextSeed("hex_codes", 12, def, "0x1F60 0 1\r\n0x41 3 -2\r\n");
    fontTextSeed("def_keys", 12, "[Def]\n", "Size = 1,1\nkey = value\n=\n");
    fontTextSeed("long_value", 18, "[Def]\nName = ", "xxxxxxxx");
    // With an empty head the repeated piece itself opens the sections, so both headers recur
    // throughout the text.
    fontTextSeed("sections", 8, "", "[Def]\nSize=2,2\n[Map]\nA 0 2 ; c\n[Map ]\n");
}

// For convert_fuzz: an engine-ready PCX and other PCX files for the check, and small pictures in
// each of the forms the target makes from its input (a mode byte, the width, the options, a
// spare byte, then the pixels; or, for mode 3, a PNG).
void convertSeeds() {
    put("convert", "ready.pcx", pcx(strip(13, 5, PixelFormat::indexed8)));
    PcxWriteOptions planes;
    planes.layout = PcxLayoutKind::bits8planes3;
    put("convert", "rgb_planes.pcx", pcx(strip(9, 4, PixelFormat::rgb24), planes));
    const auto picture = [](std::uint8_t mode, std::uint8_t width, std::uint8_t options,
                            std::size_t bytes) {
        // The four header bytes must come before the pixels in this order. Zero then falls on
        // every seventh pixel byte and nowhere else, since the largest picture here has 150 bytes
        // and i * 37 is first divisible by 251 at i = 251.
        std::vector<std::uint8_t> b{mode, width, options, 0};
        for (std::size_t i = 0; i < bytes; ++i)
            b.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? 0 : (i * 37) % 251));
        return b;
    };
    put("convert", "indexed_split", picture(0, 12, 0x01, 12 * 6));
    put("convert", "rgb_dither", picture(1, 10, 0x81, 10 * 5 * 3));
    put("convert", "rgba_transparent", picture(2, 11, 0x07, 11 * 6));
    // Mode 3 has no width, options or spare byte: the PNG follows the mode byte at once.
    std::vector<std::uint8_t> pngSeed{3};
    const std::vector<std::uint8_t> encoded = png(strip(8, 5, PixelFormat::rgb24));
    pngSeed.insert(pngSeed.end(), encoded.begin(), encoded.end());
    put("convert", "png", pngSeed);
}

// FNT v2: 8-bit fonts of several banks and a true-colour one, and their .def texts.
void fntV2Seeds() {
    RasterImage indexed = strip(15, 4, PixelFormat::indexed8);
    // The first field stays 0 because the symbols are passed separately as UTF-8. The text below
    // has six bytes but three characters, one for each entry.
    const std::vector<GlyphEntry> glyphs = {{0, 0, 7}, {0, 8, 6}, {0, 14, 1}};
    FontProperties banks;
    banks.colors = 64;
    const FntV2Files eight =
        FntV2Writer::build(indexed, glyphs, "A\xC3\x89\xE3\x81\x82", banks, "eight");
    put("sff", "eight.sff", eight.sff);
    put("def", "eight.def", eight.def);
    FontProperties absent{std::nullopt, 8, -1, std::nullopt, 255, -2, 0};
    const FntV2Files rgba = FntV2Writer::build(strip(15, 4, PixelFormat::rgba32), glyphs,
                                               "a\xD0\x96 ", absent, "colour");
    put("sff", "colour.sff", rgba.sff);
    put("def", "colour.def", rgba.def);
    // Hand-made sprite files of the formats our writer does not use, and SFF 1.
    const std::vector<std::uint8_t> px = {0, 1, 2, 3, 1, 0};
    // Every node is 3 x 2, so unpacked 8-bit data is six bytes, the length of px and the number
    // given to test::sized.
    const auto node = [](std::int16_t n, std::uint8_t format, std::vector<std::uint8_t> data,
                         std::uint8_t depth) {
        test::SpriteNode s;
        s.number = n;
        s.width = 3;
        s.height = 2;
        s.format = format;
        s.depth = depth;
        s.data = std::move(data);
        return s;
    };
    // Four bytes for each of the 3 x 2 pixels at depth 32.
    std::vector<std::uint8_t> colours(24, 200);
    // This node has no data of its own, only a link to another sprite.
    test::SpriteNode linked = node('L', 0, {}, 8);
    linked.link = 1;
    put("sff", "formats.sff",
        test::sff2(
            {node('r', 0, px, 8), node('5', 3, test::sized(6, {0, 0x85, 0, 1, 2, 3, 1, 0}), 5),
             node('z', 4, test::sized(6, {0x08, 0x21, 0x22, 0x23, 0x02, 0x02}), 8),
             node('c', 0, colours, 32), linked},
            {{0, 0, 256, 0, test::rampPalette(1, 2)},
             {0, 1, 32, 0, test::rampPalette(3, 4)},
             {0, 2, 256, 1, {}}},
            0));
    test::V1Sprite v1;
    v1.number = 'A';
    v1.width = 3;
    v1.height = 2;
    v1.pixels = px;
    // The copy is made after the pixels are filled in, so the two sprites differ only in number
    // and samePalette. The one with its palette must come first in the list.
    test::V1Sprite v1same = v1;
    v1same.number = 'B';
    v1same.samePalette = true;
    put("sff", "version1.sff", test::sff1({v1, v1same}));
    // The text starts with a UTF-8 byte order mark and repeats both a key, in another case, and
    // the [Def] section.
    put("def", "two_defs.def",
        "\xEF\xBB\xBF[FNT v2]\r\nname = \"x\"\r\n[Def]\r\nBankType = sprite ; groups\r\n"
        "Size = 4,4\r\nsize = 1\r\nFile = x.sff\r\n[Def]\r\nType = Fixed\r\n");
}

void packedSeeds() {
    const std::string guide = "{\\rtf1 a small guide}";
    const std::vector<std::uint8_t> bytes(guide.begin(), guide.end());
    // The levels include both ends of the range 0 to 9 that packed_stream_fuzz packs with.
    for (int level : {0, 1, 6, 9}) {
        put("packed_stream", "level" + std::to_string(level) + ".bin", packStream(bytes, level));
    }
    put("packed_stream", "bmp_like.bin", packStream(pcx(strip(40, 20, PixelFormat::rgb24))));
    std::vector<std::uint8_t> longer = packStream(bytes);
    // The length is stored low byte first: the guide's 21 bytes become a claim of 255.
    longer[0] = 0xFF;  // claims more than it holds
    put("packed_stream", "claims_more.bin", longer);
    put("packed_stream", "empty.bin", packStream({}));
}

void rtfSeeds() {
    put("rtf", "plain.rtf",
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Verdana;}{\\f1 Arial;}}\r\n"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\r\n"
        "\\pard\\qc\\b\\fs32 Tessivane\\b0\\par\r\n"
        "\\pard\\li360\\fi-360\\sb120\\sa120\\cf1 Step\\tab one\\line two "
        "\\'e9\\u8364?\\par\r\n"
        "{\\i italic}{\\ul under}{\\*\\generator x;}\\qj\\ri200 end\\par}");
    // One PNG serves both ways of embedding a picture, as hex digits and as raw bytes.
    const std::vector<std::uint8_t> picture = png(strip(4, 3, PixelFormat::rgb24));
    // The goal sizes are in twips, 15 to a pixel at 96 dpi, so 60 x 45 matches the 4 x 3 picture
    // before the 150 percent horizontal scale.
    put("rtf", "png_picture.rtf",
        "{\\rtf1\\ansi{\\pict\\pngblip\\picw4\\pich3\\picwgoal60\\pichgoal45\\picscalex150 " +
            hex(picture) + "}\\par text\\par}");
    std::string binary(picture.begin(), picture.end());
    // The number after \bin must be the exact byte count: the raw data may hold braces or
    // backslashes, which a reader must not take for RTF. The one space after the number is a
    // delimiter, not data.
    put("rtf", "bin_picture.rtf",
        "{\\rtf1{\\*\\shppict{\\pict\\pngblip\\bin" + std::to_string(binary.size()) + " " + binary +
            "}}{\\nonshppict{\\pict\\wmetafile8 0102}}\\par}");
    // The digits hold just the opening bytes of a JPEG, so the picture breaks off early.
    put("rtf", "jpeg_hex.rtf",
        "{\\rtf1{\\pict\\jpegblip\\picw2\\pich2 ffd8ffe000104a464946}\\par}");
    put("rtf", "fields.rtf",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt "
        "link}}\\~\\-\\_\\{\\}\\\\"
        "\\emdash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\uc2\\u-3913??\\par}");
}

void intFieldSeeds() {
    const char* texts[] = {"0", "255", "-12", "+7", "$1F", "0X10", "4294967296", "2147483648",
                           "",  "-",   "$",   "0x", "0a",  "--",   " 1"};
    // Files are named by position, text0 to text14, since a text such as the empty one could not
    // name a file.
    for (int i = 0; const char* t : texts) put("int_field", "text" + std::to_string(i++), t);
}

// For fnt_v2_write_fuzz: flags, the picture's sides, the glyph count, Colors, Size, Spacing and
// Offset, each glyph's x and width, the symbols' length and UTF-8, then the pixels.
void fntV2WriteSeed(const std::string& name, std::uint8_t flags, std::uint8_t width,
                    std::uint8_t height, std::uint8_t colors,
                    const std::vector<std::pair<std::int8_t, std::uint8_t>>& glyphs,
                    const std::string& symbols, std::size_t bytesPerPixel) {
    // The sides are stored less one, so a byte can never mean an empty picture: 64 is written as
    // 63.
    std::vector<std::uint8_t> b = {flags,
                                   static_cast<std::uint8_t>(width - 1),
                                   static_cast<std::uint8_t>(height - 1),
                                   static_cast<std::uint8_t>(glyphs.size()),
                                   colors,
                                   4,
                                   0,
                                   1,
                                   0,
                                   0,
                                   0};
    for (const auto& [x, w] : glyphs) {
        // The cast keeps the bit pattern, so an x of -2 is stored as 0xFE.
        b.push_back(static_cast<std::uint8_t>(x));
        b.push_back(w);
    }
    b.push_back(static_cast<std::uint8_t>(symbols.size()));
    b.insert(b.end(), symbols.begin(), symbols.end());
    for (std::size_t i = 0; i < std::size_t{width} * height * bytesPerPixel; ++i)
        b.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? 0 : i * 29 + 3));
    put("fnt_v2_write", name, b);
}

// In "banks", 12 pixels wide, the bytes 3, 4 and 2 give widths 4, 5 and 3, which cover columns 0
// to 11 without gap or overlap.
void fntV2WriteSeeds() {
    // Glyph widths are 1 + byte % (picture width + 8).
    fntV2WriteSeed("banks", 0x04, 12, 6, 65, {{0, 3}, {4, 4}, {9, 2}}, "A\xc3\xa9\xe2\x82\xac", 1);
    // The last glyph is 1 + 5 % 18 = 6 wide from x 8, so it overlaps its neighbour and runs past
    // the 10-pixel picture.
    fntV2WriteSeed("rgba", 0x01, 10, 5, 1, {{0, 4}, {5, 4}, {8, 5}}, "ab\xd0\xaf", 4);
    // The first glyph starts left of the picture, the last ends beyond it, and the symbol "x"
    // occurs twice.
    fntV2WriteSeed("repeated", 0x02, 8, 4, 0, {{-2, 3}, {2, 2}, {5, 4}}, "x x", 1);
    // Large enough that a packed PNG beats RLE8.
    fntV2WriteSeed("png8", 0x00, 64, 64, 255, {{0, 31}, {32, 31}}, "\xe7\x8c\xab!", 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <seeds folder>\n");
        return 2;
    }
    // This has to come before the calls below, which may run in any order, as none reads what
    // another wrote.
    root = argv[1];
    pcxSeeds();
    fntSeeds();
    renderSeeds();
    fontTextSeeds();
    convertSeeds();
    fntV2Seeds();
    fntV2WriteSeeds();
    packedSeeds();
    rtfSeeds();
    intFieldSeeds();
    return 0;
}
