#include "fontgen/fnt_v2/engine_font_v2.h"

#include <gtest/gtest.h>

#include "tests/fontgen/fnt_v2/sff_builder.h"

namespace tessivane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::SpriteNode;

SpriteNode glyph(std::int16_t number, std::uint16_t width, std::uint8_t index,
                 std::uint8_t depth = 8, std::uint16_t palette = 0) {
    SpriteNode s;
    s.number = number;
    s.width = width;
    s.height = 1;
    s.depth = depth;
    s.palette = palette;
    s.format = 2;  // RLE8: one run
    s.data = test::sized(width, {static_cast<std::uint8_t>(0x40 | width), index});
    return s;
}

EngineFontV2 font(const std::string& def, const std::vector<SpriteNode>& sprites,
                  const std::vector<test::PaletteNode>& palettes) {
    const EngineFontV2Load l =
        loadEngineFontV2(readFontDef("[Def]\nFile = x.sff\n" + def), test::sff2(sprites, palettes));
    EXPECT_TRUE(l.font) << l.error;
    return *l.font;
}

// The image's row 0 as the green of each pixel ('.' transparent), digits for small values.
std::string row(const RenderedText& r, std::int32_t y = 0) {
    if (!r.image) return "<" + r.error + ">";
    std::string s;
    for (std::int32_t x = 0; x < r.image->width; ++x) {
        const std::uint8_t* p = r.image->rgba.data() + (y * r.image->width + x) * 4;
        s += p[3] == 0 ? '.' : static_cast<char>('0' + p[1]);
    }
    return s;
}

TEST(EngineFontV2, LaysTextOutAsTheEngine) {
    // Sprite number 65533 is -3 to the engine: the font has no U+FFFD.
    const EngineFontV2 f = font("Size = 2,1\nSpacing = 1,0\n",
                                {glyph('A', 2, 1), glyph(0xFFFD - 0x10000, 1, 2), glyph(' ', 3, 3)},
                                {{0, 0, 256, 0, test::rampPalette(1, 0)}});
    struct Row {
        const char* text;
        const char* drawn;
    };
    const Row rows[] = {
        {"A", "11"},
        {"A A", "11....11"},  // a space moves by the Size width, never draws the sprite for it
        {"AxA", "11....11"},  // a character the font lacks is a space
        // é's first byte becomes a space, its second U+FFFD, which this font lacks: 0 + spacing.
        {"A\xC3\xA9"
         "A",
         "11.....11"},
        {"\xFF", ".."},  // a byte that is not UTF-8 is U+FFFD, missing, so a space
    };
    for (const Row& r : rows) EXPECT_EQ(row(renderTextV2(f, r.text)), r.drawn) << r.text;
}

// The same bound as FNT v1: an image of more than 64 megapixels is refused with its size.
TEST(EngineFontV2, AnImageOverRendersBoundIsRefusedWithItsSize) {
    const EngineFontV2 f = font("Size = 2,20\nSpacing = 1019,0\n", {glyph('A', 2, 1)},
                                {{0, 0, 256, 0, test::rampPalette(1, 0)}});
    RenderOptions big;
    big.scale = 64;
    const RenderedText r = renderTextV2(f, "AA", big);
    EXPECT_FALSE(r.image);
    EXPECT_EQ(r.error,
              "the image would be 65472 x 1280 pixels, more than the 67108864 (64 "
              "megapixels) that render draws");
    EXPECT_TRUE(renderTextV2(f, "AA").image);
}

TEST(EngineFontV2, AxisIsSubtractedAndTheImageGrowsToTakeItIn) {
    SpriteNode a = glyph('A', 2, 1);
    a.axisX = 1;   // drawn one pixel left of the pen
    a.axisY = -1;  // and one down
    const EngineFontV2 f = font("Size = 3,1\n", {a}, {{0, 0, 256, 0, test::rampPalette(1, 0)}});
    const RenderedText r = renderTextV2(f, "A");
    ASSERT_TRUE(r.image) << r.error;
    EXPECT_EQ(r.image->width, 3);  // from one left of the pen to its travel of 2
    EXPECT_EQ(r.image->height, 2);
    EXPECT_EQ(row(r, 0), "...");
    EXPECT_EQ(row(r, 1), "11.");
}

