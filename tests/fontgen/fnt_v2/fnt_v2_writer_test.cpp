/*
 * Builds fonts with FntV2Writer from small strips made in memory, reads the def and sprite bytes
 * back with readFontDef, readSff and loadEngineFontV2, and compares what the loaded font draws
 * with the strip's own pixels or with a v1 font. Glyph entries and symbols are paired by position,
 * so the strip, the widths and the symbol string have to agree. The remaining tests cover file
 * names, the def text and the symbols that the writer refuses.
 */
#include "fontgen/fnt_v2/fnt_v2_writer.h"

#include <gtest/gtest.h>

#include "fontgen/engine_render.h"
#include "fontgen/fnt_v1/fnt_writer.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/fnt_v2/sff_file.h"

namespace tessivane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "AÉÑЖあ" and U+7FFF.
const std::string kSymbols = "A\xC3\x89\xC3\x91\xD0\x96\xE3\x81\x82\xE7\xBF\xBF";
// The code points of kSymbols in the same order, with the width of each in kWidths; the widths add
// up to 18, the width of indexedStrip().
const std::vector<std::int32_t> kCodes = {0x41, 0xC9, 0xD1, 0x416, 0x3042, 0x7FFF};
const std::vector<std::int32_t> kWidths = {2, 3, 4, 3, 2, 4};

// Lays the widths end to end without gaps, so the glyphs start at columns 0, 2, 5, 9, 12 and 14.
std::vector<GlyphEntry> glyphs() {
    std::vector<GlyphEntry> out;
    std::int32_t x = 0;
    for (const std::int32_t w : kWidths) {
        out.push_back({0, x, w});
        x += w;
    }
    return out;
}

// 18 x 3, indices spread over the whole palette so every bank changes some of them.
RasterImage indexedStrip() {
    RasterImage p = *RasterImage::create(18, 3, PixelFormat::indexed8);
    // Red equals the index, so no two palette entries are alike and a wrong index shows as a wrong
    // colour.
    for (int i = 0; i < 256; ++i)
        p.palette()[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                          static_cast<std::uint8_t>(i / 2)};
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 18; ++x)
            p.row(y)[x] =
                (x + y) % 4 == 0 ? 0 : static_cast<std::uint8_t>((x * 37 + y * 101) % 256);
    return p;
}

FontProperties properties(std::int32_t colors, std::int32_t spacing = 1) {
    FontProperties p;
    p.sizeWidth = 3;
    p.sizeHeight = 3;
    p.spacingX = spacing;
    p.colors = colors;
    return p;
}

// Goes through the def text and the sprite bytes, so what the tests see has survived being written
// and read.
EngineFontV2 load(const FntV2Files& files) {
    EngineFontV2Load l = loadEngineFontV2(readFontDef(files.def), files.sff);
    EXPECT_TRUE(l.font) << l.error;
    return std::move(*l.font);
}

TEST(FntV2Writer, TheSpriteFileStandsBesideTheDefUnderItsName) {
    EXPECT_EQ(FntV2Writer::outputFiles("fonts/Title.def"),
              (std::vector<std::string>{"fonts/Title.def", "fonts/Title.sff"}));
    // Just the last extension is replaced, in either case of letters; the dot inside a.b stays.
    EXPECT_EQ(FntV2Writer::outputFiles("a.b.DEF"),
              (std::vector<std::string>{"a.b.DEF", "a.b.sff"}));
    // A name that begins with its sole dot has no extension to take off, and the dot in the folder
    // name does not count.
    EXPECT_EQ(FntV2Writer::fontName("dir.x/.def"), ".def");
    EXPECT_EQ(FntV2Writer::fontName("/x/title.def"), "title");
}

TEST(FntV2Writer, WritesTheDefAsTheEngineReadsIt) {
    FontProperties p = properties(64);
    // Without a height the Size line keeps its comma with nothing after it.
    p.sizeHeight.reset();
    EXPECT_EQ(FntV2Writer::buildDef(p, "title"),
              "; FNT v2 font made by Tessivane\r\n[FNT v2]\r\nfntversion = 2,00\r\n"
              "name = \"title\"\r\n\r\n[Def]\r\nType = bitmap\r\nBankType = palette\r\n"
              "Size = 3,\r\nSpacing = 1,0\r\nColors = 64\r\nOffset = 0,0\r\nFile = title.sff\r\n");
}

// A v1 and a v2 font from one strip draw the symbols both hold equal in every bank.
TEST(FntV2Writer, EightBitFontDrawsAsTheV1FontInEveryBank) {
    const RasterImage strip = indexedStrip();
    const FntV2Files files = FntV2Writer::build(strip, glyphs(), kSymbols, properties(64), "t");
    ASSERT_TRUE(files.ok()) << files.error;
    const EngineFontV2 v2 = load(files);
    ASSERT_EQ(v2.palettes().size(), 3u);  // 255 / 64

    // The v1 text repeats the first three entries of glyphs() as symbol, start column and width: 0
    // 2, 2 3 and 5 4. Both fonts thus cut the same columns.
    std::string text = FntWriter::buildTextBlock(properties(64)).serialise();
    text += "A 0 2\r\n0xC9 2 3\r\n0xD1 5 4\r\n";
    EnginePicture picture;
    picture.width = strip.width();
    picture.height = strip.height();
    picture.indexes = strip.bytes();
    for (int i = 0; i < 256; ++i) picture.palette[i] = strip.palette()[i];
    const EngineFont v1(readEngineText(text), picture);
    ASSERT_EQ(v1.bankCount(), 3);
    for (int bank = 0; bank < 3; ++bank) {
        RenderOptions o;
        o.bank = bank;
        // These texts keep to the three symbols the v1 font holds. The space is in neither font,
        // so the second text also compares how far each moves for a missing glyph.
        for (const std::string t : {"A\xC3\x89\xC3\x91", "\xC3\x91 A", "AA"}) {
            const RenderedText a = renderText(v1, t, o);
            const RenderedText b = renderTextV2(v2, t, o);
            ASSERT_TRUE(a.image && b.image) << a.error << b.error;
            EXPECT_EQ(a.image->width, b.image->width) << bank << t;
            EXPECT_EQ(a.image->height, b.image->height) << bank << t;
            EXPECT_EQ(a.image->rgba, b.image->rgba) << "bank " << bank << ": " << t;
        }
    }
}

TEST(FntV2Writer, EverySymbolIsItsCodePointAndDrawsItsColumns) {
    const RasterImage strip = indexedStrip();
    // Spacing 0 puts the glyphs edge to edge, which the comparison with the whole strip below
    // depends on.
    const FntV2Files files = FntV2Writer::build(strip, glyphs(), kSymbols, properties(255, 0), "t");
    ASSERT_TRUE(files.ok()) << files.error;
    const SffRead sff = readSff(files.sff);
    ASSERT_TRUE(sff.file) << sff.error;
    EXPECT_EQ(sff.file->versionText(), "2.01");
    const EngineFontV2 font = load(files);
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        const EngineGlyphV2* g = font.glyph(0, kCodes[i]);
        ASSERT_TRUE(g) << kCodes[i];
        EXPECT_EQ(g->width, kWidths[i]);
        EXPECT_EQ(g->height, 3);
        EXPECT_EQ(g->axisX, 0);
        EXPECT_EQ(g->colorDepth, 8);
    }
    // The whole text is the whole strip, pixel for pixel.
    const RenderedText r = renderTextV2(font, kSymbols);
    ASSERT_TRUE(r.image) << r.error;
    ASSERT_EQ(r.image->width, 18);
    ASSERT_EQ(r.image->height, 3);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 18; ++x) {
            const std::uint8_t index = strip.row(y)[x];
            const std::uint8_t* px = r.image->rgba.data() + (y * 18 + x) * 4;
            ASSERT_EQ(px[3], index == 0 ? 0 : 255) << x << "," << y;
            if (index) {
                // Bank 0 draws with the strip's own palette, so the red must match unshifted.
                ASSERT_EQ(px[0], strip.palette()[index].red) << x << "," << y;
            }
        }
}