TEST(EngineFontV2, ThePaletteOfTheFirst8BitGlyphServesTheWholeText) {
    // Bank 0 is 8-bit (256 colours, green 1); the sprite 'A' says it is 5-bit, so the engine
    // draws it through its own palette (green 2), and keeps that one for the rest of the text.
    const std::vector<test::PaletteNode> palettes = {{0, 0, 256, 0, test::rampPalette(1, 0)},
                                                     {9, 9, 256, 0, test::rampPalette(2, 0)}};
    const EngineFontV2 f =
        font("Size = 1,1\n", {glyph('A', 1, 7, 5, 1), glyph('B', 1, 7, 8, 0)}, palettes);
    EXPECT_EQ(row(renderTextV2(f, "AB")), "22");
    EXPECT_EQ(row(renderTextV2(f, "BA")), "11");
}

TEST(EngineFontV2, BanksAreSpriteGroupsForBankTypeSprite) {
    SpriteNode a1 = glyph('A', 1, 7);
    a1.group = 1;
    a1.palette = 1;
    const std::vector<test::PaletteNode> palettes = {{0, 0, 256, 0, test::rampPalette(1, 0)},
                                                     {0, 1, 256, 0, test::rampPalette(2, 0)}};
    const EngineFontV2 bySprite =
        font("BankType = sprite\nSize = 1,1\n", {glyph('A', 2, 7), a1}, palettes);
    EXPECT_EQ(bySprite.banks(), (std::vector<std::int32_t>{0, 1}));
    RenderOptions o;
    o.bank = 1;
    EXPECT_EQ(row(renderTextV2(bySprite, "A", o)), "1");  // group 1's glyph, palette bank 0
    o.bank = 2;
    EXPECT_FALSE(renderTextV2(bySprite, "A", o).error.empty());

    const EngineFontV2 byPalette = font("Size = 1,1\n", {glyph('A', 2, 7), a1}, palettes);
    o.bank = 1;
    EXPECT_EQ(row(renderTextV2(byPalette, "A", o)), "22");  // group 0's glyph, palette (0,1)
    EXPECT_EQ(byPalette.groups().size(), 1u);
}

TEST(EngineFontV2, Sff1FontsTakeTheFirstSpritesPalette) {
    test::V1Sprite a;
    a.number = 'A';
    a.pixels = {4};
    a.paletteGreen = 3;
    test::V1Sprite b = a;
    b.number = 'B';
    b.paletteGreen = 5;  // its own palette, which the engine never uses
    const EngineFontV2Load l =
        loadEngineFontV2(readFontDef("[Def]\nSize = 1,1\nFile = x.sff\n"), test::sff1({a, b}));
    ASSERT_TRUE(l.font) << l.error;
    EXPECT_EQ(row(renderTextV2(*l.font, "AB")), "33");
}

TEST(EngineFontV2, FontsTheEngineCannotLoad) {
    const Bytes badPalette = test::sff2({glyph('A', 1, 1, 8, 40)}, {});
    EXPECT_FALSE(loadEngineFontV2(readFontDef("[Def]"), badPalette).font);
    SpriteNode lz5 = glyph('A', 4, 0);
    lz5.format = 4;
    lz5.data = test::sized(4, {0x01, 0x02, 0x05});
    const EngineFontV2Load l = loadEngineFontV2(readFontDef("[Def]"), test::sff2({lz5}, {}));
    EXPECT_FALSE(l.font);
    EXPECT_NE(l.error.find("LZ5"), std::string::npos) << l.error;
}

}  // namespace
}  // namespace tessivane