TEST(FntV2Writer, TrueColourStripKeepsEveryColourAndAlpha) {
    RasterImage strip = *RasterImage::create(5, 2, PixelFormat::rgba32);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 5; ++x) {
            std::uint8_t* p = strip.row(y) + x * 4;  // blue, green, red, alpha
            p[0] = static_cast<std::uint8_t>(x * 50);
            p[1] = static_cast<std::uint8_t>(y * 90 + 3);
            p[2] = static_cast<std::uint8_t>(255 - x * 7);
            // The alphas are 0, 61, 122, 183, 244 in row 0 and 17, 78, 139, 200, 5 in row 1, so
            // one pixel, the first, is fully transparent.
            p[3] = static_cast<std::uint8_t>((x * 61 + y * 17) % 256);
        }
    const std::vector<GlyphEntry> two = {{0, 0, 2}, {0, 2, 3}};
    FontProperties props = properties(64, 0);
    props.sizeHeight = 2;
    const FntV2Files files = FntV2Writer::build(strip, two, "ab", props, "t");
    ASSERT_TRUE(files.ok()) << files.error;
    ASSERT_EQ(files.warnings.size(), 1u);  // Colors asks for banks a true-colour font cannot have
    const EngineFontV2 font = load(files);
    EXPECT_TRUE(font.palettes().empty());
    EXPECT_EQ(font.glyph(0, 'a')->colorDepth, 32);
    const RenderedText r = renderTextV2(font, "ab");
    ASSERT_TRUE(r.image) << r.error;
    ASSERT_EQ(r.image->width, 5);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 5; ++x) {
            const std::uint8_t* want = strip.row(y) + x * 4;
            const std::uint8_t* got = r.image->rgba.data() + (y * 5 + x) * 4;
            ASSERT_EQ(got[3], want[3]) << x << "," << y;
            // A fully transparent pixel has to match in alpha alone. For the others red and blue
            // change places, from the strip's blue-first order to the red-first order of the drawn
            // image.
            if (want[3] == 0) continue;
            EXPECT_EQ(got[0], want[2]) << x << "," << y;
            EXPECT_EQ(got[1], want[1]) << x << "," << y;
            EXPECT_EQ(got[2], want[0]) << x << "," << y;
        }
}

TEST(FntV2Writer, RepeatedGlyphsShareDataAndTheLastOfASymbolIsWritten) {
    RasterImage strip = *RasterImage::create(4, 1, PixelFormat::indexed8);
    strip.row(0)[0] = 5;
    strip.row(0)[1] = 5;
    strip.row(0)[2] = 6;
    strip.row(0)[3] = 6;
    const std::vector<GlyphEntry> g = {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}};
    // The entries pair with a, b, a, c. The first a (index 5) gives way to the second (index 6)
    // with one warning, which leaves b = 5, a = 6, c = 6 in strip order. The last two have equal
    // pixels and so share one data offset.
    const FntV2Files files = FntV2Writer::build(strip, g, "abac", properties(255), "t");
    ASSERT_TRUE(files.ok()) << files.error;
    ASSERT_EQ(files.warnings.size(), 1u);
    const SffRead sff = readSff(files.sff);
    ASSERT_TRUE(sff.file);
    ASSERT_EQ(sff.file->sprites.size(), 3u);  // b, the last a, c
    EXPECT_EQ(sff.file->sprites[1].dataOffset, sff.file->sprites[2].dataOffset);  // a and c
    EXPECT_NE(sff.file->sprites[0].dataOffset, sff.file->sprites[1].dataOffset);
    const EngineFontV2 font = load(files);
    EXPECT_EQ(font.glyph(0, 'a')->picture->pixels, Bytes{6});
}

TEST(FntV2Writer, RefusesSymbolsNoEngineCanHold) {
    struct Row {
        std::string symbols;
        const char* named;
    };
    // The explicit length 3 keeps the zero character, which would otherwise end the string after
    // A.
    const Row rows[] = {
        {"AB\xE8\x80\x80", "U+8000"},  // one above the signed 16-bit limit
        {"A\xF0\x9F\x98\x80", "U+1F600"},
        {std::string("A\0B", 3), "U+0000"},
        {"A\nB", "U+000A"},
        {"A\rB", "U+000D"},
        {"A\xC3", "not UTF-8"},
    };
    const RasterImage strip = indexedStrip();
    for (const Row& r : rows) {
        // Each row has fewer symbols than the six glyphs, yet the error must name the bad symbol
        // and not just the difference in count.
        const FntV2Files f = FntV2Writer::build(strip, glyphs(), r.symbols, properties(255), "t");
        EXPECT_FALSE(f.ok()) << r.named;
        EXPECT_NE(f.error.find(r.named), std::string::npos) << f.error;
        EXPECT_TRUE(f.sff.empty() && f.def.empty());
    }
    EXPECT_NE(readFntV2Symbols("\xE8\x80\x80").error.find("U+7FFF"), std::string::npos);
    // A tab and U+007F are accepted, unlike line breaks and zero, and the two together give a
    // single warning.
    const FntV2Symbols control = readFntV2Symbols("A\tB\x7F");
    EXPECT_TRUE(control.ok());
    ASSERT_EQ(control.warnings.size(), 1u);
    EXPECT_NE(control.warnings[0].find("U+0009"), std::string::npos);
}

}  // namespace
}  // namespace tessivane
